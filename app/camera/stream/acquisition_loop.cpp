// CameraStream's acquisition thread, from the start handshake to the finishing steps.
//
// The way of a frame: wait on the producer's eventfd in slices of 500 ms, which the image time-out
// counts (a stop request signals the wake eventfd beside it, which ends the slice at once), take the
// filled buffer, convert it into the preallocated BGR8 buffer when the display-rate rule picks it, hand
// it to the window's display pipeline, and queue the buffer again. Nothing on that way allocates.
#include "camera/statistics/statistics_throttle.h"
#include "camera/stream/camera_stream.h"
#include "camera/stream/frame_converter.h"
#include "camera/stream/pixel_format_table.h"
#include "device/device_event.h"
#include "device/gc_error.h"
#include "device/require_feature.h"

#include <GenApi/GenApi.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <poll.h>
#include <recorder/recorder.h>

namespace varda {

namespace {

constexpr GcError kNoData = -5; // GC_ERR_NO_DATA
constexpr std::int32_t kNewBufferEvent = 0;
constexpr std::uint64_t kAcquireUnlimited = ~std::uint64_t{0};
constexpr std::uint64_t kSmallestShownSide = 48;
constexpr int kWaitSliceMs = 500;
constexpr std::uint32_t kTimeoutStepMs = 500;

// Stream information ids behind the application's own statistics.
constexpr std::int32_t kLostQueueEmptyInfo = 3;
constexpr std::int32_t kPacketsDroppedInfo = 1408;
constexpr std::int32_t kPacketsMissingInfo = 1403;

} // namespace

void CameraStream::AcquisitionLoop(const std::stop_token& stop, const net::EventFd& wake) {
    std::optional<std::string> failure;
    const auto noteFailure = [&failure](std::string text) {
        if (!failure)
            failure = std::move(text);
    };
    {
        const net::EventFd event; // the thread's own event, closed after FinishAcquisition
        Acquired acquired;
        try {
            acquire(acquired, event, stop, wake);
        } catch (const GenICam::GenericException& error) {
            noteFailure(error.GetDescription());
        } catch (const std::exception& error) {
            noteFailure(error.what());
        }
        FinishAcquisition(acquired, noteFailure);
    }
    // A lost device explains every failure on the way out; the window says so without a box.
    if (failure)
        (void)takeDeviceEvent(); // the loss may have come before its event was seen
    if (const std::optional<std::string> lost = deviceLost(); lost)
        host_.postDeviceLost(*lost);
    else if (failure)
        host_.postStreamError(std::move(*failure));
}

void CameraStream::acquire(Acquired& acquired, const net::EventFd& event, const std::stop_token& stop,
                           const net::EventFd& wake) {
    if (!event.valid())
        throw FailureText("Failed to create acquisition event");
    requireSuccess(producer_.DSStartAcquisition(stream_, 0, kAcquireUnlimited),
                   "Failed to start acquisition");

    const GenApi::CNodeMapRef& deviceMap = nodeMaps_.deviceMap();
    GenApi::CCommandPtr start = RequireFeature(deviceMap, "AcquisitionStart");
    acquired.acquisitionStop = GenApi::CCommandPtr(RequireFeature(deviceMap, "AcquisitionStop"));
    // A watcher of another application's camera writes nothing to it: the lock and the start are the
    // controlling application's.
    const bool monitorOnly = monitorOnly_;
    if (GenApi::CIntegerPtr locked = deviceMap._GetNode("TLParamsLocked"); locked && !monitorOnly) {
        acquired.paramsLocked = locked;
        locked->SetValue(1, true);
        host_.postExplorerLocked(true);
    }

    GcHandle handle = 0;
    requireSuccess(producer_.GCRegisterEvent(stream_, kNewBufferEvent, event.fd(), handle),
                   "Failed to register acquisition event");
    acquired.event = handle;

    if (!monitorOnly)
        start->Execute();

    const std::uint64_t limit = frameLimit_;
    // A time-out of 0 would not wait at all; at least one slice is waited for a frame.
    const std::uint32_t timeout = std::max<std::uint32_t>(imageTimeoutMs_, 1);
    const std::uint32_t step = timeoutOn_ ? kTimeoutStepMs : 0;
    // The device's event joins the wait where the producer has it (an fd of -1 is never ready).
    std::array<pollfd, 3> waitFor{pollfd{event.fd(), POLLIN, 0}, pollfd{wake.fd(), POLLIN, 0},
                                  pollfd{deviceEventHandle_ != 0 ? deviceEvent_.fd() : -1, POLLIN, 0}};

    for (std::uint64_t loops = 0; !stop.stop_requested() && loops < limit; ++loops) {
        bool signalled = false;
        for (std::uint32_t waited = 0; waited < timeout; waited += step) {
            waitFor[0].revents = 0;
            waitFor[2].revents = 0;
            const int ready = ::poll(waitFor.data(), waitFor.size(), kWaitSliceMs);
            if (stop.stop_requested())
                return;
            if (ready > 0 && (waitFor[2].revents & POLLIN) != 0 && takeDeviceEvent())
                return; // the frames still pending belong to a camera that is gone
            if (ready > 0 && (waitFor[0].revents & POLLIN) != 0) {
                signalled = true;
                break;
            }
        }
        if (!signalled) {
            if (monitorOnly) // another application runs the camera: a pause in its frames is no failure
                continue;
            throw FailureText("Time out waiting for image");
        }
        processFrame(acquired);
    }
}

void CameraStream::processFrame(const Acquired& acquired) {
    // Held until the buffer is back in the queue and sampled, so that a snapshot never copies a frame
    // that the producer is filling again (the last shown frame's buffer stays out of the queue: requeue).
    const wire::RecursiveMutexLock frame(frameLock_);

    GcHandle buffer = 0;
    std::uint32_t size = sizeof buffer;
    const GcError eventResult = producer_.GCGetEventData(acquired.event, &buffer, size);
    lastBufferHandle_ = buffer;
    if (eventResult == kNoData)
        throw FailureText("Error acquiring image");

    void* base = nullptr;
    size = sizeof base; // the base address is pointer-sized here
    requireSuccess(
        producer_.DSGetBufferInfo(stream_, buffer, static_cast<std::int32_t>(BufferInfo::Base), &base, size),
        "Failed to get buffer base address");
    std::uint64_t width = 0;
    size = sizeof width;
    requireSuccess(producer_.DSGetBufferInfo(stream_, buffer, static_cast<std::int32_t>(BufferInfo::Width),
                                             &width, size),
                   "Failed to get image width");
    std::uint64_t height = 0;
    size = sizeof height;
    requireSuccess(producer_.DSGetBufferInfo(stream_, buffer, static_cast<std::int32_t>(BufferInfo::Height),
                                             &height, size),
                   "Failed to get image height");

    const std::uint64_t now = counterNow();
    frameRate_.store(frameTimes_.arrive(now), std::memory_order_relaxed);
    lastArrival_.store(now, std::memory_order_relaxed);

    const bool shown = showVideo_ && eventResult == kGcSuccess && width >= kSmallestShownSide &&
                       height >= kSmallestShownSide &&
                       showFrame(static_cast<const std::uint8_t*>(base), width, height, now);

    if (recorder_ != nullptr && eventResult == kGcSuccess)
        recordFrame(buffer, base);
    frameCount_.fetch_add(1, std::memory_order_relaxed);
    requeue(buffer, shown);
    if (host_.statisticsWindowOpen())
        SampleStatistics();
}

void CameraStream::requeue(GcHandle buffer, bool shown) {
    if (shown && frameBuffers_.size() >= kLeastBuffersToKeepOne)
        std::swap(buffer, keptBuffer_);
    else if (shown)
        keptBuffer_ = 0; // the last shown frame lies in a queued buffer again, as with too few to keep one
    if (buffer != 0)
        requireSuccess(producer_.DSQueueBuffer(stream_, buffer), "Failed to queue buffer");
}

// Under the frame lock: one copy into the recorder's ring; nothing waits for the disk.
void CameraStream::recordFrame(GcHandle buffer, const void* base) {
    const auto info = [&](BufferInfo id) {
        std::uint64_t value = 0;
        std::uint32_t size = sizeof value;
        return producer_.DSGetBufferInfo(stream_, buffer, static_cast<std::int32_t>(id), &value, size) ==
                       kGcSuccess
                   ? value
                   : 0;
    };
    const std::uint64_t filled = info(BufferInfo::SizeFilled);
    (void)recorder_->offer({static_cast<const std::uint8_t*>(base), static_cast<std::size_t>(filled)},
                           info(BufferInfo::FrameId), info(BufferInfo::Timestamp));
}

bool CameraStream::frameFits(std::uint64_t width, std::uint64_t height) const {
    if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu)
        return false;
    const std::uint64_t bytes = width * bitsPerPixel(pixelFormat_) * height / 8;
    return working_.fits(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)) &&
           bytes <= payloadSize_;
}

bool CameraStream::showFrame(const std::uint8_t* delivered, std::uint64_t width, std::uint64_t height,
                             std::uint64_t now) {
    // A frame beyond what the stream was set up for would overrun the working buffers, or its own
    // buffer when drawn directly.
    if (!frameFits(width, height)) {
        oversizeFrames_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const auto frameWidth = static_cast<std::uint32_t>(width);
    const auto frameHeight = static_cast<std::uint32_t>(height);
    const std::uint32_t code = pixelFormat_;
    if (frameWidth != imageWidth_ || frameHeight != imageHeight_)
        UpdateImageFormat(frameWidth, frameHeight, code);

    if (!displayRate_.take(now, displayInterval_))
        return false;
    const std::uint8_t* shown = delivered;
    if (isConvertedPixelFormat(code)) {
        convertFrame(code, frameWidth, frameHeight, delivered, working_.conversion(), working_.unpack());
        shown = working_.conversion();
    }
    // A picture shown at half size or less is drawn from the frame demosaiced to that size; the whole
    // conversion above stays the last shown frame, which snapshots and a redraw read.
    const std::uint8_t* halfSize = nullptr;
    if (hasHalfSizeConversion(code) && host_.halfSizeShown()) {
        convertFrameToHalfSize(code, frameWidth, frameHeight, delivered, working_.halfSize());
        halfSize = working_.halfSize();
    }
    // Packed frames are analysed as the conversion unpacked them.
    const bool packed = frameConversion(code) == FrameConversion::BayerPacked ||
                        frameConversion(code) == FrameConversion::MonoPacked;
    host_.analyseFrame({packed ? working_.unpack() : delivered, code, frameWidth, frameHeight});
    host_.drawFrame(frameWidth, frameHeight, shown, displayBytesPerPixel(code), halfSize);
    lastShownFrame_ = shown;
    lastRawFrame_ = delivered;
    host_.frameShown();
    return true;
}

bool CameraStream::queryStatistic(std::int32_t id, std::uint64_t& value) const {
    const auto query = [this](std::int32_t info, std::uint64_t& out) {
        std::uint32_t size = sizeof out;
        return producer_.DSGetStreamInfo(stream_, info, &out, size) == kGcSuccess;
    };
    value = 0;
    if (id >= 0)
        return query(id, value);
    if (id == kLostBuffersQueueFullId)
        return query(kLostQueueEmptyInfo, value);
    if (id == kLostPacketsId) {
        if (!query(kPacketsDroppedInfo, value))
            return false;
        std::uint64_t missing = 0;
        if (!query(kPacketsMissingInfo, missing))
            missing = 0;
        value += missing;
    }
    return true;
}

void CameraStream::SampleStatistics() {
    const std::uint32_t now = millisecondTick();
    const bool due = statisticsPostingDue(now);
    for (StatisticsRecord& record : statistics_) {
        std::uint64_t value = 0;
        if (!queryStatistic(record.infoId, value))
            continue;
        record.accept(value);
        if (due && host_.statisticsWindowOpen())
            host_.postStatisticsUpdate(record);
    }
    if (due)
        statisticsPosted(now);
}

void CameraStream::FinishAcquisition(const Acquired& acquired,
                                     const std::function<void(std::string)>& noteFailure) {
    // Every step runs even after one fails, so that the device, the stream and the window end up
    // stopped whatever happened; the first failure is the one reported.
    const auto step = [&noteFailure](const auto& action) {
        try {
            action();
        } catch (const GenICam::GenericException& error) {
            noteFailure(error.GetDescription());
        } catch (const std::exception& error) {
            noteFailure(error.what());
        }
    };
    // Nothing is written to a lost device: each write would fail at once anyway.
    const bool lost = [this] {
        const std::lock_guard lock(lostMutex_);
        return lostText_.has_value();
    }();
    if (!monitorOnly_ && acquired.acquisitionStop && !lost)
        step([&] { acquired.acquisitionStop->Execute(); });
    if (acquired.event != 0)
        (void)producer_.GCUnregisterEvent(acquired.event, kNewBufferEvent);
    host_.postStopCommand();
    step([&] { requireSuccess(producer_.DSStopAcquisition(stream_, 0), "Failed to stop acquisition"); });
    if (acquired.paramsLocked && !lost) {
        step([&] {
            acquired.paramsLocked->SetValue(0, true);
            host_.postExplorerLocked(false);
        });
    }
}

} // namespace varda
