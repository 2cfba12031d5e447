// CameraStream: a camera window's data stream and its frame buffers, set up, played and stopped on the
// GUI thread. The acquisition thread's loop is in acquisition_loop.cpp.
#include "camera/stream/camera_stream.h"

#include "camera/stream/pixel_format_table.h"
#include "device/device_event.h"
#include "device/gc_error.h"
#include "device/require_feature.h"
#include "ui/message_boxes.h"
#include "ui/wait_cursor.h"
#include "ui/wait_dlg.h"

#include <GenApi/GenApi.h>
#include <algorithm>
#include <client/producer_calls.h>
#include <cstdio>
#include <system_error>
#include <wire/bootstrap.h>

namespace varda {

namespace {

constexpr std::uint64_t kNoFrameLimit = 0xFFFFFFFFu;
constexpr std::uint64_t kBudgetUnit = 1048576; // the buffer budget counts megabytes

constexpr const char* kThreadStillEndingText =
    "The previous acquisition has not ended yet: the camera does not answer. Play again once it has ended.";
constexpr const char* kMtuText =
    "Video packet size exceeds maximum packet size (MTU) allowed by your network.\nPlease configure "
    "your network adapter or decrease the size configured for the device.";
constexpr const char* kUnwatchableText =
    "This camera is controlled by another application that does not stream to a multicast group: its "
    "video cannot be watched from here.";
constexpr const char* kHeartbeatQuestion =
    "Grabber heartbeat is disabled, whereas device heartbeat is enabled\nThis may cause serious "
    "problems while working with the device\n\nDo you want to enable grabber heartbeat?\n";

// The symbolic name of an enumeration's current entry; empty when the device's value has no entry.
std::string currentEntryText(GenApi::IEnumeration& enumeration) {
    GenApi::IEnumEntry* const entry = enumeration.GetCurrentEntry();
    return entry != nullptr ? std::string(entry->GetSymbolic().c_str()) : std::string();
}

// The numeric value of the current entry; the raw value when it matches no entry, so that an unknown
// code is still shown (as grey) rather than refused.
std::uint32_t currentEntryValue(GenApi::IEnumeration& enumeration) {
    GenApi::IEnumEntry* const entry = enumeration.GetCurrentEntry();
    return static_cast<std::uint32_t>(entry != nullptr ? entry->GetValue() : enumeration.GetIntValue());
}

std::uint32_t readPixelFormat(const GenApi::CNodeMapRef& deviceMap) {
    GenApi::CEnumerationPtr pixelFormat = RequireFeature(deviceMap, "PixelFormat");
    return currentEntryValue(*pixelFormat);
}

} // namespace

CameraStream::CameraStream(Producer& producer, MessageBoxes& boxes, QWidget* parent, GcHandle transportLayer,
                           GcHandle device, std::uint32_t streamIndex, NodeMaps& nodeMaps, StreamHost& host)
    : producer_(producer), boxes_(boxes), parent_(parent), transportLayer_(transportLayer), device_(device),
      streamIndex_(streamIndex), nodeMaps_(nodeMaps), host_(host) {
    // A producer without device events leaves the handle 0: the window then learns of a loss from
    // the failures it meets.
    if (deviceEvent_.valid() && producer_.GCRegisterEvent(device_, kDeviceModuleEvent, deviceEvent_.fd(),
                                                          deviceEventHandle_) != kGcSuccess)
        deviceEventHandle_ = 0;
}

CameraStream::~CameraStream() {
    joinThread();
    if (deviceEventHandle_ != 0)
        (void)producer_.GCUnregisterEvent(deviceEventHandle_, kDeviceModuleEvent);
    // The producer must give every buffer back before its memory goes; nobody is left to tell.
    (void)releaseStream();
    if (stream_ != 0) {
        (void)producer_.DSClose(stream_);
        stream_ = 0;
    }
}

double CameraStream::frameRate() const {
    const double rate = frameRate_.load(std::memory_order_relaxed);
    const std::uint64_t last = lastArrival_.load(std::memory_order_relaxed);
    const std::uint64_t now = counterNow();
    if (rate <= 0 || now <= last)
        return rate;
    return static_cast<double>(now - last) > 2.0 * static_cast<double>(kTicksPerSecond) / rate ? 0.0 : rate;
}

bool CameraStream::takeDeviceEvent() {
    if (deviceEventHandle_ == 0)
        return false;
    DeviceEventData data{};
    std::uint32_t size = sizeof data;
    if (producer_.GCGetEventData(deviceEventHandle_, &data, size) != kGcSuccess || size != sizeof data)
        return false;
    data.text[sizeof data.text - 1] = '\0';
    const std::lock_guard lock(lostMutex_);
    lostText_ = std::string(data.text);
    return true;
}

std::optional<std::string> CameraStream::deviceLost() {
    if (!playing())
        (void)takeDeviceEvent();
    const std::lock_guard lock(lostMutex_);
    return lostText_;
}

void CameraStream::reattach(GcHandle device) {
    joinThread();
    if (deviceEventHandle_ != 0)
        (void)producer_.GCUnregisterEvent(deviceEventHandle_, kDeviceModuleEvent);
    deviceEventHandle_ = 0;
    // A signal of the lost device's event must not wake the next acquisition's wait.
    deviceEvent_.clear();
    device_ = device;
    if (deviceEvent_.valid() && producer_.GCRegisterEvent(device_, kDeviceModuleEvent, deviceEvent_.fd(),
                                                          deviceEventHandle_) != kGcSuccess)
        deviceEventHandle_ = 0;
    {
        const std::lock_guard lock(lostMutex_);
        lostText_.reset();
    }
    keepFrameCount_ = true;
}

std::uint64_t CameraStream::counterNow() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::string CameraStream::pixelFormatName() const {
    const wire::MutexLock lock(nameMutex_);
    return pixelFormatName_;
}

void CameraStream::setMaximumDisplayRate(std::uint32_t framesPerSecond) {
    maximumDisplayRate_ = framesPerSecond;
    displayInterval_ = kTicksPerSecond / std::max<std::uint32_t>(framesPerSecond, 1);
}

std::uint32_t CameraStream::multicastAddress() const {
    GenApi::CIntegerPtr destination = RequireFeature(nodeMaps_.deviceMap(), "GevSCDA");
    return static_cast<std::uint32_t>(destination->GetValue());
}

void CameraStream::setMulticastAddress(std::uint32_t address) {
    GenApi::CIntegerPtr destination = RequireFeature(nodeMaps_.deviceMap(), "GevSCDA");
    destination->SetValue(static_cast<std::int64_t>(address), true);
}

// ---- Messages (GUI thread) ------------------------------------------------------------------------

void CameraStream::showFailure(const std::string& text) const {
    showError(boxes_, parent_, QString::fromStdString(text));
}

void CameraStream::showApplicationBox(const char* text, BoxIcon icon) const {
    CWaitDlg::hideCurrent();
    boxes_.show(parent_, QString::fromUtf8(text), QString::fromLatin1(kApplicationName), icon,
                BoxButtons::Ok);
}

// ---- Stream setup (GUI thread) --------------------------------------------------------------------

bool CameraStream::SetupStream() {
    const WaitCursor cursor(true);
    joinThread();
    unwatchable_ = false;
    try {
        GenApi::CNodeMapRef& deviceMap = nodeMaps_.deviceMap();
        deviceMap._InvalidateNodes();
        readControlPrivilege();

        GenApi::CIntegerPtr widthFeature = RequireFeature(deviceMap, "Width");
        GenApi::CIntegerPtr heightFeature = RequireFeature(deviceMap, "Height");
        const auto width = static_cast<std::uint32_t>(widthFeature->GetValue());
        const auto height = static_cast<std::uint32_t>(heightFeature->GetValue());
        imageWidth_ = width;
        imageHeight_ = height;
        const std::uint32_t code = readPixelFormat(deviceMap);
        pixelFormat_ = code;
        const std::uint32_t payload = varda::payloadSize(width, height, code);
        payloadSize_ = payload;
        if (payload == 0)
            throw FailureText(emptyFrameText(width, height, code));

        readFrameLimit();
        try {
            working_.allocate(width, height, isConvertedPixelFormat(code));
        } catch (const std::bad_alloc&) {
            throw FailureText("Out of memory");
        }
        UpdateImageFormat(width, height, code);
        if (!createDataStream())
            return false;
        announceFrameBuffers();

        if (!keepFrameCount_)
            frameCount_ = 0;
        forgetShownFrame();
        host_.streamPrepared();

        if (!isSupportedPixelFormat(readPixelFormat(deviceMap)))
            showApplicationBox(
                "Selected pixel format is not supported\nVideo will be displayed as 8-bit mono",
                BoxIcon::Warning);
        checkHeartbeat();
        return true;
    } catch (const GenICam::GenericException& failure) {
        showFailure(failure.GetDescription());
    } catch (const FailureText& failure) {
        showFailure(failure.what());
    }
    return false;
}

std::string CameraStream::emptyFrameText(std::uint32_t width, std::uint32_t height, std::uint32_t code) {
    char text[192];
    std::snprintf(text, sizeof text,
                  "The device reports frames of %u x %u pixels with %u bits per pixel (pixel format "
                  "0x%08X), which hold no data: no video stream can be set up.",
                  width, height, bitsPerPixel(code), code);
    return text;
}

void CameraStream::readControlPrivilege() {
    namespace bootstrap = wire::bootstrap;
    // The producer knows whether it holds control; asking it writes nothing to a device that another
    // application runs.
    if (const auto access = client::infoText(producer_, device_, client::DeviceInfo::AccessStatus);
        access.ok()) {
        monitorOnly_ = access.value != "control";
        return;
    }
    const auto privilege = client::readRegister32(producer_, device_, bootstrap::kControlChannelPrivilege);
    if (!privilege.ok())
        monitorOnly_ = true;
    else if (privilege.value == bootstrap::kPrivilegeExclusive)
        monitorOnly_ = false;
    else if (privilege.value == bootstrap::kPrivilegeControl)
        // Writing control access again tells whether it is still ours to hold.
        monitorOnly_ = client::writeRegister32(producer_, device_, bootstrap::kControlChannelPrivilege,
                                               bootstrap::kPrivilegeControl) != kGcSuccess;
    else
        monitorOnly_ = true;
}

void CameraStream::readFrameLimit() {
    std::uint64_t limit = kNoFrameLimit;
    const GenApi::CNodeMapRef& deviceMap = nodeMaps_.deviceMap();
    if (GenApi::CEnumerationPtr mode = deviceMap._GetNode("AcquisitionMode")) {
        const std::string text = currentEntryText(*mode);
        if (text == "SingleFrame") {
            limit = 1;
        } else if (text == "MultiFrame") {
            if (GenApi::CIntegerPtr frames = deviceMap._GetNode("AcquisitionFrameCount"))
                limit = static_cast<std::uint64_t>(frames->GetValue());
        }
    }
    frameLimit_ = limit;
}

bool CameraStream::createDataStream() {
    GcHandle stream = 0;
    GcError result = producer_.DevCreateDataStream(device_, streamIndex_, stream);
    if (result == client::kGcInvalidParameter) {
        showApplicationBox(kMtuText, BoxIcon::Error);
        return false;
    }
    if (result != kGcSuccess)
        result = producer_.DevCreateDataStream(device_, streamIndex_, stream);
    // A monitor receives only what the controlling application sends to a multicast group; the producer
    // refuses a stream that is unicast to that application, or that has no destination at all.
    unwatchable_ = monitorOnly_ && result == client::kGcAccessDenied;
    if (unwatchable_) {
        showApplicationBox(kUnwatchableText, BoxIcon::Error);
        return false;
    }
    requireSuccess(result, "Failed to create video stream");
    stream_ = stream;
    return true;
}

void CameraStream::announceFrameBuffers() {
    const std::uint32_t payload = payloadSize_;
    const std::uint64_t count = std::uint64_t{bufferBudgetMb_} * kBudgetUnit / payload;
    for (std::uint64_t announced = 0; announced < count; ++announced) {
        std::unique_ptr<std::uint8_t[]> memory;
        try {
            memory = std::make_unique_for_overwrite<std::uint8_t[]>(payload);
            // Room for the handle first: once announced, the memory must not be freed by a failing append.
            frameBuffers_.reserve(frameBuffers_.size() + 1);
        } catch (const std::bad_alloc&) {
            throw FailureText("Out of memory");
        }
        GcHandle buffer = 0;
        requireSuccess(producer_.DSAnnounceBuffer(stream_, memory.get(), payload, nullptr, buffer),
                       "Failed to announce buffer");
        frameBuffers_.push_back({buffer, std::move(memory)});
    }
}

void CameraStream::checkHeartbeat() {
    GenApi::CEnumerationPtr grabber = nodeMaps_.grabberMap()._GetNode("HeartBeatMgmt");
    GenApi::CEnumerationPtr device = nodeMaps_.deviceMap()._GetNode("HeartbeatMode");
    if (!grabber || !device)
        return;
    const bool grabberEnabled = currentEntryText(*grabber) == "Enabled";
    const bool deviceEnabled = currentEntryText(*device) == "Enabled";
    if (!grabberEnabled && deviceEnabled) {
        // Asked at every setup: a device that expects heartbeats drops a grabber that sends none.
        CWaitDlg::hideCurrent();
        if (boxes_.show(parent_, QString::fromUtf8(kHeartbeatQuestion), QString::fromLatin1(kApplicationName),
                        BoxIcon::Error, BoxButtons::YesNo) == BoxAnswer::Yes)
            grabber->FromString("Enabled", true);
        return;
    }
    if (heartbeatWarned_)
        return;
    if (!grabberEnabled)
        showApplicationBox("Grabber heartbeat is disabled", BoxIcon::Warning);
    if (!deviceEnabled)
        showApplicationBox("Device heartbeat is disabled", BoxIcon::Warning);
    heartbeatWarned_ = true;
}

void CameraStream::UpdateImageFormat(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat) {
    std::fprintf(stderr, "VardaSoftware: Current image size: %u(%u) X %u(%u)\n", width, imageWidth_.load(),
                 height, imageHeight_.load());
    imageWidth_ = width;
    imageHeight_ = height;
    GenApi::CEnumerationPtr format = RequireFeature(nodeMaps_.deviceMap(), "PixelFormat");
    std::string name = currentEntryText(*format);
    {
        const wire::MutexLock lock(nameMutex_);
        pixelFormatName_ = std::move(name);
    }
    host_.imageFormatChanged(width, height, pixelFormat, displayBytesPerPixel(pixelFormat));
}

void CameraStream::forgetShownFrame() {
    const wire::RecursiveMutexLock lock(frameLock_);
    lastShownFrame_ = nullptr;
    lastRawFrame_ = nullptr;
    keptBuffer_ = 0;
}

// ---- Stream release (GUI thread) ------------------------------------------------------------------

bool CameraStream::ReleaseStream() {
    const WaitCursor cursor(true);
    const std::optional<std::string> failure = releaseStream();
    if (!failure)
        return true;
    showFailure(*failure);
    return false;
}

std::optional<std::string> CameraStream::releaseStream() {
    joinThread();
    forgetShownFrame();
    working_.release();
    for (auto buffer = frameBuffers_.begin(); buffer != frameBuffers_.end(); ++buffer) {
        void* memory = nullptr;
        void* privateData = nullptr;
        const GcError result = producer_.DSRevokeBuffer(stream_, buffer->handle, memory, privateData);
        if (result != kGcSuccess) {
            // The revoked ones are freed; this one and the rest stay lent to the stream.
            frameBuffers_.erase(frameBuffers_.begin(), buffer);
            return producerFailureText("Failed to revoke buffer", result);
        }
    }
    frameBuffers_.clear();
    // A setup that stopped before creating the stream leaves nothing to close.
    if (stream_ == 0)
        return std::nullopt;
    const GcError result = producer_.DSClose(stream_);
    stream_ = 0;
    if (result != kGcSuccess)
        return producerFailureText("Failed to close stream", result);
    return std::nullopt;
}

// ---- Playing and stopping (GUI thread) ------------------------------------------------------------

bool CameraStream::StartPlaying() {
    if (thread_.joinable()) {
        if (thread_.running()) {
            // A thread that outlived StopThread still holds the stream; playing again must wait for it.
            if (thread_.givenUp())
                showFailure(kThreadStillEndingText);
            return false;
        }
        // It ended by itself (frame limit or failure); its Stop command may still be on the way.
        thread_.join();
    }
    if (stream_ == 0) {
        CWaitDlg::hideCurrent();
        boxes_.show(parent_, QString::fromUtf8(unwatchable_ ? kUnwatchableText : kMtuText),
                    QStringLiteral("Can not start playing"), BoxIcon::Error, BoxButtons::Ok);
        return false;
    }
    // Every buffer goes into the queue, the last shown frame's too: that frame is no longer kept.
    forgetShownFrame();
    for (const FrameBuffer& buffer : frameBuffers_) {
        const GcError result = producer_.DSQueueBuffer(stream_, buffer.handle);
        if (result != kGcSuccess) {
            // Take back the buffers queued before it, so that the next Play can queue them again.
            (void)producer_.DSStopAcquisition(stream_, 0);
            showFailure(producerFailureText("Failed to queue buffer", result));
            return false;
        }
    }
    frameTimes_.clear();
    frameRate_ = 0;
    if (!keepFrameCount_)
        frameCount_ = 0;
    keepFrameCount_ = false;
    try {
        thread_.start(
            [this](const std::stop_token& stop, const net::EventFd& wake) { AcquisitionLoop(stop, wake); });
    } catch (const std::system_error& failure) {
        // Take the buffers back out of the queue, so that the next Play can queue them again.
        (void)producer_.DSStopAcquisition(stream_, 0);
        showFailure(std::string("Failed to create the acquisition thread: ") + failure.what());
        return false;
    }
    return true;
}

bool CameraStream::StopThread() {
    // A thread given up on here is joined by SetupStream, ReleaseStream and the destructor before they
    // touch the stream.
    return thread_.stop(kStopWait);
}

void CameraStream::setRecorder(recorder::Recorder* recorder) {
    const wire::RecursiveMutexLock frame(frameLock_);
    recorder_ = recorder;
}

void CameraStream::joinThread() {
    thread_.join();
}

// ---- Statistics list (GUI thread, once) -----------------------------------------------------------

void CameraStream::BuildStatisticsList() {
    try {
        GenApi::CEnumerationPtr ids = RequireFeature(nodeMaps_.grabberMap(), "StatsIds");
        GenApi::NodeList_t entries;
        ids->GetEntries(entries);
        for (GenApi::INode* node : entries) {
            GenApi::CEnumEntryPtr entry = node;
            statistics_.emplace_back(entry->GetSymbolic().c_str(),
                                     static_cast<std::int32_t>(entry->GetValue()));
        }
        statistics_.emplace_back("LostBuffersQueueFull", kLostBuffersQueueFullId);
    } catch (const GenICam::GenericException& failure) {
        showFailure(failure.GetDescription());
    }
}

} // namespace varda
