// CVideoWindow: the camera window of one stream of one device: menus, toolbar, status line and video.
#pragma once

#include "camera/analysis/analysis_companion.h"
#include "camera/parameters/device_parameters_companion.h"
#include "camera/recording/camera_recording.h"
#include "camera/stream/frame_slot.h"
#include "camera/stream/stream_host.h"
#include "camera/window/camera_companions.h"
#include "camera/window/camera_window.h"
#include "camera/window/reconnect_worker.h"
#include "camera/window/view_state.h"
#include "device/node_maps.h"
#include "device/producer.h"

#include <QIcon>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QToolBar;

namespace varda {

class CameraStream;
class MessageBoxes;
class StatusLine;
class VideoClientArea;

// Lives on the GUI thread, which runs its commands, refresh, private messages and painting. The
// acquisition thread of its CameraStream calls the StreamHost functions marked for it: drawFrame
// rotates into the write frame of the FrameSlot and asks for one coalesced repaint; everything else
// it asks for is queued to this window's thread. The node maps lock themselves.
//
// Made by the main window: construction loads the node maps (ready() says whether that worked), then
// initialise() builds toolbar and status line and sets up the stream, and the window is shown.
class CVideoWindow final : public CameraWindow, public StreamHost {
    Q_OBJECT

public:
    CVideoWindow(Producer& producer, MessageBoxes& boxes, CameraWindowOwner& owner, GcHandle producerHandle,
                 GcHandle device, std::uint32_t streamIndex);
    ~CVideoWindow() override;

    // ---- CameraWindow -------------------------------------------------------------------------
    bool ready() const override { return ready_; }
    // Caption and icon, toolbar, status line, the stream's setup and the initial view.
    void initialise() override;
    QString streamTitle(std::uint32_t streamIndex) const override { return BuildWindowTitle(streamIndex); }
    std::unique_ptr<CameraWindow> makeStreamWindow(std::uint32_t streamIndex) const override;

    // "<vendor>::<model>::MAC<mac> [Video stream <n>]" of this device, or "Unnamed Device".
    QString BuildWindowTitle(std::uint32_t streamIndex) const;
    // The camera window on screen with exactly this title, or null.
    static CVideoWindow* findByTitle(const QString& title);

    // The idle-time refresh of toolbar, menu and status line.
    void refresh();
    // Runs a command of the menu or the toolbar.
    void runCommand(int command);

    Producer& producer() const { return producer_; }
    GcHandle producerHandle() const { return producerHandle_; }
    GcHandle device() const { return device_; }
    std::uint32_t streamIndex() const { return streamIndex_; }
    std::uint32_t numberOfStreams() const { return nodeMaps_.numberOfStreams(); }

    CameraStream& stream() const { return *stream_; }
    const ViewState& view() const { return view_; }
    StatusLine& statusLine() const { return *statusLine_; }
    QWidget& clientArea() const;
    QToolBar* toolBar() const { return toolBar_; }
    // The menu item or toolbar button of a command; null when it has none.
    QAction* menuAction(int command) const;
    QAction* toolbarAction(int command) const;
    QScrollBar& horizontalBar() const { return *horizontalBar_; }
    QScrollBar& verticalBar() const { return *verticalBar_; }

    // Frames shown by a paint since the window was made, and the time from the newest one's
    // publication by the acquisition thread to its paint. GUI thread.
    std::uint64_t paintedFrames() const { return paintedFrames_; }
    std::chrono::nanoseconds lastDeliveryToPaint() const { return lastDeliveryToPaint_; }
    std::chrono::nanoseconds totalDeliveryToPaint() const { return totalDeliveryToPaint_; }
    std::chrono::nanoseconds longestDeliveryToPaint() const { return longestDeliveryToPaint_; }
    // The frame on screen was drawn from the frame demosaiced to half size. GUI thread.
    bool drawnAtHalfSize() const;

    // ---- StreamHost ---------------------------------------------------------------------------
    void drawFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                   std::uint32_t bytesPerPixel, const std::uint8_t* halfSize) override;
    bool halfSizeShown() const override { return halfSizeShown_.load(std::memory_order_relaxed); }
    void imageFormatChanged(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                            std::uint32_t bytesPerPixel) override;
    void streamPrepared() override;
    void postStreamError(std::string text) override;
    void postStopCommand() override;
    void postDeviceLost(std::string text) override;
    void postStatisticsUpdate(const StatisticsRecord& record) override;
    bool statisticsWindowOpen() const override;
    void postExplorerLocked(bool locked) override;
    void frameShown() override;
    void analyseFrame(const FrameSamples& samples) override;

    // The statistics window, snapshots and multi-snapshot run of this window.
    CameraCompanions& companions() const { return *companions_; }
    CameraRecording& recording() const { return *recording_; }
    // "Open recording...": a playback window for a file the user picks.
    void openRecording();
    // The device-parameters window of this window.
    DeviceParametersCompanion& deviceParameters() const { return *deviceParameters_; }
    // The histogram window, saturation marks and the region and line drawn on the picture.
    AnalysisCompanion& analysis() const { return *analysis_; }

    // ---- Reconnect (video_window_reconnect.cpp) ---------------------------------------------------
    // "Reconnect automatically" of the Options menu: on by default, kept in the user's settings.
    bool reconnectAutomatically() const { return reconnectOn_; }
    void setReconnectAutomatically(bool on);
    // How often the device was opened again since the window was made, and how long the last return took
    // from the loss the window noticed to the stream set up again.
    unsigned reconnects() const { return reconnects_; }
    std::chrono::milliseconds lastTimeBack() const { return lastTimeBack_; }
    const ReconnectWorker& reconnectWorker() const { return *reconnect_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    friend class VideoClientArea;

    struct CommandActions {
        QAction* menu = nullptr;
        QAction* toolbar = nullptr;
    };
    // The unrotated frame drawn last, which a paint while stopped draws again. Written by whoever
    // draws, under the stream's frame lock; read by the GUI thread only while no acquisition thread runs.
    struct LastDrawn {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t bytesPerPixel = 0;
        const std::uint8_t* source = nullptr;
    };

    void buildMenu();
    void buildToolBar();
    QAction* addMenuCommand(QMenu* menu, const QString& text, int command, bool checkable = false);
    void placeClientParts();
    // Where the picture is drawn, in client coordinates.
    QRect imageArea() const;
    void resizeForImage(std::uint32_t width, std::uint32_t height);
    // Centred on the screen, offset from another camera window standing there, whole on the screen.
    void placeOnScreen();
    bool windowStandsAt(QPoint position) const;
    void showImageFormat(std::uint32_t width, std::uint32_t height);
    void refreshStreamItems(const std::optional<std::string>& titleBase);
    void updateToggleTips();
    std::optional<std::string> titleBase() const;

    // ---- Display path (video_window_display.cpp, with the StreamHost calls) ----------------------
    // The DrawFrame of the display pipeline: rotation into the write frame, then publication. Drawn
    // from halfSize (the frame demosaiced to half size) when it is given and no marks are painted.
    void renderFrame(std::uint32_t width, std::uint32_t height, const std::uint8_t* source,
                     std::uint32_t bytesPerPixel, int angle, const std::uint8_t* halfSize = nullptr);
    // The view shows the picture at half its size or smaller. GUI thread.
    bool viewShowsHalfSize() const;
    void onFrameReady();
    void paintClient(QPaintEvent* event);
    void clientPressed(QPoint point);
    PictureGeometry pictureGeometry() const;

    // View commands.
    void applyZoom(bool in);
    void fitToWindow();
    void actualPixels();
    void resetView();
    void rotate(bool right);
    void setScrollRanges();
    void setPageSteps();
    void onScrolled(Qt::Orientation orientation, int position);

    void play();
    void stop();
    QString stateText(const QString& state) const;
    void restartStream();
    // SetupStream, then a fresh copy of the configuration for a later reconnect when it worked.
    bool setupStream();

    enum class Link {
        Healthy, // the device answers (as far as the window knows)
        Lost,    // lost; the search starts after kFirstLookDelay, or not at all with the option off
        Looking, // the reconnect thread looks for the camera
    };
    // The reconnect thread, the device's MAC address and the stored option; from the constructor.
    void prepareReconnect();
    // The window learned that its device is lost; wasPlaying: an acquisition ran when it was lost.
    void noticeLoss(bool wasPlaying);
    void startLooking();
    // The reconnect thread has the device back: the window moves to it, sets its stream up again and
    // plays if it played when the camera went.
    void takeUpReopened();
    // The state part while the device is lost, and what the frames part says of it.
    QString lostStateText() const;
    QString lostDetailText() const;
    long parameterChanged(const char* featureName);

    Producer& producer_;
    MessageBoxes& boxes_;
    CameraWindowOwner& owner_;
    const GcHandle producerHandle_;
    GcHandle device_; // GUI thread; replaced when the device is opened again after a loss
    const std::uint32_t streamIndex_;
    bool ready_ = false;
    bool broughtToFront_ = false;
    NodeMaps nodeMaps_;
    QIcon icon_;
    QList<QIcon> toolbarImages_;

    QMenuBar* menuBar_ = nullptr;
    VideoClientArea* client_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    QLabel* cornerBox_ = nullptr;
    std::map<int, CommandActions> commands_;
    std::chrono::steady_clock::time_point rateWritten_{};
    QSize sizedForImage_; // the image size the window was last sized for

    // ---- Display path: the view, and what the acquisition thread touches (each says how) ---------
    // The view: GUI thread. The angle frames are rotated by is mirrored for the acquisition thread.
    ViewState view_;
    std::atomic<int> drawAngle_{0};
    // Mirrors viewShowsHalfSize() for the acquisition thread: written by each paint.
    std::atomic<bool> halfSizeShown_{false};
    FrameSlot frames_;
    // Set by the acquisition thread when it asks for a repaint, cleared by the GUI thread first thing
    // when it handles it, so that the thread queues one repaint at a time.
    std::atomic<bool> repaintPending_{false};
    LastDrawn lastDrawn_;
    // Counts the plays (GUI thread writes, the acquisition thread reads): the Stop a thread posts on its
    // way out names its play, so that a Stop still queued from an earlier play cannot stop a later one.
    std::atomic<std::uint64_t> playRun_{0};
    std::uint64_t paintedFrames_ = 0;
    std::chrono::steady_clock::time_point shownPublication_{}; // of the frame counted as painted last
    std::chrono::nanoseconds lastDeliveryToPaint_{0};
    std::chrono::nanoseconds totalDeliveryToPaint_{0};
    std::chrono::nanoseconds longestDeliveryToPaint_{0};

    // ---- Reconnect: GUI thread, beside the reconnect thread's own state -------------------------------
    std::string mac_; // of the device, read when the window was made
    Link link_ = Link::Healthy;
    bool reconnectOn_ = true;
    bool resumePlay_ = false; // play again once back: an acquisition ran when the device was lost
    unsigned losses_ = 0;
    unsigned reconnects_ = 0;
    std::chrono::steady_clock::time_point lostAt_{};
    std::chrono::milliseconds lastTimeBack_{0};
    QTimer firstLook_;

    // Made right after the stream; the destructor ends the stream's thread before it goes.
    std::unique_ptr<CameraCompanions> companions_;
    // Made with the companions; closed first of all, as it lends this window's port and node maps.
    std::unique_ptr<DeviceParametersCompanion> deviceParameters_;
    // Made with the companions; the acquisition thread analyses and marks frames through it.
    std::unique_ptr<AnalysisCompanion> analysis_;
    // Made with the companions; ended (its file finished) before the stream's thread.
    std::unique_ptr<CameraRecording> recording_;
    // Made with the companions; reset first of all by the destructor: its thread uses the node maps.
    std::unique_ptr<ReconnectWorker> reconnect_;
    // Declared last: destroyed first, so its thread ends before anything it calls goes away.
    std::unique_ptr<CameraStream> stream_;
};

} // namespace varda
