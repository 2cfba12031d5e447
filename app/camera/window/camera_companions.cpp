// CameraCompanions: the commands of the statistics window, the snapshots and the multi-snapshot run.
#include "camera/window/camera_companions.h"

#include "camera/snapshots/snapshot_file_dialog.h"
#include "camera/stream/camera_stream.h"
#include "ui/message_boxes.h"

#include <QMetaObject>

namespace varda {

CameraCompanions::CameraCompanions(QWidget& window, CameraStream& stream, MessageBoxes& boxes,
                                   const FreeSpace& space)
    : window_(window), stream_(stream), boxes_(boxes), series_(space, *this) {
    connect(&saver_, &SnapshotSaver::finished, this, [this](const QString& failure) {
        if (!failure.isEmpty())
            showError(boxes_, &window_, failure);
    });
}

CameraCompanions::~CameraCompanions() {
    delete dialog_.data();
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
    SnapshotCopy copy = captureSnapshot(stream_, snapshotKindOf(target));
    if (copy.empty())
        return;
    if (!saver_.save(target, std::move(copy)))
        showError(boxes_, &window_,
                  QString::fromStdString(snapshotFailureText(target)) +
                      QStringLiteral(": the previous snapshot is still being written"));
}

void CameraCompanions::toggleMultiSnapshot() {
    if (dialog_) {
        CMultiSnapDlg* const open = dialog_;
        dialog_ = nullptr;
        closing_.closeLater(open);
        return;
    }
    MultiSnapState state = series_.state();
    state.index = state.active ? state.index : 0;
    dialog_ = new CMultiSnapDlg(state, *this, &window_);
    dialog_->setWindowFlag(Qt::Window);
    dialog_->show();
}

void CameraCompanions::applyMultiSnapState(const MultiSnapState& state) {
    series_.apply(state, stream_.imageWidth(), stream_.imageHeight(), stream_.pixelFormat());
}

void CameraCompanions::frameShown() {
    stream_.frameLock().assertHeld(); // the acquisition thread calls this inside its frame
    series_.step(shownFrameOf(stream_));
}

void CameraCompanions::seriesSaved(std::int32_t index) {
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (dialog_)
                dialog_->setProgress(index);
        },
        Qt::QueuedConnection);
}

void CameraCompanions::seriesEnded(SeriesEnd end, const std::string& failure) {
    QMetaObject::invokeMethod(
        this, [this, end, text = QString::fromStdString(failure)] { runEnded(end, text); },
        Qt::QueuedConnection);
}

void CameraCompanions::runEnded(SeriesEnd end, const QString& failure) {
    if (dialog_)
        dialog_->setState(series_.state());
    if (end == SeriesEnd::Failed) {
        showError(boxes_, &window_, failure);
        return;
    }
    if (const std::uint64_t dropped = series_.droppedFrames(); dropped > 0)
        boxes_.show(&window_,
                    QStringLiteral("%1 frames of the series were not saved: the disk could not keep up with "
                                   "the camera.")
                        .arg(dropped),
                    QString::fromLatin1(kApplicationName), BoxIcon::Warning, BoxButtons::Ok);
}

} // namespace varda
