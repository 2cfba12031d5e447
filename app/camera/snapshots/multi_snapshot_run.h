// MultiSnapshotRun: a window's multi-snapshot series, its dialog and what the window is told of a run.
#pragma once

#include "camera/snapshots/multi_snap_dlg.h"
#include "camera/snapshots/snapshot_series.h"
#include "ui/closing_windows.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

namespace varda {

class MessageBoxes;

// The geometry of the frames a run starts on.
struct SnapshotGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
};

// Owned by a window (a camera window's companions, a playback window), GUI thread except step(): the
// thread that makes the window's frames hands each one to series().step() under the window's frame lock.
// The series' writer thread reports through queued calls to this object, so the dialog and the message
// boxes are only touched on the GUI thread. The end of a run that failed, or that dropped frames, is
// told in a box.
class MultiSnapshotRun final : public QObject, private SnapshotSeriesListener, private MultiSnapHost {
    Q_OBJECT
public:
    // geometry is asked when a run starts. The window's closing keeper outlives this object; space lives
    // until ProgramThreads are joined (the series may finish its files after the window has gone).
    MultiSnapshotRun(QWidget& window, MessageBoxes& boxes, const FreeSpace& space, ClosingWindows& closing,
                     std::function<SnapshotGeometry()> geometry);
    // Closes the dialog; the series writes the frames it holds on a thread of ProgramThreads.
    ~MultiSnapshotRun() override;

    // "Save &multi snapshot" (32866): opens or closes the dialog.
    void toggleMultiSnapshot() override;
    CMultiSnapDlg* dialog() const { return dialog_; }
    MultiSnapState state() const { return series_->state(); }
    SnapshotSeries& series() { return *series_; }
    const SnapshotSeries& series() const { return *series_; }

private:
    void applyMultiSnapState(const MultiSnapState& state) override;
    void seriesSaved(std::int32_t index) override;
    void seriesEnded(SeriesEnd end, const std::string& failure) override;
    void runEnded(SeriesEnd end, const QString& failure);

    QWidget& window_;
    MessageBoxes& boxes_;
    ClosingWindows& closing_;
    std::function<SnapshotGeometry()> geometry_;
    QPointer<CMultiSnapDlg> dialog_;
    // Handed off first by the destructor: it tells this object nothing more once that returns.
    std::unique_ptr<SnapshotSeries> series_;
};

} // namespace varda
