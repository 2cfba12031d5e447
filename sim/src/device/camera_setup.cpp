// Validation and defaults of the camera options.
#include "device/camera_setup.h"

#include "features/description.h"

#include <camsim/test_pattern.h>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <wire/mac_address.h>

namespace camsim {

namespace {

constexpr uint32_t kMaxSensorSide = 16384;
// Frames of every format the camera can be switched to must fit: the stream keeps at least three of them.
constexpr uint64_t kMaxPayload = 64u << 20;
constexpr uint32_t kWidestFormat = pfnc::RGB8; // 24 bits per pixel

[[noreturn]] void bad(size_t index, const std::string& what) {
    throw std::invalid_argument("camera " + std::to_string(index) + ": " + what);
}

std::array<uint8_t, 6> parseMac(const std::string& text, size_t index) {
    const std::optional<wire::MacAddress> mac = wire::parseMac(text);
    if (!mac) {
        bad(index, "invalid MAC address '" + text + "' (12 hex digits expected)");
    }
    return *mac;
}

void checkText(const std::string& text, size_t limit, const char* what, size_t index) {
    if (text.size() > limit) {
        bad(index, std::string(what) + " '" + text + "' is longer than " + std::to_string(limit) + " bytes");
    }
}

} // namespace

CameraSetup makeCameraSetup(const CameraOptions& o, size_t index) {
    CameraSetup s;
    s.label = "camera " + std::to_string(index);
    const auto address = net::parseIpv4(o.address);
    if (!address || *address == 0 || net::isMulticast(*address) || *address == net::kLimitedBroadcast) {
        bad(index, "invalid address '" + o.address + "'");
    }
    s.network.address = *address;
    if (!o.gateway.empty()) {
        const auto gateway = net::parseIpv4(o.gateway);
        if (!gateway) {
            bad(index, "invalid gateway '" + o.gateway + "'");
        }
        s.network.gateway = *gateway;
    }

    // Defaults derived from the address keep cameras on different addresses apart: a locally administered
    // MAC 02:1C:<address> and a serial "CS<address in hex>".
    if (o.mac.empty()) {
        s.identity.mac = {0x02,
                          0x1C,
                          static_cast<uint8_t>(*address >> 24),
                          static_cast<uint8_t>(*address >> 16),
                          static_cast<uint8_t>(*address >> 8),
                          static_cast<uint8_t>(*address)};
    } else {
        s.identity.mac = parseMac(o.mac, index);
    }
    char serial[17];
    std::snprintf(serial, sizeof serial, "CS%08X", *address);
    s.identity.serial = o.serial.empty() ? serial : o.serial;
    s.identity.vendor = o.vendor.empty() ? "Camsim" : o.vendor;
    s.identity.model = o.model.empty() ? "Simulated GigE Camera" : o.model;
    s.identity.version = "1.0.0";
    s.identity.info = "GigE Vision camera simulator";
    s.identity.userName = o.userName;
    checkText(s.identity.serial, 16, "serial number", index);
    checkText(s.identity.vendor, 32, "vendor name", index);
    checkText(s.identity.model, 32, "model name", index);
    checkText(s.identity.userName, 16, "user name", index);

    if (o.width < 16 || o.width > kMaxSensorSide || o.width % 2 != 0) {
        bad(index, "width must be an even number from 16 to 16384, not " + std::to_string(o.width));
    }
    if (o.height < 2 || o.height > kMaxSensorSide || o.height % 2 != 0) {
        bad(index, "height must be an even number from 2 to 16384, not " + std::to_string(o.height));
    }
    const auto format = pixelFormatFromName(o.pixelFormat);
    if (!format) {
        bad(index, "unknown pixel format '" + o.pixelFormat + "'");
    }
    if (payloadSize(kWidestFormat, o.width, o.height) > kMaxPayload) {
        bad(index, "a sensor of " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                       " gives RGB8 frames larger than 64 MiB");
    }
    if (!(o.fps >= 0.1 && o.fps <= 1000.0)) {
        bad(index, "frame rate must lie between 0.1 and 1000");
    }
    if (o.streams < 1 || o.streams > 4) {
        bad(index, "stream channels must be 1 to 4");
    }
    if (o.packetLossPermille > 1000 || o.reorderPermille > 1000 || o.duplicatePermille > 1000) {
        bad(index, "fault rates are per mille: 0 to 1000");
    }
    if (o.heartbeatTimeoutMs < 100 || o.heartbeatTimeoutMs > DeviceModel::kMaxHeartbeatMs) {
        bad(index,
            "heartbeat timeout must be 100 to " + std::to_string(DeviceModel::kMaxHeartbeatMs) + " ms");
    }
    if (o.linkSpeedMbit > CameraOptions::kMaxLinkSpeedMbit) {
        bad(index, "link speed must be 0 to " + std::to_string(CameraOptions::kMaxLinkSpeedMbit) + " Mbit/s");
    }
    s.sensorWidth = o.width;
    s.sensorHeight = o.height;
    s.pixelFormat = *format;
    s.fps = o.fps;
    s.streams = o.streams;
    s.heartbeatTimeoutMs = o.heartbeatTimeoutMs;
    if (o.pathMtu != 0 && (o.pathMtu < 576 || o.pathMtu > 65535)) {
        bad(index, "path MTU must be 576 to 65535 bytes");
    }
    s.link = {o.linkSpeedMbit, o.offload, o.pathMtu};
    s.faults = FaultInjector(o.seed, o.packetLossPermille, o.reorderPermille, o.duplicatePermille);
    s.verbose = o.verbose;
    s.assignAddresses = o.assignAddresses;
    s.pauseAfterMs = o.pauseAfterMs;
    s.pauseForMs = o.pauseForMs;
    s.alwaysPendingMs = o.alwaysPendingMs;
    s.slowMs = o.slowMs;
    try {
        ServedDescription served = serveDescription(o.xml);
        s.description = std::move(served.memory);
        s.firstUrl = std::move(served.url);
    } catch (const std::exception& e) {
        bad(index, e.what());
    }
    return s;
}

} // namespace camsim
