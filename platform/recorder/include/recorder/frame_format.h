// The camera pixel formats a recording can hold, and how each is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace recorder {

// GigE Vision pixel-format codes (bits 16-23: bits per pixel).
namespace pfnc {
inline constexpr uint32_t Mono8 = 0x01080001;
inline constexpr uint32_t Mono10 = 0x01100003;
inline constexpr uint32_t Mono10Packed = 0x010C0004;
inline constexpr uint32_t Mono12 = 0x01100005;
inline constexpr uint32_t Mono12Packed = 0x010C0006;
inline constexpr uint32_t Mono16 = 0x01100007;
inline constexpr uint32_t BayerGR8 = 0x01080008;
inline constexpr uint32_t BayerRG8 = 0x01080009;
inline constexpr uint32_t BayerGB8 = 0x0108000A;
inline constexpr uint32_t BayerBG8 = 0x0108000B;
inline constexpr uint32_t BayerRG12 = 0x01100011;
inline constexpr uint32_t BayerRG12Packed = 0x010C002B;
inline constexpr uint32_t RGB8 = 0x02180014;
inline constexpr uint32_t BGR8 = 0x02180015;
inline constexpr uint32_t YUV411Packed = 0x020C001E;
inline constexpr uint32_t YUV422Packed = 0x0210001F;
inline constexpr uint32_t YUV444Packed = 0x02180020;
inline constexpr uint32_t YUV422_8 = 0x02100032;
} // namespace pfnc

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
