// SaveSnapshot: the choice of writer by extension, and the Qt image encoders.
#include "camera/snapshots/snapshot_writer.h"

#include "camera/snapshots/snapshot_bmp_writer.h"
#include "camera/snapshots/snapshot_path.h"
#include "camera/snapshots/snapshot_tiff_writer.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

namespace varda {
namespace {

// The picture as a QImage that borrows its rows (no copy).
QImage borrowedImage(const SnapshotPicture& picture) {
    const QImage::Format format =
        picture.bytesPerPixel == 3 ? QImage::Format_BGR888 : QImage::Format_Grayscale8;
    return QImage(picture.pixels, static_cast<int>(picture.width), static_cast<int>(picture.height),
                  static_cast<qsizetype>(picture.rowBytes()), format);
}

enum class Encoded { Written, NoEncoder, Failed };

// Encodes through Qt into a temporary file that replaces path only once it is complete.
Encoded writeWithQt(const std::string& path, const std::string& extension, const SnapshotPicture& picture) {
    QByteArray format = QByteArray::fromStdString(extension).toLower();
    if (format == "jpe" || format == "jfif") // the JPEG names of the file dialog that Qt does not know
        format = "jpeg";
    if (format == "bmp" || !QImageWriter::supportedImageFormats().contains(format))
        return Encoded::NoEncoder;
    if (picture.width > 0x7FFFFFFFu || picture.height > 0x7FFFFFFFu)
        return Encoded::Failed;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return Encoded::Failed;
    QImageWriter writer(&file, format);
    if (!writer.write(borrowedImage(picture))) {
        file.cancelWriting();
        return Encoded::Failed;
    }
    return file.commit() ? Encoded::Written : Encoded::Failed;
}

} // namespace

SnapshotKind snapshotKindOf(const std::string& path) {
    return isTiffPath(path) ? SnapshotKind::TiffSamples : SnapshotKind::Image;
}

std::optional<std::string> SaveSnapshot(const std::string& path, const SnapshotPicture& picture) {
    bool written = false;
    if (snapshotKindOf(path) == SnapshotKind::TiffSamples)
        written = WriteMonoTiff(path, picture);
    else
        written = writeWithQt(path, snapshotExtension(path), picture) == Encoded::Written ||
                  writeBmp(path, picture);
    if (written)
        return std::nullopt;
    return snapshotFailureText(path);
}

std::string snapshotFailureText(const std::string& path) {
    return "Failed to save the snapshot " + path;
}

} // namespace varda
