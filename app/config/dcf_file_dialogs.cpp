// The file dialogs of the configuration export and import commands.
#include "config/dcf_file_dialogs.h"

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

QString askExportPath(QWidget* parent) {
    return askPath(parent, QFileDialog::AcceptSave);
}

QString askImportPath(QWidget* parent) {
    return askPath(parent, QFileDialog::AcceptOpen);
}

} // namespace varda
