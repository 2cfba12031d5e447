// CameraStream: a camera window's data stream, its frame buffers and its acquisition thread.
#pragma once

#include "camera/statistics/statistics_record.h"
#include "camera/stream/acquisition_thread.h"
#include "camera/stream/display_rate_rule.h"
#include "camera/stream/frame_rate_meter.h"
#include "camera/stream/stream_host.h"
#include "camera/stream/working_buffers.h"
#include "device/node_maps.h"
#include "device/producer.h"
#include "net/event_fd.h"
#include "ui/message_boxes.h"
#include "wire/mutex.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace recorder {
class Recorder;
} // namespace recorder

namespace GenApi {
struct ICommand;
struct IInteger;
} // namespace GenApi

namespace varda {

// Owned by one camera window. Everything but the acquisition thread's body runs on the GUI thread:
// SetupStream, ReleaseStream, StartPlaying, StopThread and the option setters; SetupStream and
// ReleaseStream only while no acquisition thread runs (they join one that outlived StopThread before
// they touch the stream). The acquisition thread (AcquisitionLoop) reads the stream state made by
// SetupStream, which does not change while it runs, and writes:
//   - the counters the status line reads (frame count, frame rate, image geometry): atomics;
//   - the last shown frame, last raw frame and last buffer handle: under the frame lock, which it holds
//     for the processing of each frame (a snapshot takes it on the GUI thread to copy the frame);
//   - the statistics records (SampleStatistics, inside the frame lock; read by the statistics window
//     without a lock, see StatisticsRecord).
// It reaches the window only through StreamHost, whose calls never wait for the GUI thread. The node
// maps lock themselves. Message boxes are shown on the GUI thread only, through the seam given.
class CameraStream {
public:
    // The default options of a camera window.
    static constexpr std::uint32_t kDefaultImageTimeoutMs = 5000;
    static constexpr std::uint32_t kDefaultBufferBudgetMb = 50;
    static constexpr std::uint32_t kDefaultMaximumDisplayRate = 30;
    // What StopThread waits for the thread to end.
    static constexpr std::chrono::milliseconds kStopWait{3000};

    CameraStream(Producer& producer, MessageBoxes& boxes, QWidget* parent, GcHandle transportLayer,
                 GcHandle device, std::uint32_t streamIndex, NodeMaps& nodeMaps, StreamHost& host);
    // Stops the thread (waiting for it to end) and releases the stream without showing anything.
    ~CameraStream();
    CameraStream(const CameraStream&) = delete;
    CameraStream& operator=(const CameraStream&) = delete;

    // Reads geometry and pixel format, makes the working buffers, creates the data stream and announces
    // the frame buffers, then checks pixel format and heartbeat. True when every step ran; false after a
    // failure, which has been shown. Work done before a failure stays (ReleaseStream undoes it).
    bool SetupStream();
    // Revokes and frees the frame buffers, frees the working buffers, closes the data stream. True when
    // all of it succeeded; false after a failure, which has been shown.
    bool ReleaseStream();
    // The image geometry changes: the debug text, the new geometry and pixel-format name, then the
    // window's layout through StreamHost::imageFormatChanged. GUI or acquisition thread; raises a GenICam
    // exception when "PixelFormat" is missing.
    void UpdateImageFormat(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat);

    // Queues the frame buffers and starts the acquisition thread; returns once the thread runs. False
    // (after showing why) when there is no data stream, a buffer cannot be queued or the thread cannot be
    // made; false without a message when a thread exists already.
    bool StartPlaying();
    // Asks the thread to stop and waits up to kStopWait for it to end. False when there was no thread.
    bool StopThread();

    // The producer lost the device (it stopped answering, or control went): its text ("control lost",
    // "device not answering"), or nothing. The acquisition thread learns it from the device's event
    // while it runs and then ends without a message; otherwise this call (GUI thread, while no thread
    // runs) looks at the event. Once lost, the device stays lost for this stream until reattach.
    std::optional<std::string> deviceLost();
    // GUI thread, while no thread runs: the lost device was opened again as device. The stream listens
    // for that device's loss from now on, forgets the old one, and the next SetupStream and Play go on
    // counting frames from where the lost stream stopped. The stream itself is made by the next
    // SetupStream (release the old one first).
    void reattach(GcHandle device);
    GcHandle device() const { return device_; }

    // Builds the statistics list from the grabber's "StatsIds" entries, then "LostBuffersQueueFull".
    // Called once, at the window's initialisation; a GenICam failure is shown and ends the building.
    void BuildStatisticsList();

    // ---- State the window and its companions read (any thread) -----------------------------------
    std::uint32_t frameCount() const { return frameCount_.load(std::memory_order_relaxed); }
    // Frames per second over the latest arrivals; 0 once no frame came for two frame periods.
    double frameRate() const;
    std::uint32_t imageWidth() const { return imageWidth_.load(std::memory_order_relaxed); }
    std::uint32_t imageHeight() const { return imageHeight_.load(std::memory_order_relaxed); }
    std::uint32_t pixelFormat() const { return pixelFormat_.load(std::memory_order_relaxed); }
    // The text of the current "PixelFormat" entry, as last read by UpdateImageFormat.
    std::string pixelFormatName() const;
    std::uint32_t payloadSize() const { return payloadSize_.load(std::memory_order_relaxed); }
    std::uint64_t frameLimit() const { return frameLimit_.load(std::memory_order_relaxed); }
    bool monitorOnly() const { return monitorOnly_.load(std::memory_order_relaxed); }
    // An acquisition thread runs (it may still be finishing after a stop).
    bool playing() const { return thread_.running(); }
    bool hasDataStream() const { return stream_ != 0; }
    std::size_t frameBufferCount() const { return frameBuffers_.size(); }
    // Delivered frames too large for the working buffers or for their frame buffer: never shown.
    std::uint64_t oversizeFrames() const { return oversizeFrames_.load(std::memory_order_relaxed); }
    // The producer's system handle the window was opened with (its grabber port and map use it).
    GcHandle transportLayer() const { return transportLayer_; }
    GcHandle dataStream() const { return stream_; }
    const WorkingBuffers& workingBuffers() const { return working_; }

    // ---- Options (GUI thread, while stopped; the thread reads them when it starts) -----------------
    std::uint32_t imageTimeoutMs() const { return imageTimeoutMs_.load(std::memory_order_relaxed); }
    void setImageTimeoutMs(std::uint32_t milliseconds) { imageTimeoutMs_ = milliseconds; }
    bool timeoutOn() const { return timeoutOn_.load(std::memory_order_relaxed); }
    void setTimeoutOn(bool on) { timeoutOn_ = on; }
    std::uint32_t maximumDisplayRate() const { return maximumDisplayRate_.load(std::memory_order_relaxed); }
    // Also sets the display interval: counter ticks per second / rate (a rate of 0 counts as 1).
    void setMaximumDisplayRate(std::uint32_t framesPerSecond);
    std::uint64_t displayInterval() const { return displayInterval_.load(std::memory_order_relaxed); }
    std::uint32_t bufferBudgetMb() const { return bufferBudgetMb_.load(std::memory_order_relaxed); }
    // Takes effect at the next SetupStream.
    void setBufferBudgetMb(std::uint32_t megabytes) { bufferBudgetMb_ = megabytes; }
    // The stream destination "GevSCDA" of the device (0 for unicast); raises a GenICam exception.
    std::uint32_t multicastAddress() const;
    // Writes "GevSCDA" with verification; takes effect at the next SetupStream. Raises a GenICam exception.
    void setMulticastAddress(std::uint32_t address);
    bool showVideo() const { return showVideo_.load(std::memory_order_relaxed); }
    void setShowVideo(bool show) { showVideo_ = show; } // any time: the thread reads it per frame

    // ---- Statistics -------------------------------------------------------------------------------
    const std::deque<StatisticsRecord>& statistics() const { return statistics_; }

    // ---- The last shown frame, for snapshots: read under frameLock() -------------------------------
    wire::RecursiveMutex& frameLock() const KIT_RETURN_CAPABILITY(frameLock_) { return frameLock_; }
    // The BGR8 conversion buffer, or the delivered buffer for formats drawn directly; null before the
    // first shown frame and after each setup.
    const std::uint8_t* lastShownFrame() const KIT_REQUIRES(frameLock_) { return lastShownFrame_; }
    const std::uint8_t* lastRawFrame() const KIT_REQUIRES(frameLock_) { return lastRawFrame_; }
    GcHandle lastBufferHandle() const KIT_REQUIRES(frameLock_) { return lastBufferHandle_; }

    // ---- Recording (GUI thread) ----------------------------------------------------------------------
    // Every complete frame from now on goes to recorder (borrowed; null: none). Takes the frame lock, so
    // that once it returns the acquisition thread no longer uses the previous recorder.
    void setRecorder(recorder::Recorder* recorder);

    // The high-resolution counter: ticks of steady_clock, kTicksPerSecond of them per second.
    static constexpr std::uint64_t kTicksPerSecond = std::nano::den;
    static std::uint64_t counterNow();

private:
    struct FrameBuffer {
        GcHandle handle;
        std::unique_ptr<std::uint8_t[]> memory;
    };
    // What the thread has obtained so far; FinishAcquisition undoes exactly that.
    struct Acquired {
        GenApi::ICommand* acquisitionStop = nullptr;
        GenApi::IInteger* paramsLocked = nullptr;
        GcHandle event = 0;
    };

    void showFailure(const std::string& text) const;
    void showApplicationBox(const char* text, BoxIcon icon) const;
    static std::string emptyFrameText(std::uint32_t width, std::uint32_t height, std::uint32_t code);
    void readControlPrivilege();
    void readFrameLimit();
    // False after showing the MTU message; raises FailureText on other failures.
    bool createDataStream();
    void announceFrameBuffers();
    void checkHeartbeat();
    void forgetShownFrame();
    // ReleaseStream without its messages: the failure text, if any.
    std::optional<std::string> releaseStream();
    // Joins a thread that has ended or that outlived StopThread, so that nothing still uses the stream.
    void joinThread();

    // Thread body (acquisition_loop.cpp): owner is this stream (thread_); it ends after a stop request,
    // the frame limit or a failure, and always runs FinishAcquisition on the way out.
    void AcquisitionLoop(const std::stop_token& stop, const net::EventFd& wake);
    void acquire(Acquired& acquired, const net::EventFd& event, const std::stop_token& stop,
                 const net::EventFd& wake);
    void processFrame(const Acquired& acquired);
    bool frameFits(std::uint64_t width, std::uint64_t height) const;
    // True when the frame became the last shown frame.
    bool showFrame(const std::uint8_t* delivered, std::uint64_t width, std::uint64_t height,
                   std::uint64_t now) KIT_REQUIRES(frameLock_);
    // Hands buffer back to the producer, or keeps it out of the queue as the last shown frame's buffer and
    // hands back the one kept before.
    void requeue(GcHandle buffer, bool shown) KIT_REQUIRES(frameLock_);
    void recordFrame(GcHandle buffer, const void* base) KIT_REQUIRES(frameLock_);
    bool queryStatistic(std::int32_t id, std::uint64_t& value) const;
    void SampleStatistics();
    void FinishAcquisition(const Acquired& acquired, const std::function<void(std::string)>& noteFailure);
    // Takes the device's event, if one is pending: true when it says the device is lost.
    bool takeDeviceEvent();

    Producer& producer_;
    MessageBoxes& boxes_;
    QWidget* const parent_;
    const GcHandle transportLayer_;
    GcHandle device_; // GUI thread (reattach), read by it while no thread runs and by SetupStream
    const std::uint32_t streamIndex_;
    NodeMaps& nodeMaps_;
    StreamHost& host_;

    // ---- Stream state: written by SetupStream/ReleaseStream (GUI thread, no thread running), read by
    // the acquisition thread. Geometry is also written by the thread (UpdateImageFormat).
    std::atomic<bool> monitorOnly_{false};
    // GUI thread: the last setup found a monitor-only device whose stream cannot reach this host (the
    // controlling application streams unicast to itself, or not at all).
    bool unwatchable_ = false;
    std::atomic<std::uint32_t> imageWidth_{0};
    std::atomic<std::uint32_t> imageHeight_{0};
    std::atomic<std::uint32_t> pixelFormat_{0};
    std::atomic<std::uint32_t> payloadSize_{0};
    std::atomic<std::uint64_t> frameLimit_{0xFFFFFFFFu};
    GcHandle stream_ = 0;
    std::vector<FrameBuffer> frameBuffers_;
    WorkingBuffers working_;
    bool heartbeatWarned_ = false;
    // GUI thread: set by reattach, so that the next SetupStream and Play keep the frame count.
    bool keepFrameCount_ = false;
    mutable wire::Mutex nameMutex_;
    std::string pixelFormatName_ KIT_GUARDED_BY(nameMutex_);

    // ---- Options (see above).
    std::atomic<std::uint32_t> imageTimeoutMs_{kDefaultImageTimeoutMs};
    std::atomic<bool> timeoutOn_{false};
    std::atomic<std::uint32_t> maximumDisplayRate_{kDefaultMaximumDisplayRate};
    std::atomic<std::uint64_t> displayInterval_{kTicksPerSecond / kDefaultMaximumDisplayRate};
    std::atomic<std::uint32_t> bufferBudgetMb_{kDefaultBufferBudgetMb};
    std::atomic<bool> showVideo_{true};

    // ---- Acquisition state: counters written by the thread, read by the status line.
    std::atomic<std::uint32_t> frameCount_{0};
    std::atomic<double> frameRate_{0};
    std::atomic<std::uint64_t> lastArrival_{0}; // counter ticks of the latest frame
    std::atomic<std::uint64_t> oversizeFrames_{0};
    FrameRateMeter frameTimes_{kTicksPerSecond}; // acquisition thread only (cleared by StartPlaying)
    DisplayRateRule displayRate_;                // acquisition thread only; kept between plays

    // The frame lock guards the four fields below, the memory they point into (the frame buffer the
    // producer must not refill meanwhile, or the conversion buffer) and the window's last drawn frame
    // (CVideoWindow::lastDrawn_). The acquisition thread holds it for the whole of each frame, across
    // its producer calls (GCGetEventData, DSGetBufferInfo, DSQueueBuffer, DSGetStreamInfo) and its
    // StreamHost calls (imageFormatChanged, drawFrame, frameShown, the statistics postings); the GUI
    // thread takes it for a snapshot's copy, for the paint's redraw while stopped and to forget the frame
    // at a release. Locks taken under it: the frame slot's, the pixel-format name's, the series' and the
    // statistics link's; nothing under it waits for the GUI thread.
    // Recursive, so that what the StreamHost calls reach (the window, its companions) may read the shown
    // frame through the readers that take this lock themselves, as captureSnapshot does, without the
    // acquisition thread dead-locking on itself; none of them does so today.
    // Lock order: the frame lock before the name lock (UpdateImageFormat runs inside a frame) and before
    // the frame slot's lock (drawFrame publishes into it); the name and slot locks nest no further.
    mutable wire::RecursiveMutex frameLock_ KIT_ACQUIRED_BEFORE(nameMutex_);
    const std::uint8_t* lastShownFrame_ KIT_GUARDED_BY(frameLock_) = nullptr;
    const std::uint8_t* lastRawFrame_ KIT_GUARDED_BY(frameLock_) = nullptr;
    GcHandle lastBufferHandle_ KIT_GUARDED_BY(frameLock_) = 0;
    // The buffer the last shown frame lies in, kept out of the producer's queue while the acquisition runs
    // so that a snapshot or a redraw never reads it while it is filled again; 0: none kept (also with
    // fewer than kLeastBuffersToKeepOne buffers, where keeping one would starve the stream). Every buffer
    // is taken back when the acquisition stops, and Play queues all of them again.
    GcHandle keptBuffer_ KIT_GUARDED_BY(frameLock_) = 0;
    static constexpr std::size_t kLeastBuffersToKeepOne = 3;
    recorder::Recorder* recorder_ KIT_GUARDED_BY(frameLock_) = nullptr;

    std::deque<StatisticsRecord> statistics_; // built once at initialisation; see StatisticsRecord

    // The device's event (its loss), registered by the constructor when the producer has it: read by the
    // acquisition thread while it runs, by the GUI thread otherwise. lostText_ is written by whichever
    // reads the loss, under lostMutex_.
    net::EventFd deviceEvent_;
    GcHandle deviceEventHandle_ = 0;
    mutable std::mutex lostMutex_; // guards lostText_
    std::optional<std::string> lostText_;
    // The acquisition thread: its stop request wakes the loop's wait; a thread that outlived StopThread
    // is joined by SetupStream, ReleaseStream and the destructor before they touch the stream.
    AcquisitionThread thread_; // declared last: joined before anything it uses goes away
};

} // namespace varda
