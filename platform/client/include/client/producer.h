// The seam over the producer calls a client makes, so that tests can stand in for the producer.
#pragma once

#include <cstdint>

namespace client {

// Opaque 32-bit handles of the producer (system, interface, device, stream, buffer, event).
using GcHandle = std::uint32_t;
// Result of a producer call: 0 for success, a negative GC_ERR code otherwise.
using GcError = std::int32_t;

inline constexpr GcError kGcSuccess = 0;

// Info ids of DSGetBufferInfo the application reads: the base address takes sizeof(void*) bytes, the
// others 8.
enum class BufferInfo : std::int32_t {
    Base = 0,
    FrameId = 3,   // the block id
    Timestamp = 4, // device ticks
    SizeFilled = 7,
    Width = 9,
    Height = 10,
};

// Info ids of DevGetInfo the application reads.
enum class DeviceInfo : std::int32_t {
    Version = 0,
    Vendor = 1,
    Model = 2,
    Id = 3,
    IpAddress = 5,
    MacAddress = 7,
    AccessStatus = 8, // "control" while the producer holds control access, else "read"
};

// The producer calls of the application, one to one with the C calls of the producer library. Sizes are
// in/out byte counts: in, the buffer's capacity; out, what the call wrote (text sizes include the zero).
// Implementations must be callable from any thread, on different handles at once, as the library is.
class Producer {
public:
    virtual ~Producer() = default;

    virtual GcError TLOpen(GcHandle& producer) = 0;
    virtual GcError TLClose(GcHandle producer) = 0;
    virtual GcError TLGetNumInterfaces(GcHandle producer, std::uint32_t& count) = 0;
    virtual GcError TLGetInterfaceName(GcHandle producer, std::uint32_t index, char* name,
                                       std::uint32_t& size) = 0;
    virtual GcError TLOpenInterface(GcHandle producer, const char* name, GcHandle& interfaceHandle) = 0;
    virtual GcError TLCloseInterface(GcHandle interfaceHandle) = 0;
    virtual GcError TLGetNumDevices(GcHandle interfaceHandle, std::uint32_t& count) = 0;
    virtual GcError TLGetDeviceName(GcHandle interfaceHandle, std::uint32_t index, char* name,
                                    std::uint32_t& size) = 0;
    // What the interface's last discovery told of device index (every id but AccessStatus), without
    // opening the device or sending anything.
    virtual GcError TLGetDeviceInfo(GcHandle interfaceHandle, std::uint32_t index, DeviceInfo id,
                                    char* buffer, std::uint32_t& size) = 0;
    virtual GcError TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t access,
                                 GcHandle& device) = 0;
    virtual GcError DevClose(GcHandle device) = 0;
    virtual GcError DevGetInfo(GcHandle device, DeviceInfo id, char* buffer, std::uint32_t& size) = 0;
    // The producer's vendor text.
    virtual GcError GCInfo(char* buffer, std::uint32_t& size) = 0;
    // Description URL of a device or of the producer itself; index 1 is the one the application uses.
    virtual GcError GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t index) = 0;
    virtual GcError GCReadData(GcHandle handle, std::uint64_t address, void* buffer, std::uint32_t& size) = 0;
    virtual GcError GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                                std::uint32_t& size) = 0;

    // Data streams. The memory of an announced buffer stays the caller's; DSRevokeBuffer hands back its
    // address and private value. Info values go to value, size bytes of room (in/out).
    virtual GcError DevCreateDataStream(GcHandle device, std::uint32_t streamIndex, GcHandle& stream) = 0;
    virtual GcError DSAnnounceBuffer(GcHandle stream, void* memory, std::uint32_t size, void* privateData,
                                     GcHandle& buffer) = 0;
    virtual GcError DSQueueBuffer(GcHandle stream, GcHandle buffer) = 0;
    virtual GcError DSRevokeBuffer(GcHandle stream, GcHandle buffer, void*& memory, void*& privateData) = 0;
    virtual GcError DSStartAcquisition(GcHandle stream, std::uint32_t flags, std::uint64_t count) = 0;
    virtual GcError DSStopAcquisition(GcHandle stream, std::uint32_t flags) = 0;
    virtual GcError DSGetBufferInfo(GcHandle stream, GcHandle buffer, std::int32_t id, void* value,
                                    std::uint32_t& size) = 0;
    virtual GcError DSGetStreamInfo(GcHandle stream, std::int32_t id, void* value, std::uint32_t& size) = 0;
    virtual GcError DSClose(GcHandle stream) = 0;

    // Events: the producer keeps the caller's eventfd readable while filled buffers are pending;
    // GCGetEventData takes the oldest one's handle (4 bytes) without waiting.
    virtual GcError GCRegisterEvent(GcHandle stream, std::int32_t kind, int eventFd, GcHandle& event) = 0;
    virtual GcError GCGetEventData(GcHandle event, void* buffer, std::uint32_t& size) = 0;
    virtual GcError GCUnregisterEvent(GcHandle event, std::int32_t kind) = 0;

protected:
    Producer() = default;
    Producer(const Producer&) = default;
    Producer& operator=(const Producer&) = default;
};

} // namespace client
