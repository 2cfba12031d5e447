// PlaybackWindow: a recording played back without a camera: play, pause, step, seek, frame tags, and the
// camera window's zoom, rotation, snapshots and statistics.
#pragma once

#include "camera/recording/playback_reader.h"
#include "camera/snapshots/multi_snapshot_run.h"
#include "camera/snapshots/snapshot_saver.h"
#include "camera/statistics/statistics_record.h"
#include "camera/statistics/statistics_window.h"
#include "camera/statistics/statistics_window_link.h"
#include "camera/window/view_state.h"
#include "ui/closing_windows.h"
#include "ui/companion_window.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QToolBar;

namespace varda {

class MessageBoxes;
class PlaybackClientArea;

// A top-level window, GUI thread only. Its PlaybackReader reads, converts and turns frames on its own
// thread into the reader's frame slot and posts each one here; the paint draws the slot's display frame
// with the view's transform, as a camera window draws its own. At most one frame is asked for at a time;
// while playing, the next is asked for when the last has arrived and the frame time has passed.
//
// The tools are the camera window's, under its command numbers: zoom (its steps, fit, actual pixels),
// quarter turns, "&Save snapshot..." and "Save &multi snapshot" of the recorded pixels of the frame shown,
// and "&Statistics" of the file (frames, rate and intervals from its timestamps, the frame shown).
class PlaybackWindow final : public QWidget {
    Q_OBJECT

public:
    PlaybackWindow(const QString& path, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~PlaybackWindow() override;

    // The frame shown last (valid once frameShown() was emitted), for tests and snapshots.
    std::uint64_t frameIndex() const { return shown_.index; }
    std::uint64_t frameCount() const { return summary_.frames; }
    const PlaybackFrame& shownFrame() const { return shown_; }
    const RecordingSummary& summary() const { return summary_; }
    QString statusText() const;

    void play();
    void pause();
    void step(int frames);
    void seek(std::uint64_t index);

    // Runs a command of the menu or the toolbar (the camera window's numbers).
    void runCommand(int command);
    QAction* menuAction(int command) const;
    QAction* toolbarAction(int command) const;
    const ViewState& view() const { return view_; }
    QWidget& clientArea() const;

    // The single snapshot of the frame shown, written to path on the saver's thread.
    void saveSnapshotTo(const QString& path);
    const SnapshotSaver& saver() const { return saver_; }
    MultiSnapshotRun& multiSnapshot() { return multiSnapshot_; }
    CStatisticsWindow* statisticsWindow() const { return statistics_.window(); }
    const std::deque<StatisticsRecord>& statistics() const { return records_; }

Q_SIGNALS:
    void opened();
    void frameShown();
    void failed(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class PlaybackClientArea;

    void buildMenu(QMenu* tools, QMenu* view);
    void buildToolBar();
    void onOpened(const RecordingSummary& summary);
    void onFrame(const PlaybackFrame& frame);
    void onFailed(const QString& text);
    void ask(std::uint64_t index);
    void paintClient();
    void placeClientParts();
    QRect imageArea() const;
    void viewChanged();
    void scrollToStart();
    void rotate(bool right);
    void toggleStatistics();
    void fillStatistics();

    MessageBoxes& boxes_;
    // Children, owned by Qt.
    PlaybackClientArea* client_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    QLabel* status_ = nullptr;
    QSlider* position_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QTimer* clock_ = nullptr;
    std::map<int, QAction*> menuActions_;
    std::map<int, QAction*> toolbarActions_;
    ViewState view_;
    RecordingSummary summary_;
    PlaybackFrame shown_;
    bool playing_{false};
    bool waiting_{false};  // a request is out
    bool clockDue_{false}; // the frame time of the shown frame has passed

    // The file's statistics: the records never move (a deque that is filled once, at construction).
    std::deque<StatisticsRecord> records_;
    StatisticsWindowLink statisticsLink_; // outlives every statistics window
    CompanionWindow<CStatisticsWindow> statistics_;
    ClosingWindows closing_; // closed windows whose deletion is still queued
    SnapshotSaver saver_;
    // The reader's thread hands every frame it reads to the run's series: the run outlives it.
    MultiSnapshotRun multiSnapshot_;
    std::unique_ptr<PlaybackReader> reader_; // last: its thread ends first
};

} // namespace varda
