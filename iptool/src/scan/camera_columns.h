// The ten columns of the camera list (window and command line alike), the text of each cell, and the two
// columns of the adapter list.
#pragma once

#include "scan/camera_record.h"

#include <array>
#include <string>
#include <string_view>

namespace wendal {

// What the cells of a column can hold, so that a window can make room for the widest of them.
enum class CellKind {
    Name,    // free text of up to 63 characters (shown elided when it does not fit)
    Address, // dotted address, at most "255.255.255.255"
    Mac,     // 12 upper-case hex digits
    Flag,    // "Enabled" or empty
    Status,
};

struct CameraColumn {
    std::string_view header;
    int width; // pixels in the window, as drawn for the classic 8-point dialog font
    CellKind kind;
};

inline constexpr std::array<CameraColumn, 10> kCameraColumns{{
    {"NIC IP", 100, CellKind::Address},
    {"Vendor", 120, CellKind::Name},
    {"ModelName", 100, CellKind::Name},
    {"UserDefinedName", 120, CellKind::Name},
    {"MAC Address", 120, CellKind::Mac},
    {"IP Address", 100, CellKind::Address},
    {"Subnet Mask", 80, CellKind::Address},
    {"DHCP", 80, CellKind::Flag},
    {"PersistentIP", 80, CellKind::Flag},
    {"Status", 100, CellKind::Status},
}};

// The adapter list: address and netmask of each listed adapter.
inline constexpr std::array<CameraColumn, 2> kAdapterColumns{{
    {"IP Address", 110, CellKind::Address},
    {"Subnet Mask", 110, CellKind::Address},
}};

inline constexpr std::string_view kFlagEnabled = "Enabled";
inline constexpr std::string_view kStatusGood = "Good";
inline constexpr std::string_view kStatusNoGood = "NoGood";

// The text of `column` (0-9) for this record.
[[nodiscard]] std::string cameraCell(const CameraRecord& record, std::size_t column);

} // namespace wendal
