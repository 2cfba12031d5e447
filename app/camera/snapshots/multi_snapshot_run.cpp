// MultiSnapshotRun: the dialog's commands, the series' reports and the end of a run.
#include "camera/snapshots/multi_snapshot_run.h"

#include "ui/message_boxes.h"

#include <QMetaObject>

namespace varda {

// Stands between a snapshot series, which reports from its writer thread, and the dialog that
// shows it. Commands from the dialog go straight to series_; reports are queued to this object and
// handled on the GUI thread. A null dialog_ means closed, and the series runs on without it, so a
// reopened dialog is filled from the series' state.
MultiSnapshotRun::MultiSnapshotRun(QWidget& window, MessageBoxes& boxes, const FreeSpace& space,
                                   ClosingWindows& closing, std::function<SnapshotGeometry()> geometry)
    : window_(window), boxes_(boxes), closing_(closing), geometry_(std::move(geometry)),
      series_(std::make_unique<SnapshotSeries>(space, static_cast<SnapshotSeriesListener&>(*this))) {}

MultiSnapshotRun::~MultiSnapshotRun() {
    // The window is closing: the frames the series holds are written after it has gone.
    SnapshotSeries::finishLater(std::move(series_));
    // A dialog left open would keep a reference to this object as its host. With none open the
    // pointer is null and delete does nothing.
    delete dialog_.data();
}

void MultiSnapshotRun::toggleMultiSnapshot() {
    if (dialog_) {
        CMultiSnapDlg* const open = dialog_;
        // Cleared at once, so later reports skip the closing dialog and the next toggle opens a
        // new one. The closing itself is deferred because the dialog's own handlers call this.
        dialog_ = nullptr;
        closing_.closeLater(open);
        return;
    }
    MultiSnapState state = series_->state();
    state.index = state.active ? state.index : 0;
    dialog_ = new CMultiSnapDlg(state, *this, &window_);
    dialog_->setWindowFlag(Qt::Window);
    dialog_->show();
}

void MultiSnapshotRun::applyMultiSnapState(const MultiSnapState& state) {
    // Asked anew each time, so a run starts with the geometry of that moment.
    const SnapshotGeometry g = geometry_();
    series_->apply(state, g.width, g.height, g.pixelFormat);
}

void MultiSnapshotRun::seriesSaved(std::int32_t index) {
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            // Checked on delivery, not on posting: the dialog may have closed in between.
            if (dialog_)
                dialog_->setProgress(index);
        },
        Qt::QueuedConnection);
}

void MultiSnapshotRun::seriesEnded(SeriesEnd end, const std::string& failure) {
    QMetaObject::invokeMethod(
        this, [this, end, text = QString::fromStdString(failure)] { runEnded(end, text); },
        Qt::QueuedConnection);
}

void MultiSnapshotRun::runEnded(SeriesEnd end, const QString& failure) {
    // Comes before any message box, so the dialog already shows the run as over.
    if (dialog_)
        dialog_->setState(series_->state());
    // A failed run gets this one box, even if it also dropped frames.
    if (end == SeriesEnd::Failed) {
        showError(boxes_, &window_, failure);
        return;
    }
    if (const std::uint64_t dropped = series_->droppedFrames(); dropped > 0)
        boxes_.show(&window_,
                    QStringLiteral("%1 frames of the series were not saved: the disk could not keep up with "
                                   "the camera.")
                        .arg(dropped),
                    QString::fromLatin1(kApplicationName), BoxIcon::Warning, BoxButtons::Ok);
}

} // namespace varda
