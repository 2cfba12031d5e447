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
    GcError TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t access,
                         GcHandle& device) override;
    GcError DevClose(GcHandle device) override;
    GcError DevGetInfo(GcHandle device, DeviceInfo id, char* buffer, std::uint32_t& size) override;
    GcError GCInfo(char* buffer, std::uint32_t& size) override;
    GcError GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t index) override;
    GcError GCReadData(GcHandle handle, std::uint64_t address, void* buffer, std::uint32_t& size) override;
    GcError GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                        std::uint32_t& size) override;
};

} // namespace client
