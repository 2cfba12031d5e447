// ScriptedProducer: a producer with one device and its own register space, URLs and failures on demand.
#include "support/scripted_producer.h"

#include <algorithm>
#include <cstring>

namespace client::testing {

namespace {

// Answers the description, info and data calls from two in-memory sides, one for the device and
// one for the producer, which a test fills through public fields. A scripted call takes the mutex,
// looks up a failure under its own name, then resolves the handle or address and copies bytes, so
// a scripted failure wins over a bad handle or address. The remaining calls return a fixed error
// and leave their output arguments untouched. No open call hands out a handle: tests use the two
// handle constants directly.
constexpr GcError kError = -6;
constexpr GcError kInvalidHandle = -2;
constexpr GcError kInvalidAddress = -10;
constexpr GcError kInvalidBufferSize = -1;

} // namespace

// With unterminatedTexts set, size keeps the caller's capacity even when the text is shorter, and
// a longer text is cut without an error: "Scripted" into 4 bytes gives "Scri" and success.
GcError ScriptedProducer::copyText(const std::string& text, char* buffer, std::uint32_t& size) const {
    if (unterminatedTexts) {
        std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), size));
        return kGcSuccess;
    }
    // The terminating zero needs room too: "Scripted" is refused at size 8 and fits at 9. On
    // refusal neither buffer nor size changes.
    if (text.size() + 1 > size)
        return kInvalidBufferSize;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    size = static_cast<std::uint32_t>(text.size() + 1);
    return kGcSuccess;
}

// Returns a copy made under the lock, so a test can inspect it while another thread reads.
std::vector<std::uint32_t> ScriptedProducer::readSizes() const {
    const std::lock_guard lock(mutex_);
    return readSizes_;
}

// The key must match the method name exactly; find is used so that a lookup adds no entry.
GcError ScriptedProducer::failure(const std::string& call) const {
    const auto found = failures.find(call);
    return found == failures.end() ? kGcSuccess : found->second;
}

ScriptedSide* ScriptedProducer::side(GcHandle handle) {
    if (handle == kDevice)
        return &device;
    if (handle == kProducer)
        return &producer;
    return nullptr;
}

// The pointer leads into the block's own storage, so callers use it before they release the mutex.
std::uint8_t* ScriptedProducer::bytesAt(GcHandle handle, std::uint64_t address, std::uint32_t size) {
    ScriptedSide* scripted = side(handle);
    if (scripted == nullptr)
        return nullptr;
    // upper_bound gives the first block starting after address, so the one before it is the
    // candidate. With blocks at 0x100 and 0x200, address 0x104 steps back to 0x100, offset 4.
    auto block = scripted->blocks.upper_bound(address);
    // No block starts at or below address, or there are none; stepping back from begin would be
    // undefined.
    if (block == scripted->blocks.begin())
        return nullptr;
    --block;
    const std::uint64_t offset = address - block->first;
    // In an 8-byte block, offset 4 with size 4 fits and size 5 does not, even if another block
    // follows directly.
    if (offset + size > block->second.size())
        return nullptr;
    return block->second.data() + offset;
}

GcError ScriptedProducer::TLOpen(GcHandle&) {
    return kError;
}
GcError ScriptedProducer::TLClose(GcHandle) {
    return kError;
}
GcError ScriptedProducer::TLGetNumInterfaces(GcHandle, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::TLGetInterfaceName(GcHandle, std::uint32_t, char*, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::TLOpenInterface(GcHandle, const char*, GcHandle&) {
    return kError;
}
GcError ScriptedProducer::TLCloseInterface(GcHandle) {
    return kError;
}
GcError ScriptedProducer::TLGetNumDevices(GcHandle, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::TLGetDeviceName(GcHandle, std::uint32_t, char*, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::TLGetDeviceInfo(GcHandle, std::uint32_t, DeviceInfo, char*, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::TLOpenDevice(GcHandle, const char*, std::int32_t, GcHandle&) {
    return kError;
}
// Closing changes no state: kDevice goes on answering the scripted calls.
GcError ScriptedProducer::DevClose(GcHandle) {
    return kError;
}

GcError ScriptedProducer::DevGetInfo(GcHandle handle, DeviceInfo, char* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const GcError code = failure("DevGetInfo"); code != kGcSuccess)
        return code;
    if (handle != kDevice)
        return kInvalidHandle;
    // The requested id is ignored, so each query gets the vendor text.
    return copyText(device.vendor, buffer, size);
}

GcError ScriptedProducer::GCInfo(char* buffer, std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const GcError code = failure("GCInfo"); code != kGcSuccess)
        return code;
    return copyText(producer.vendor, buffer, size);
}

GcError ScriptedProducer::GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t) {
    const std::lock_guard lock(mutex_);
    if (const GcError code = failure("GCGetURL"); code != kGcSuccess)
        return code;
    const ScriptedSide* scripted = side(handle);
    if (scripted == nullptr)
        return kInvalidHandle;
    return copyText(scripted->url, url, size);
}

GcError ScriptedProducer::GCReadData(GcHandle handle, std::uint64_t address, void* buffer,
                                     std::uint32_t& size) {
    // Runs before the lock is taken: the mutex is not recursive, so a callback that calls
    // readSizes() or another scripted call would otherwise deadlock.
    if (onRead)
        onRead();
    const std::lock_guard lock(mutex_);
    // Recorded ahead of the checks, so failed reads are listed too.
    readSizes_.push_back(size);
    if (const GcError code = failure("GCReadData"); code != kGcSuccess)
        return code;
    const std::uint8_t* bytes = bytesAt(handle, address, size);
    if (bytes == nullptr)
        return kInvalidAddress;
    std::memcpy(buffer, bytes, size);
    return kGcSuccess;
}

GcError ScriptedProducer::GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                                      std::uint32_t& size) {
    const std::lock_guard lock(mutex_);
    if (const GcError code = failure("GCWriteData"); code != kGcSuccess)
        return code;
    std::uint8_t* bytes = bytesAt(handle, address, size);
    if (bytes == nullptr)
        return kInvalidAddress;
    // Overwrites the block in place, so later reads return the new bytes; a write never creates or
    // extends a block.
    std::memcpy(bytes, buffer, size);
    return kGcSuccess;
}

// Streams and events are not scripted.
GcError ScriptedProducer::DevCreateDataStream(GcHandle, std::uint32_t, GcHandle&) {
    return kError;
}
GcError ScriptedProducer::DSAnnounceBuffer(GcHandle, void*, std::uint32_t, void*, GcHandle&) {
    return kError;
}
GcError ScriptedProducer::DSQueueBuffer(GcHandle, GcHandle) {
    return kError;
}
GcError ScriptedProducer::DSRevokeBuffer(GcHandle, GcHandle, void*&, void*&) {
    return kError;
}
GcError ScriptedProducer::DSStartAcquisition(GcHandle, std::uint32_t, std::uint64_t) {
    return kError;
}
GcError ScriptedProducer::DSStopAcquisition(GcHandle, std::uint32_t) {
    return kError;
}
GcError ScriptedProducer::DSGetBufferInfo(GcHandle, GcHandle, std::int32_t, void*, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::DSGetStreamInfo(GcHandle, std::int32_t, void*, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::DSClose(GcHandle) {
    return kError;
}
// The descriptor is neither stored nor signalled.
GcError ScriptedProducer::GCRegisterEvent(GcHandle, std::int32_t, int, GcHandle&) {
    return kError;
}
GcError ScriptedProducer::GCGetEventData(GcHandle, void*, std::uint32_t&) {
    return kError;
}
GcError ScriptedProducer::GCUnregisterEvent(GcHandle, std::int32_t) {
    return kError;
}

} // namespace client::testing
