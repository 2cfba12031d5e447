// The producer calls of every client, made on the Corvan library.
#include "client/corvan_producer.h"

#include <corvan.h>

namespace client {

GcError CorvanProducer::TLOpen(GcHandle& producer) {
    return ::TLOpen(&producer);
}

GcError CorvanProducer::TLClose(GcHandle producer) {
    return ::TLClose(producer);
}

GcError CorvanProducer::TLGetNumInterfaces(GcHandle producer, std::uint32_t& count) {
    return ::TLGetNumInterfaces(producer, &count);
}

GcError CorvanProducer::TLGetInterfaceName(GcHandle producer, std::uint32_t index, char* name,
                                           std::uint32_t& size) {
    return ::TLGetInterfaceName(producer, index, name, &size);
}

GcError CorvanProducer::TLOpenInterface(GcHandle producer, const char* name, GcHandle& interfaceHandle) {
    return ::TLOpenInterface(producer, name, &interfaceHandle);
}

GcError CorvanProducer::TLCloseInterface(GcHandle interfaceHandle) {
    return ::TLCloseInterface(interfaceHandle);
}

GcError CorvanProducer::TLGetNumDevices(GcHandle interfaceHandle, std::uint32_t& count) {
    return ::TLGetNumDevices(interfaceHandle, &count);
}

GcError CorvanProducer::TLGetDeviceName(GcHandle interfaceHandle, std::uint32_t index, char* name,
                                        std::uint32_t& size) {
    return ::TLGetDeviceName(interfaceHandle, index, name, &size);
}

GcError CorvanProducer::TLGetDeviceInfo(GcHandle interfaceHandle, std::uint32_t index, DeviceInfo id,
                                        char* buffer, std::uint32_t& size) {
    return ::TLGetDeviceInfo(interfaceHandle, index, static_cast<std::int32_t>(id), nullptr, buffer, &size);
}

GcError CorvanProducer::TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t access,
                                     GcHandle& device) {
    return ::TLOpenDevice(interfaceHandle, name, access, &device);
}

GcError CorvanProducer::DevClose(GcHandle device) {
    return ::DevClose(device);
}

GcError CorvanProducer::DevGetInfo(GcHandle device, DeviceInfo id, char* buffer, std::uint32_t& size) {
    return ::DevGetInfo(device, static_cast<std::int32_t>(id), nullptr, buffer, &size);
}

GcError CorvanProducer::GCInfo(char* buffer, std::uint32_t& size) {
    return ::GCInfo(0, CORVAN_GC_INFO_VENDOR, nullptr, buffer, &size);
}

GcError CorvanProducer::GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t index) {
    return ::GCGetURL(handle, url, &size, index);
}

GcError CorvanProducer::GCReadData(GcHandle handle, std::uint64_t address, void* buffer,
                                   std::uint32_t& size) {
    return ::GCReadData(handle, address, buffer, &size);
}

GcError CorvanProducer::GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                                    std::uint32_t& size) {
    return ::GCWriteData(handle, address, buffer, &size);
}

GcError CorvanProducer::DevCreateDataStream(GcHandle device, std::uint32_t streamIndex, GcHandle& stream) {
    return ::DevCreateDataStream(device, streamIndex, &stream);
}

GcError CorvanProducer::DSAnnounceBuffer(GcHandle stream, void* memory, std::uint32_t size, void* privateData,
                                         GcHandle& buffer) {
    return ::DSAnnounceBuffer(stream, memory, size, privateData, &buffer);
}

GcError CorvanProducer::DSQueueBuffer(GcHandle stream, GcHandle buffer) {
    return ::DSQueueBuffer(stream, buffer);
}

GcError CorvanProducer::DSRevokeBuffer(GcHandle stream, GcHandle buffer, void*& memory, void*& privateData) {
    return ::DSRevokeBuffer(stream, buffer, &memory, &privateData);
}

GcError CorvanProducer::DSStartAcquisition(GcHandle stream, std::uint32_t flags, std::uint64_t count) {
    return ::DSStartAcquisition(stream, flags, count);
}

GcError CorvanProducer::DSStopAcquisition(GcHandle stream, std::uint32_t flags) {
    return ::DSStopAcquisition(stream, flags);
}

GcError CorvanProducer::DSGetBufferInfo(GcHandle stream, GcHandle buffer, std::int32_t id, void* value,
                                        std::uint32_t& size) {
    return ::DSGetBufferInfo(stream, buffer, id, nullptr, value, &size);
}

GcError CorvanProducer::DSGetStreamInfo(GcHandle stream, std::int32_t id, void* value, std::uint32_t& size) {
    return ::DSGetStreamInfo(stream, id, nullptr, value, &size);
}

GcError CorvanProducer::DSClose(GcHandle stream) {
    return ::DSClose(stream);
}

GcError CorvanProducer::GCRegisterEvent(GcHandle stream, std::int32_t kind, int eventFd, GcHandle& event) {
    return ::GCRegisterEvent(stream, kind, eventFd, &event);
}

GcError CorvanProducer::GCGetEventData(GcHandle event, void* buffer, std::uint32_t& size) {
    return ::GCGetEventData(event, buffer, &size);
}

GcError CorvanProducer::GCUnregisterEvent(GcHandle event, std::int32_t kind) {
    return ::GCUnregisterEvent(event, kind);
}

} // namespace client
