// Typed calls over the producer seam: fixed text buffers, their ends and the registers' byte order, once.
#pragma once

#include "client/producer.h"

#include <cstdint>
#include <string>

namespace client {

// The GC_ERR name of a result code ("GC_ERR_TIMEOUT") from the producer's own table; "" for a code
// outside it. Never null.
const char* errorName(GcError code);

// Codes a client tells apart, with the producer's values.
inline constexpr GcError kGcInvalidId = -3;
inline constexpr GcError kGcAccessDenied = -4;
inline constexpr GcError kGcInvalidParameter = -7;
inline constexpr GcError kGcTimeout = -8;

// The value of a producer call, or the code it failed with (value then left as made).
template <typename T>
struct Result {
    GcError code = kGcSuccess;
    T value{};

    bool ok() const { return code == kGcSuccess; }
};

// Capacities of the texts a client asks for.
inline constexpr std::uint32_t kInfoTextCapacity = 256;
inline constexpr std::uint32_t kUrlTextCapacity = 2048;
// GCGetURL's index of the description URL.
inline constexpr std::uint32_t kDescriptionUrlIndex = 1;
// TLOpenDevice's flag that asks for control access as the device opens.
inline constexpr std::int32_t kOpenWithControl = 1;

// The texts end at the first zero byte or at the capacity, whichever comes first: nothing from the other
// side is trusted to carry a terminator.
Result<std::string> infoText(Producer& producer, GcHandle device, DeviceInfo id);
// The name of an interface of the producer, or of a device of an interface, by index.
Result<std::string> interfaceName(Producer& producer, GcHandle producerHandle, std::uint32_t index,
                                  std::uint32_t capacity = kInfoTextCapacity);
Result<std::string> deviceName(Producer& producer, GcHandle interfaceHandle, std::uint32_t index,
                               std::uint32_t capacity = kInfoTextCapacity);
// What an interface's last discovery told of its device at index (TLGetDeviceInfo): no device is opened.
Result<std::string> discoveredInfoText(Producer& producer, GcHandle interfaceHandle, std::uint32_t index,
                                       DeviceInfo id);
// The producer's vendor (GCInfo).
Result<std::string> producerVendor(Producer& producer);
// The description URL of a device or of the producer, read into capacity bytes.
Result<std::string> descriptionUrl(Producer& producer, GcHandle handle,
                                   std::uint32_t capacity = kUrlTextCapacity);

// 32-bit registers, big-endian on the wire as GigE Vision has them.
Result<std::uint32_t> readRegister32(Producer& producer, GcHandle handle, std::uint64_t address);
GcError writeRegister32(Producer& producer, GcHandle handle, std::uint64_t address, std::uint32_t value);

// Raw bytes with the signed 64-bit sizes of GenApi and explorer ports. A null buffer, a negative address
// or a length the producer's 32-bit size cannot carry is refused (GC_ERR_INVALID_PARAMETER) without a
// call, never cut.
GcError readData(Producer& producer, GcHandle handle, std::int64_t address, void* buffer,
                 std::int64_t length);
GcError writeData(Producer& producer, GcHandle handle, std::int64_t address, const void* buffer,
                  std::int64_t length);

} // namespace client
