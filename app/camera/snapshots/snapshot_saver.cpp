// SnapshotSaver: the single snapshot's writer thread.
#include "camera/snapshots/snapshot_saver.h"

#include "camera/snapshots/snapshot_writer.h"
#include "ui/message_boxes.h"

#include <QMetaObject>
#include <optional>

namespace varda {

SnapshotSaver::SnapshotSaver(QObject* parent) : QObject(parent) {}

SnapshotSaver::~SnapshotSaver() = default;

bool SnapshotSaver::save(std::string path, SnapshotCopy copy) {
    if (copy.empty() || busy_.exchange(true, std::memory_order_acq_rel))
        return false;
    // The previous thread has posted its result, so it ends without waiting for anything.
    if (worker_.joinable())
        worker_.join();
    // Thread entry: owner is this saver; it ends after one file and its posted result.
    worker_ = std::jthread([this, path = std::move(path), copy = std::move(copy)] {
        const std::optional<std::string> failure = SaveSnapshot(path, copy.picture());
        const QString text = failure ? QString::fromStdString(*failure) : QString();
        // Queued to this object: Qt drops the call if the saver is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                busy_.store(false, std::memory_order_release);
                Q_EMIT finished(text);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void saveSnapshotCopy(SnapshotSaver& saver, MessageBoxes& boxes, QWidget* window, const std::string& path,
                      SnapshotCopy copy) {
    if (copy.empty())
        return;
    if (!saver.save(path, std::move(copy)))
        showError(boxes, window,
                  QString::fromStdString(snapshotFailureText(path)) +
                      QStringLiteral(": the previous snapshot is still being written"));
}

} // namespace varda
