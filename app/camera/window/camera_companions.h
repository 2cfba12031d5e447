// CameraCompanions: a camera window's statistics window, snapshots and multi-snapshot run, behind the
// few calls the window makes.
#pragma once

#include "camera/snapshots/multi_snapshot_run.h"
#include "camera/snapshots/snapshot_saver.h"
#include "camera/statistics/statistics_window.h"
#include "camera/statistics/statistics_window_link.h"
#include "ui/closing_windows.h"
#include "ui/companion_window.h"

#include <QObject>
#include <QPointer>

namespace varda {

class CameraStream;
class MessageBoxes;

// Owned by the camera window, made after its stream and destroyed before it (the stream's thread must
// have ended: declare this member before the stream). What runs where:
//   GUI thread: the three commands, acquisitionStopped() and the accessors of the windows;
//   acquisition thread: postStatisticsUpdate() and frameShown() (under the frame lock);
//   any thread: statisticsWindowOpen().
// The multi-snapshot run tells its dialog and message boxes on the GUI thread only.
class CameraCompanions final : public QObject {
    Q_OBJECT
public:
    CameraCompanions(QWidget& window, CameraStream& stream, MessageBoxes& boxes, const FreeSpace& space);
    // Closes the companion windows; the series writes the frames it holds before it goes.
    ~CameraCompanions() override;

    // "&Statistics" (32775): opens or closes the statistics window.
    void toggleStatistics();
    bool statisticsWindowOpen() const { return statisticsLink_.open(); }
    CStatisticsWindow* statisticsWindow() const { return statistics_.window(); }

    // "&Save snapshot..." (32788): asks for a file, then saveSnapshotTo().
    void saveSnapshot();
    // Copies the last shown frame and writes it on the saver's thread; a failure is shown in an "Error"
    // box once the save ends. Nothing happens when no frame has been shown.
    void saveSnapshotTo(const QString& path);
    const SnapshotSaver& saver() const { return saver_; }

    // "Save &multi snapshot" (32866): opens or closes the multi-snapshot dialog.
    void toggleMultiSnapshot() { multiSnapshot_.toggleMultiSnapshot(); }
    CMultiSnapDlg* multiSnapDialog() const { return multiSnapshot_.dialog(); }
    MultiSnapState multiSnapState() const { return multiSnapshot_.state(); }
    const SnapshotSeries& series() const { return multiSnapshot_.series(); }
    // Stopping the acquisition ends a run.
    void acquisitionStopped() { multiSnapshot_.series().deactivate(); }

    // Acquisition thread.
    void postStatisticsUpdate(const StatisticsRecord& record) { (void)statisticsLink_.post(record); }
    void frameShown();

private:
    QWidget& window_;
    CameraStream& stream_;
    MessageBoxes& boxes_;
    StatisticsWindowLink statisticsLink_; // outlives every statistics window
    CompanionWindow<CStatisticsWindow> statistics_;
    ClosingWindows closing_; // closed multi-snapshot dialogs whose deletion is still queued
    SnapshotSaver saver_;
    MultiSnapshotRun multiSnapshot_; // declared last: its series' writer ends before the rest goes
};

} // namespace varda
