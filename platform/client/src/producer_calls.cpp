// Typed calls over the producer seam: fixed text buffers, their ends and the registers' byte order, once.
#include "client/producer_calls.h"

#include <array>
#include <corvan.h>
#include <cstring>
#include <limits>
#include <vector>
#include <wire/byte_io.h>

namespace client {

static_assert(kGcSuccess == GC_ERR_SUCCESS && kGcInvalidId == GC_ERR_INVALID_ID &&
              kGcInvalidParameter == GC_ERR_INVALID_PARAMETER && kGcTimeout == GC_ERR_TIMEOUT);
static_assert(kOpenWithControl == CORVAN_ACCESS_CONTROL);
static_assert(kDescriptionUrlIndex == CORVAN_URL_DESCRIPTION);

namespace {

// Runs call(buffer, size) on a zeroed buffer of capacity bytes; the text ends at its first zero or at
// the buffer's end.
template <typename Call>
Result<std::string> readText(std::uint32_t capacity, Call call) {
    std::vector<char> buffer(capacity, '\0');
    std::uint32_t size = capacity;
    Result<std::string> result;
    result.code = call(buffer.data(), size);
    if (result.ok())
        result.value = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return result;
}

bool acceptable(std::int64_t address, const void* buffer, std::int64_t length) {
    return buffer != nullptr && address >= 0 && length >= 0 &&
           length <= std::numeric_limits<std::uint32_t>::max();
}

} // namespace

const char* errorName(GcError code) {
    return GCErrorName(code);
}

Result<std::string> infoText(Producer& producer, GcHandle device, DeviceInfo id) {
    return readText(kInfoTextCapacity, [&](char* buffer, std::uint32_t& size) {
        return producer.DevGetInfo(device, id, buffer, size);
    });
}

Result<std::string> interfaceName(Producer& producer, GcHandle producerHandle, std::uint32_t index,
                                  std::uint32_t capacity) {
    return readText(capacity, [&](char* buffer, std::uint32_t& size) {
        return producer.TLGetInterfaceName(producerHandle, index, buffer, size);
    });
}

Result<std::string> deviceName(Producer& producer, GcHandle interfaceHandle, std::uint32_t index,
                               std::uint32_t capacity) {
    return readText(capacity, [&](char* buffer, std::uint32_t& size) {
        return producer.TLGetDeviceName(interfaceHandle, index, buffer, size);
    });
}

Result<std::string> discoveredInfoText(Producer& producer, GcHandle interfaceHandle, std::uint32_t index,
                                       DeviceInfo id) {
    return readText(kInfoTextCapacity, [&](char* buffer, std::uint32_t& size) {
        return producer.TLGetDeviceInfo(interfaceHandle, index, id, buffer, size);
    });
}

Result<std::string> producerVendor(Producer& producer) {
    return readText(kInfoTextCapacity,
                    [&](char* buffer, std::uint32_t& size) { return producer.GCInfo(buffer, size); });
}

Result<std::string> descriptionUrl(Producer& producer, GcHandle handle, std::uint32_t capacity) {
    return readText(capacity, [&](char* buffer, std::uint32_t& size) {
        return producer.GCGetURL(handle, buffer, size, kDescriptionUrlIndex);
    });
}

Result<std::uint32_t> readRegister32(Producer& producer, GcHandle handle, std::uint64_t address) {
    std::array<std::uint8_t, 4> bytes{};
    std::uint32_t size = bytes.size();
    Result<std::uint32_t> result;
    result.code = producer.GCReadData(handle, address, bytes.data(), size);
    if (result.ok())
        result.value = wire::loadBe32(bytes.data());
    return result;
}

GcError writeRegister32(Producer& producer, GcHandle handle, std::uint64_t address, std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    wire::storeBe32(bytes.data(), value);
    std::uint32_t size = bytes.size();
    return producer.GCWriteData(handle, address, bytes.data(), size);
}

GcError readData(Producer& producer, GcHandle handle, std::int64_t address, void* buffer,
                 std::int64_t length) {
    if (!acceptable(address, buffer, length))
        return kGcInvalidParameter;
    auto size = static_cast<std::uint32_t>(length);
    return producer.GCReadData(handle, static_cast<std::uint64_t>(address), buffer, size);
}

GcError writeData(Producer& producer, GcHandle handle, std::int64_t address, const void* buffer,
                  std::int64_t length) {
    if (!acceptable(address, buffer, length))
        return kGcInvalidParameter;
    auto size = static_cast<std::uint32_t>(length);
    return producer.GCWriteData(handle, static_cast<std::uint64_t>(address), buffer, size);
}

} // namespace client
