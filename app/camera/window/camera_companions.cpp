// CameraCompanions: the commands of the statistics window, the snapshots and the multi-snapshot run.
#include "camera/window/camera_companions.h"

#include "camera/snapshots/snapshot_file_dialog.h"
#include "camera/stream/camera_stream.h"
#include "ui/message_boxes.h"

#include <QMetaObject>

namespace varda {

CameraCompanions::CameraCompanions(QWidget& window, CameraStream& stream, MessageBoxes& boxes,
                                   const FreeSpace& space)
    : window_(window), stream_(stream), boxes_(boxes),
      multiSnapshot_(window, boxes, space, closing_, [&stream] {
          return SnapshotGeometry{stream.imageWidth(), stream.imageHeight(), stream.pixelFormat()};
      }) {
    connect(&saver_, &SnapshotSaver::finished, this, [this](const QString& failure) {
        if (!failure.isEmpty())
            showError(boxes_, &window_, failure);
    });
}

CameraCompanions::~CameraCompanions() {
    delete multiSnapshot_.dialog();
    delete statistics_.data();
    // Closed windows still waiting for their deferred deletion: a statistics window detaches from the
    // link, which goes with this object.
    closing_.deleteNow();
}

void CameraCompanions::toggleStatistics() {
    if (statistics_) {
        // Forgotten first, so that a stale cancel finds nothing to close.
        CStatisticsWindow* const open = statistics_;
        statistics_ = nullptr;
        // Closed for the acquisition thread at once: it samples and posts no more from here on.
        statisticsLink_.detach(open);
        closing_.closeLater(open);
        return;
    }
    statistics_ = new CStatisticsWindow(stream_.statistics(), statisticsLink_, &window_);
    statistics_->setWindowFlag(Qt::Window);
    connect(statistics_, &CStatisticsWindow::cancelled, this, [this, window = statistics_.data()] {
        if (statistics_ == window)
            toggleStatistics();
    });
    statistics_->show();
}

void CameraCompanions::saveSnapshot() {
    const QString path = chooseSnapshotFile(&window_);
    if (!path.isEmpty())
        saveSnapshotTo(path);
}

void CameraCompanions::saveSnapshotTo(const QString& path) {
    const std::string target = path.toStdString();
    saveSnapshotCopy(saver_, boxes_, &window_, target, captureSnapshot(stream_, snapshotKindOf(target)));
}

void CameraCompanions::frameShown() {
    stream_.frameLock().assertHeld(); // the acquisition thread calls this inside its frame
    multiSnapshot_.series().step(shownFrameOf(stream_));
}

} // namespace varda
