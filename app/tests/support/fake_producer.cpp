// FakeProducer: a scripted producer for tests: interfaces, devices, register spaces and failures on demand.
#include "support/fake_producer.h"

#include "device/device_event.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace varda::testing {

namespace {

constexpr GcError kInvalidHandle = -2;
constexpr GcError kInvalidId = -3;
constexpr GcError kAccessDenied = -4;
constexpr GcError kInvalidBufferSize = -1;
constexpr GcError kInvalidAddress = -10;
constexpr GcError kNoData = -5;
constexpr GcError kInvalidParameter = -7;
constexpr std::uint64_t kPrivilegeRegister = 0x0A00;

} // namespace

void FakeRegisterSpace::setBytes(std::uint64_t address, const std::vector<std::uint8_t>& bytes) {
    blocks[address] = bytes;
}

void FakeRegisterSpace::setText(std::uint64_t address, const std::string& text, std::size_t blockSize) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(std::max(blockSize, bytes.size()), 0);
    blocks[address] = std::move(bytes);
}

void FakeRegisterSpace::setRegister(std::uint64_t address, std::uint32_t value) {
    blocks[address] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

FakeProducer::FakeProducer() = default;

void FakeProducer::failCall(const std::string& call, GcError code, int skip, int times) {
    const std::lock_guard lock(mutex_);
    failures_[call] = {code, skip, times};
}

int FakeProducer::callCount(const std::string& call) const {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(call);
    return found != counts_.end() ? found->second : 0;
}

std::vector<FakeProducer::DataCall> FakeProducer::dataCalls() const {
    const std::lock_guard lock(mutex_);
    return dataCalls_;
}

std::size_t FakeProducer::openInterfaces() const {
    const std::lock_guard lock(mutex_);
    return openInterfaces_.size();
}

std::size_t FakeProducer::openDevices() const {
    const std::lock_guard lock(mutex_);
    return openDevices_.size();
}

bool FakeProducer::producerOpen() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

GcHandle FakeProducer::deviceHandle(std::size_t n) const {
    const std::lock_guard lock(mutex_);
    return n < openedDevices_.size() ? openedDevices_[n] : 0;
}

std::optional<GcError> FakeProducer::injectedFailure(const std::string& call) {
    ++counts_[call];
    if (onCall)
        onCall(call);
    const auto found = failures_.find(call);
    if (found == failures_.end())
        return std::nullopt;
    if (found->second.skip > 0) {
        --found->second.skip;
        return std::nullopt;
    }
    const GcError code = found->second.code;
    if (found->second.times > 0 && --found->second.times == 0)
        failures_.erase(found);
    return code;
}

FakeDevice* FakeProducer::device(GcHandle handle) {
    const auto found = openDevices_.find(handle);
    if (found == openDevices_.end())
        return nullptr;
    return &interfaces.at(found->second.interfaceIndex).devices.at(found->second.deviceIndex);
}

FakeRegisterSpace* FakeProducer::space(GcHandle handle) {
    if (handle == kProducerHandle && open_)
        return &registers;
    FakeDevice* found = device(handle);
    return found != nullptr ? &found->registers : nullptr;
}

GcError FakeProducer::copyText(const std::string& text, char* buffer, std::uint32_t& size) {
    if (text.size() + 1 > size) {
        size = static_cast<std::uint32_t>(text.size() + 1);
        return kInvalidBufferSize;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    size = static_cast<std::uint32_t>(text.size() + 1);
    return kGcSuccess;
}

GcError FakeProducer::TLOpen(GcHandle& producer) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLOpen"))
        return *failure;
    open_ = true;
    producer = kProducerHandle;
    return kGcSuccess;
}

GcError FakeProducer::TLClose(GcHandle producer) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLClose"))
        return *failure;
    if (producer != kProducerHandle || !open_)
        return kInvalidHandle;
    open_ = false;
    openInterfaces_.clear();
    openDevices_.clear();
    return kGcSuccess;
}

GcError FakeProducer::TLGetNumInterfaces(GcHandle producer, std::uint32_t& count) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLGetNumInterfaces"))
        return *failure;
    if (producer != kProducerHandle || !open_)
        return kInvalidHandle;
    count = static_cast<std::uint32_t>(interfaces.size());
    return kGcSuccess;
}

GcError FakeProducer::TLGetInterfaceName(GcHandle producer, std::uint32_t index, char* name,
                                         std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLGetInterfaceName"))
        return *failure;
    if (producer != kProducerHandle || !open_)
        return kInvalidHandle;
    if (index >= interfaces.size())
        return kInvalidId;
    return copyText(interfaces[index].name, name, size);
}

GcError FakeProducer::TLOpenInterface(GcHandle producer, const char* name, GcHandle& interfaceHandle) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLOpenInterface"))
        return *failure;
    if (producer != kProducerHandle || !open_)
        return kInvalidHandle;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        if (interfaces[i].name == name) {
            interfaceHandle = nextHandle_++;
            openInterfaces_[interfaceHandle] = i;
            return kGcSuccess;
        }
    }
    return kInvalidId;
}

GcError FakeProducer::TLCloseInterface(GcHandle interfaceHandle) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLCloseInterface"))
        return *failure;
    return openInterfaces_.erase(interfaceHandle) == 1 ? kGcSuccess : kInvalidHandle;
}

GcError FakeProducer::TLGetNumDevices(GcHandle interfaceHandle, std::uint32_t& count) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLGetNumDevices"))
        return *failure;
    const auto found = openInterfaces_.find(interfaceHandle);
    if (found == openInterfaces_.end())
        return kInvalidHandle;
    count = static_cast<std::uint32_t>(interfaces[found->second].devices.size());
    return kGcSuccess;
}

GcError FakeProducer::TLGetDeviceName(GcHandle interfaceHandle, std::uint32_t index, char* name,
                                      std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLGetDeviceName"))
        return *failure;
    const auto found = openInterfaces_.find(interfaceHandle);
    if (found == openInterfaces_.end())
        return kInvalidHandle;
    const auto& devices = interfaces[found->second].devices;
    if (index >= devices.size())
        return kInvalidId;
    return copyText(devices[index].name, name, size);
}

GcError FakeProducer::TLGetDeviceInfo(GcHandle interfaceHandle, std::uint32_t index, DeviceInfo id,
                                      char* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLGetDeviceInfo"))
        return *failure;
    const auto found = openInterfaces_.find(interfaceHandle);
    if (found == openInterfaces_.end())
        return kInvalidHandle;
    const auto& devices = interfaces[found->second].devices;
    if (index >= devices.size() || id == DeviceInfo::AccessStatus)
        return kInvalidId;
    return infoText(devices[index], id, buffer, size);
}

GcError FakeProducer::TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t /*access*/,
                                   GcHandle& deviceHandle) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("TLOpenDevice"))
        return *failure;
    const auto found = openInterfaces_.find(interfaceHandle);
    if (found == openInterfaces_.end())
        return kInvalidHandle;
    const auto& devices = interfaces[found->second].devices;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name == name) {
            deviceHandle = nextHandle_++;
            openDevices_[deviceHandle] = {found->second, i};
            openedDevices_.push_back(deviceHandle);
            return kGcSuccess;
        }
    }
    return kInvalidId;
}

GcError FakeProducer::DevClose(GcHandle deviceHandle) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DevClose"))
        return *failure;
    return openDevices_.erase(deviceHandle) == 1 ? kGcSuccess : kInvalidHandle;
}

GcError FakeProducer::DevGetInfo(GcHandle deviceHandle, DeviceInfo id, char* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DevGetInfo"))
        return *failure;
    const FakeDevice* found = device(deviceHandle);
    if (found == nullptr)
        return kInvalidHandle;
    return infoText(*found, id, buffer, size);
}

GcError FakeProducer::infoText(const FakeDevice& device, DeviceInfo id, char* buffer, std::uint32_t& size) {
    if (device.failInfo)
        return -6;
    switch (id) {
    case DeviceInfo::Version:
        return copyText(device.version, buffer, size);
    case DeviceInfo::Vendor:
        return copyText(device.vendor, buffer, size);
    case DeviceInfo::Model:
        return copyText(device.model, buffer, size);
    case DeviceInfo::Id:
        return copyText(device.id, buffer, size);
    case DeviceInfo::IpAddress:
        return copyText(device.ip, buffer, size);
    case DeviceInfo::MacAddress:
        return copyText(device.mac, buffer, size);
    case DeviceInfo::AccessStatus:
        break; // a producer that does not say: the window probes the privilege register
    }
    return kInvalidId;
}

GcError FakeProducer::GCInfo(char* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("GCInfo"))
        return *failure;
    return copyText(vendor, buffer, size);
}

GcError FakeProducer::GCGetURL(GcHandle handle, char* buffer, std::uint32_t& size, std::uint32_t /*index*/) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("GCGetURL"))
        return *failure;
    if (handle == kProducerHandle && open_)
        return copyText(url, buffer, size);
    const FakeDevice* found = device(handle);
    if (found == nullptr)
        return kInvalidHandle;
    return copyText(found->url, buffer, size);
}

GcError FakeProducer::GCReadData(GcHandle handle, std::uint64_t address, void* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("GCReadData"))
        return *failure;
    dataCalls_.push_back({"GCReadData", handle, address, size});
    FakeRegisterSpace* target = space(handle);
    if (target == nullptr)
        return kInvalidHandle;
    for (const auto& [base, bytes] : target->blocks) {
        if (address >= base && address - base + size <= bytes.size()) {
            std::memcpy(buffer, bytes.data() + (address - base), size);
            return kGcSuccess;
        }
    }
    size = 0;
    return kInvalidAddress;
}

GcError FakeProducer::GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                                  std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("GCWriteData"))
        return *failure;
    dataCalls_.push_back({"GCWriteData", handle, address, size});
    if (FakeDevice* found = device(handle);
        found != nullptr && address == kPrivilegeRegister && found->refuseControl)
        return kAccessDenied;
    FakeRegisterSpace* target = space(handle);
    if (target == nullptr)
        return kInvalidHandle;
    for (auto& [base, bytes] : target->blocks) {
        if (address >= base && address - base + size <= bytes.size()) {
            std::memcpy(bytes.data() + (address - base), buffer, size);
            return kGcSuccess;
        }
    }
    size = 0;
    return kInvalidAddress;
}

// ---- Data streams ------------------------------------------------------------------------------------

FakeProducer::FakeStream* FakeProducer::openStream(GcHandle handle) {
    return stream_ && stream_->handle == handle ? &*stream_ : nullptr;
}

void FakeProducer::updateEventFd() {
    if (!stream_ || stream_->eventFd < 0)
        return;
    std::uint64_t value = 0;
    while (::read(stream_->eventFd, &value, sizeof value) > 0) {
    }
    if (!stream_->pending.empty()) {
        value = 1;
        (void)!::write(stream_->eventFd, &value, sizeof value);
    }
}

bool FakeProducer::deliverFrame(std::uint32_t width, std::uint32_t height,
                                const std::vector<std::uint8_t>& bytes) {
    const std::lock_guard lock(mutex_);
    if (!stream_ || !stream_->acquiring || stream_->queued.empty())
        return false;
    const GcHandle handle = stream_->queued.front();
    stream_->queued.erase(stream_->queued.begin());
    FakeBuffer& buffer = stream_->buffers.at(handle);
    std::memcpy(buffer.memory, bytes.data(), std::min<std::size_t>(bytes.size(), buffer.size));
    buffer.width = width;
    buffer.height = height;
    stream_->pending.push_back(handle);
    updateEventFd();
    return true;
}

std::size_t FakeProducer::announcedBuffers() const {
    const std::lock_guard lock(mutex_);
    return stream_ ? stream_->buffers.size() : 0;
}

std::size_t FakeProducer::queuedBuffers() const {
    const std::lock_guard lock(mutex_);
    return stream_ ? stream_->queued.size() : 0;
}

bool FakeProducer::streamOpen() const {
    const std::lock_guard lock(mutex_);
    return stream_.has_value();
}

bool FakeProducer::acquiring() const {
    const std::lock_guard lock(mutex_);
    return stream_ && stream_->acquiring;
}

bool FakeProducer::eventRegistered() const {
    const std::lock_guard lock(mutex_);
    return stream_ && stream_->event != 0;
}

GcError FakeProducer::DevCreateDataStream(GcHandle deviceHandle, std::uint32_t /*streamIndex*/,
                                          GcHandle& stream) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DevCreateDataStream"))
        return *failure;
    if (device(deviceHandle) == nullptr)
        return kInvalidHandle;
    if (stream_)
        return kAccessDenied;
    stream_ = FakeStream{}; // not emplace(): clang 14 judges the nested type not default-constructible
    stream_->handle = nextHandle_++;
    stream = stream_->handle;
    return kGcSuccess;
}

GcError FakeProducer::DSAnnounceBuffer(GcHandle stream, void* memory, std::uint32_t size, void* privateData,
                                       GcHandle& buffer) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSAnnounceBuffer"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr)
        return kInvalidHandle;
    if (memory == nullptr || size == 0)
        return kInvalidParameter;
    buffer = nextHandle_++;
    found->buffers.emplace(buffer, FakeBuffer{memory, size, privateData});
    return kGcSuccess;
}

GcError FakeProducer::DSQueueBuffer(GcHandle stream, GcHandle buffer) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSQueueBuffer"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr || found->buffers.count(buffer) == 0)
        return kInvalidHandle;
    const auto listed = [buffer](const std::vector<GcHandle>& list) {
        return std::find(list.begin(), list.end(), buffer) != list.end();
    };
    if (listed(found->queued) || listed(found->pending))
        return kInvalidParameter;
    found->queued.push_back(buffer);
    return kGcSuccess;
}

GcError FakeProducer::DSRevokeBuffer(GcHandle stream, GcHandle buffer, void*& memory, void*& privateData) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSRevokeBuffer"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr)
        return kInvalidHandle;
    const auto entry = found->buffers.find(buffer);
    if (entry == found->buffers.end())
        return kInvalidHandle;
    memory = entry->second.memory;
    privateData = entry->second.privateData;
    found->buffers.erase(entry);
    std::erase(found->queued, buffer);
    std::erase(found->pending, buffer);
    return kGcSuccess;
}

GcError FakeProducer::DSStartAcquisition(GcHandle stream, std::uint32_t /*flags*/, std::uint64_t /*count*/) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSStartAcquisition"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr)
        return kInvalidHandle;
    if (found->acquiring)
        return kAccessDenied;
    found->acquiring = true;
    return kGcSuccess;
}

GcError FakeProducer::DSStopAcquisition(GcHandle stream, std::uint32_t /*flags*/) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSStopAcquisition"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr)
        return kInvalidHandle;
    found->acquiring = false;
    found->queued.clear();
    found->pending.clear();
    updateEventFd();
    return kGcSuccess;
}

GcError FakeProducer::DSGetBufferInfo(GcHandle stream, GcHandle buffer, std::int32_t id, void* value,
                                      std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSGetBufferInfo"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr)
        return kInvalidHandle;
    const auto entry = found->buffers.find(buffer);
    if (entry == found->buffers.end())
        return kInvalidHandle;
    const auto give = [&size, value](const void* data, std::uint32_t bytes) {
        if (size < bytes) {
            size = bytes;
            return kInvalidBufferSize;
        }
        std::memcpy(value, data, bytes);
        size = bytes;
        return kGcSuccess;
    };
    switch (static_cast<BufferInfo>(id)) {
    case BufferInfo::Base:
        return give(&entry->second.memory, sizeof entry->second.memory);
    case BufferInfo::Width:
        return give(&entry->second.width, sizeof entry->second.width);
    case BufferInfo::Height:
        return give(&entry->second.height, sizeof entry->second.height);
    case BufferInfo::FrameId:
    case BufferInfo::Timestamp:
    case BufferInfo::SizeFilled:
        break; // the scripted stream has no recordings to feed
    }
    return kInvalidId;
}

GcError FakeProducer::DSGetStreamInfo(GcHandle stream, std::int32_t id, void* value, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSGetStreamInfo"))
        return *failure;
    if (openStream(stream) == nullptr)
        return kInvalidHandle;
    const auto found = streamInfo.find(id);
    if (found == streamInfo.end())
        return kInvalidId;
    if (size < sizeof found->second) {
        size = sizeof found->second;
        return kInvalidBufferSize;
    }
    std::memcpy(value, &found->second, sizeof found->second);
    size = sizeof found->second;
    return kGcSuccess;
}

GcError FakeProducer::DSClose(GcHandle stream) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("DSClose"))
        return *failure;
    if (openStream(stream) == nullptr)
        return kInvalidHandle;
    stream_.reset();
    return kGcSuccess;
}

GcError FakeProducer::GCRegisterEvent(GcHandle stream, std::int32_t kind, int eventFd, GcHandle& event) {
    if (kind == kDeviceModuleEvent)
        return kInvalidId; // the fake's devices have no events; calls on streams are what the tests count
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("GCRegisterEvent"))
        return *failure;
    FakeStream* found = openStream(stream);
    if (found == nullptr)
        return kInvalidHandle;
    if (kind != 0)
        return kInvalidId;
    if (eventFd < 0)
        return kInvalidParameter;
    if (found->event != 0)
        return kAccessDenied;
    found->event = nextHandle_++;
    found->eventFd = eventFd;
    event = found->event;
    updateEventFd();
    return kGcSuccess;
}

GcError FakeProducer::GCGetEventData(GcHandle event, void* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    const auto failure = injectedFailure("GCGetEventData");
    if (!stream_ || stream_->event != event || event == 0)
        return kInvalidHandle;
    if (size < sizeof(GcHandle)) {
        size = sizeof(GcHandle);
        return kInvalidBufferSize;
    }
    if (stream_->pending.empty() || (failure && *failure == kNoData))
        return kNoData;
    // An injected failure other than "no data" still hands the buffer over, as a frame with an error.
    const GcHandle taken = stream_->pending.front();
    stream_->pending.erase(stream_->pending.begin());
    std::memcpy(buffer, &taken, sizeof taken);
    size = sizeof taken;
    updateEventFd();
    return failure ? *failure : kGcSuccess;
}

GcError FakeProducer::GCUnregisterEvent(GcHandle event, std::int32_t /*kind*/) {
    const std::lock_guard lock(mutex_);
    if (const auto failure = injectedFailure("GCUnregisterEvent"))
        return *failure;
    if (!stream_ || stream_->event != event || event == 0)
        return kInvalidHandle;
    stream_->event = 0;
    stream_->eventFd = -1;
    return kGcSuccess;
}

} // namespace varda::testing
