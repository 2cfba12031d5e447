// The "&Device configuration" commands of a camera window.
#include "config/configuration_commands.h"

#include "config/device_configuration.h"

#include <QFileDialog>

namespace varda {
namespace {

QString askPath(QWidget* parent, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(QStringLiteral("Device configuration files (*.dcf)"));
    dialog.setDefaultSuffix(QStringLiteral("dcf"));
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    else
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void runExportCommand(GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes, QWidget* window) {
    const QString path = askPath(window, QFileDialog::AcceptSave);
    if (!path.isEmpty())
        (void)ExportDeviceConfiguration(path, deviceMap, boxes, window);
}

bool runImportCommand(GenApi::CNodeMapRef& deviceMap, MessageBoxes& boxes, QWidget* window) {
    const QString path = askPath(window, QFileDialog::AcceptOpen);
    return !path.isEmpty() && ImportDeviceConfiguration(path, deviceMap, boxes, window);
}

} // namespace varda
