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
      // Closed for the acquisition thread at once: it samples and posts no more from then on.
      statistics_([this](CStatisticsWindow& closing) { statisticsLink_.detach(&closing); }),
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
    // With the closed ones still waiting for their deferred deletion: a statistics window detaches from
    // the link, which goes with this object.
    statistics_.deleteNow();
    closing_.deleteNow();
}

void CameraCompanions::toggleStatistics() {
    statistics_.toggle(
        [this] { return new CStatisticsWindow(stream_.statistics(), statisticsLink_, &window_); });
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
