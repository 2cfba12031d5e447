// FakeProducer: a scripted producer for tests: interfaces, devices, register spaces and failures on demand.
#pragma once

#include "device/producer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varda::testing {

// A register space: blocks of bytes at addresses; a read or write must lie inside one block.
struct FakeRegisterSpace {
    std::map<std::uint64_t, std::vector<std::uint8_t>> blocks;

    void setBytes(std::uint64_t address, const std::vector<std::uint8_t>& bytes);
    void setText(std::uint64_t address, const std::string& text, std::size_t blockSize = 0);
    void setRegister(std::uint64_t address, std::uint32_t value); // stored big-endian
};

struct FakeDevice {
    explicit FakeDevice(std::string deviceName = {}) : name(std::move(deviceName)) {}

    std::string name;
    std::string vendor = "Camsim";
    std::string model = "Test Camera";
    std::string version = "1.0";
    std::string id = "ID";
    std::string ip = "169.254.0.1";
    std::string mac = "0011223344AA";
    std::string url;
    FakeRegisterSpace registers;
    bool refuseControl = false; // a write of 2 to 0x0A00 is refused (another application holds control)
    bool failInfo = false;      // DevGetInfo fails for every id
};

struct FakeInterface {
    std::string name;
    std::vector<FakeDevice> devices;
};

// Every call is recorded by name, with the size asked for in data calls. A call named in failures
// fails with its code (after `skip` successful calls). Thread-safe.
class FakeProducer final : public Producer {
public:
    FakeProducer();

    std::vector<FakeInterface> interfaces;
    std::string vendor = "Corvan test";
    std::string url;             // the producer's own description URL
    FakeRegisterSpace registers; // the producer's register space

    struct DataCall {
        std::string call;
        GcHandle handle;
        std::uint64_t address;
        std::uint32_t size;
    };

    // Called at the start of every call with its name, on the caller's thread; may call back in.
    std::function<void(const std::string& call)> onCall;

    // The next calls named `call` fail with code, after `skip` of them succeeded; `times` of them (-1: all).
    void failCall(const std::string& call, GcError code, int skip = 0, int times = -1);
    int callCount(const std::string& call) const;
    std::vector<DataCall> dataCalls() const;
    // Handles still open (interfaces and devices), to check that everything opened is closed.
    std::size_t openInterfaces() const;
    std::size_t openDevices() const;
    bool producerOpen() const;
    // The device handle of the n-th TLOpenDevice that succeeded.
    GcHandle deviceHandle(std::size_t n) const;
    static constexpr GcHandle kProducerHandle = 1;

    GcError TLOpen(GcHandle& producer) override;
    GcError TLClose(GcHandle producer) override;
    GcError TLGetNumInterfaces(GcHandle producer, std::uint32_t& count) override;
    GcError TLGetInterfaceName(GcHandle producer, std::uint32_t index, char* name,
                               std::uint32_t& size) override;
    GcError TLOpenInterface(GcHandle producer, const char* name, GcHandle& interfaceHandle) override;
    GcError TLCloseInterface(GcHandle interfaceHandle) override;
    GcError TLGetNumDevices(GcHandle interfaceHandle, std::uint32_t& count) override;
    GcError TLGetDeviceName(GcHandle interfaceHandle, std::uint32_t index, char* name,
                            std::uint32_t& size) override;
    GcError TLGetDeviceInfo(GcHandle interfaceHandle, std::uint32_t index, DeviceInfo id, char* buffer,
                            std::uint32_t& size) override;
    GcError TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t access,
                         GcHandle& device) override;
    GcError DevClose(GcHandle device) override;
    GcError DevGetInfo(GcHandle device, DeviceInfo id, char* buffer, std::uint32_t& size) override;
    GcError GCInfo(char* buffer, std::uint32_t& size) override;
    GcError GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t index) override;
    GcError GCReadData(GcHandle handle, std::uint64_t address, void* buffer, std::uint32_t& size) override;
    GcError GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                        std::uint32_t& size) override;

    // ---- Data streams: one per device; frames are delivered by the test ---------------------------
    // Values DSGetStreamInfo gives by id; an id without a value fails with GC_ERR_INVALID_ID.
    std::map<std::int32_t, std::uint64_t> streamInfo;
    // Fills the oldest queued buffer of the open stream with bytes (cut to the buffer's size) and a
    // frame of width x height, makes it pending and the event readable. False when no buffer is queued
    // or no acquisition runs.
    bool deliverFrame(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bytes);
    std::size_t announcedBuffers() const;
    std::size_t queuedBuffers() const;
    bool streamOpen() const;
    bool acquiring() const;
    bool eventRegistered() const;

    GcError DevCreateDataStream(GcHandle device, std::uint32_t streamIndex, GcHandle& stream) override;
    GcError DSAnnounceBuffer(GcHandle stream, void* memory, std::uint32_t size, void* privateData,
                             GcHandle& buffer) override;
    GcError DSQueueBuffer(GcHandle stream, GcHandle buffer) override;
    GcError DSRevokeBuffer(GcHandle stream, GcHandle buffer, void*& memory, void*& privateData) override;
    GcError DSStartAcquisition(GcHandle stream, std::uint32_t flags, std::uint64_t count) override;
    GcError DSStopAcquisition(GcHandle stream, std::uint32_t flags) override;
    GcError DSGetBufferInfo(GcHandle stream, GcHandle buffer, std::int32_t id, void* value,
                            std::uint32_t& size) override;
    GcError DSGetStreamInfo(GcHandle stream, std::int32_t id, void* value, std::uint32_t& size) override;
    GcError DSClose(GcHandle stream) override;
    GcError GCRegisterEvent(GcHandle stream, std::int32_t kind, int eventFd, GcHandle& event) override;
    GcError GCGetEventData(GcHandle event, void* buffer, std::uint32_t& size) override;
    GcError GCUnregisterEvent(GcHandle event, std::int32_t kind) override;

private:
    struct Failure {
        GcError code;
        int skip;
        int times;
    };
    struct DeviceRef {
        std::size_t interfaceIndex;
        std::size_t deviceIndex;
    };

    // Counts the call; the code it is to fail with, if any. Called with mutex_ held.
    std::optional<GcError> injectedFailure(const std::string& call);
    FakeDevice* device(GcHandle handle);
    FakeRegisterSpace* space(GcHandle handle);
    static GcError copyText(const std::string& text, char* buffer, std::uint32_t& size);
    // A device's info text by id, as DevGetInfo and TLGetDeviceInfo give it.
    static GcError infoText(const FakeDevice& device, DeviceInfo id, char* buffer, std::uint32_t& size);

    mutable std::recursive_mutex mutex_; // guards everything below and the public data during calls
    std::map<std::string, Failure> failures_;
    std::map<std::string, int> counts_;
    std::vector<DataCall> dataCalls_;
    bool open_ = false;
    GcHandle nextHandle_ = 100;
    std::map<GcHandle, std::size_t> openInterfaces_;
    std::map<GcHandle, DeviceRef> openDevices_;
    std::vector<GcHandle> openedDevices_;

    struct FakeBuffer {
        void* memory;
        std::uint32_t size;
        void* privateData;
        std::uint64_t width = 0;
        std::uint64_t height = 0;
    };
    // The open data stream: its buffers, the queue to be filled, the filled ones not yet taken.
    struct FakeStream {
        GcHandle handle = 0;
        std::map<GcHandle, FakeBuffer> buffers;
        std::vector<GcHandle> queued;
        std::vector<GcHandle> pending;
        bool acquiring = false;
        GcHandle event = 0;
        int eventFd = -1;
    };
    FakeStream* openStream(GcHandle handle);
    void updateEventFd(); // readable exactly while buffers are pending
    std::optional<FakeStream> stream_;
};

} // namespace varda::testing
