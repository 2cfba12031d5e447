// The camera pixel formats a recording can hold, and how each is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <wire/pixel_format.h>

namespace recorder {

namespace pfnc = wire::pfnc;

// What the camera sends: a pixel format and a size.
struct FrameFormat {
    uint32_t pixelFormat{pfnc::Mono8};
    uint32_t width{0};
    uint32_t height{0};
    friend bool operator==(const FrameFormat&, const FrameFormat&) = default;
};

// How a camera format is kept in a lossless recording.
struct StoredFormat {
    uint32_t camera;           // the camera's format
    uint32_t stored;           // the format of the recorded pixels (packed formats unpacked to 16 bits)
    std::string_view name;     // the camera format's name
    std::string_view avFormat; // FFmpeg's name of the stored pixels' format ("bayer_rggb8")
    uint32_t significantBits;  // of one component, right-aligned in its container
    bool matroskaRaw;          // Matroska has a raw-video code for the stored format
};

// The storage of a camera format, or nullopt when a recording cannot hold it without converting it.
std::optional<StoredFormat> storedFormat(uint32_t cameraFormat);
// The camera format of a name ("BayerRG8"), or nullopt.
std::optional<uint32_t> pixelFormatFromName(std::string_view name);
std::string_view pixelFormatName(uint32_t code);

// Bytes of one camera frame as it arrives (packed formats packed) and as it is stored.
uint64_t cameraFrameBytes(const FrameFormat& f);
uint64_t storedFrameBytes(const FrameFormat& f);

} // namespace recorder
