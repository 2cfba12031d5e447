// DISCOVERY_ACK payload: the device's identity block, its field offsets and a bounds-checked parser.
#pragma once

#include "wire/byte_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace wire::gvcp {

// Offsets from the start of the 248-byte payload.
namespace discovery {
inline constexpr size_t kPayloadSize = 248;
inline constexpr size_t kVersion = 0;
inline constexpr size_t kDeviceMode = 4;
inline constexpr size_t kMacHigh = 10;
inline constexpr size_t kMacLow = 12;
inline constexpr size_t kIpConfigOptions = 16;
inline constexpr size_t kIpConfigCurrent = 20;
inline constexpr size_t kCurrentIp = 36;
inline constexpr size_t kCurrentMask = 52;
inline constexpr size_t kGateway = 68;
inline constexpr size_t kManufacturer = 72;      // 32 bytes
inline constexpr size_t kModel = 104;            // 32 bytes
inline constexpr size_t kDeviceVersion = 136;    // 32 bytes
inline constexpr size_t kManufacturerInfo = 168; // 48 bytes
inline constexpr size_t kSerial = 216;           // 16 bytes
inline constexpr size_t kUserName = 232;         // 16 bytes
} // namespace discovery

struct DiscoveryInfo {
    uint16_t versionMajor{0};
    uint16_t versionMinor{0};
    uint32_t deviceMode{0};
    std::array<uint8_t, 6> mac{};
    uint32_t ipConfigOptions{0};
    uint32_t ipConfigCurrent{0};
    uint32_t ipAddress{0}; // host byte order
    uint32_t subnetMask{0};
    uint32_t gateway{0};
    std::string vendor;
    std::string model;
    std::string version;
    std::string vendorInfo;
    std::string serial;
    std::string userName;
};

// nullopt when the payload is shorter than the identity block.
inline std::optional<DiscoveryInfo> parseDiscoveryAck(std::span<const uint8_t> payload) {
    namespace d = discovery;
    if (payload.size() < d::kPayloadSize) {
        return std::nullopt;
    }
    ByteReader r(payload);
    DiscoveryInfo info;
    info.versionMajor = r.u16();
    info.versionMinor = r.u16();
    info.deviceMode = r.u32();
    r.seek(d::kMacHigh); // the six MAC bytes run on into kMacLow
    for (auto& b : info.mac) {
        b = r.u8();
    }
    info.ipConfigOptions = r.u32();
    info.ipConfigCurrent = r.u32();
    r.seek(d::kCurrentIp);
    info.ipAddress = r.u32();
    r.seek(d::kCurrentMask);
    info.subnetMask = r.u32();
    r.seek(d::kGateway);
    info.gateway = r.u32();
    info.vendor = r.text(32);
    info.model = r.text(32);
    info.version = r.text(32);
    info.vendorInfo = r.text(48);
    info.serial = r.text(16);
    info.userName = r.text(16);
    if (r.failed()) {
        return std::nullopt;
    }
    return info;
}

} // namespace wire::gvcp
