// ScriptedProducer: a producer with one device and its own register space, URLs and failures on demand.
#pragma once

#include "client/producer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace client::testing {

// What one handle (the device or the producer) answers with.
struct ScriptedSide {
    std::string vendor = "Scripted";
    std::string url;
    // Blocks of bytes at addresses; a read or write must lie inside one block.
    std::map<std::uint64_t, std::vector<std::uint8_t>> blocks;

    void setBytes(std::uint64_t address, std::vector<std::uint8_t> bytes) {
        blocks[address] = std::move(bytes);
    }
};

// Only the description, info and data calls are scripted; the others fail with GC_ERR_ERROR. A call
// named in failures fails with its code. Thread-safe.
class ScriptedProducer final : public Producer {
public:
    static constexpr GcHandle kProducer = 1;
    static constexpr GcHandle kDevice = 2;

    ScriptedSide device;
    ScriptedSide producer;
    std::map<std::string, GcError> failures;
    // Texts fill the caller's buffer to its end with no terminating zero, as a careless producer might.
    bool unterminatedTexts = false;

    // Called at the start of every GCReadData, on the calling thread.
    std::function<void()> onRead;

    // The sizes GCReadData was asked for, in order.
    std::vector<std::uint32_t> readSizes() const;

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
    // The scripted failure of a call, or success. Called with mutex_ held.
    GcError failure(const std::string& call) const;
    ScriptedSide* side(GcHandle handle);
    GcError copyText(const std::string& text, char* buffer, std::uint32_t& size) const;
    // The bytes [address, address + size) inside one block, or null.
    std::uint8_t* bytesAt(GcHandle handle, std::uint64_t address, std::uint32_t size);

    mutable std::mutex mutex_; // guards the public data during calls and readSizes_
    std::vector<std::uint32_t> readSizes_;
};

} // namespace client::testing
