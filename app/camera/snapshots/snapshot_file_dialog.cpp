// The snapshot file dialogs.
#include "camera/snapshots/snapshot_file_dialog.h"

#include <QFileDialog>

namespace varda {
namespace {

QString chooseFile(QWidget* parent, QFileDialog::Options options) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(snapshotFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    // Read-write, so that the user can make a folder for the snapshots.
    dialog.setOptions(options);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace

QString snapshotFileFilter() {
    return QStringLiteral(
        "Bitmap Files (*.bmp);;JPEG Files (*.jpg *.jpeg *.jpe *.jfif);;TIFF Files (*.tif *.tiff)");
}

QString chooseSnapshotFile(QWidget* parent) {
    return chooseFile(parent, {});
}

QString chooseSeriesFile(QWidget* parent) {
    return chooseFile(parent, QFileDialog::DontConfirmOverwrite);
}

} // namespace varda
