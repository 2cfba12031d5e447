// The producer calls of every client, made on the Corvan library.
#pragma once

#include "client/producer.h"

namespace client {

// Forwards each call to the library's C function of the same name. Thread-safe, as the library is.
class CorvanProducer final : public Producer {
public:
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
};

} // namespace client
