// The camera features a recording names in its file tags: who the camera is and what shapes its image.
#pragma once

#include <array>
#include <utility>

namespace recorder {

// Feature name, then the tag it is recorded under.
inline constexpr std::array<std::pair<const char*, const char*>, 3> kIdentityFeatures{{
    {"DeviceVendorName", "camera_vendor"},
    {"DeviceModelName", "camera_model"},
    {"DeviceSerialNumber", "camera_serial"},
}};

// Recorded under their own names, where the camera has them.
inline constexpr std::array<const char*, 15> kImageFeatures{
    "Width",           "Height",   "OffsetX",    "OffsetY",     "PixelFormat",
    "ExposureTime",    "Gain",     "BlackLevel", "Gamma",       "BinningHorizontal",
    "BinningVertical", "ReverseX", "ReverseY",   "TestPattern", "AcquisitionFrameRate",
};

// The device timestamp's ticks per second.
inline constexpr const char* kTimestampFrequencyFeature = "GevTimestampTickFrequency";

} // namespace recorder
