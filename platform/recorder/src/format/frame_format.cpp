// The table of camera formats a recording holds and FFmpeg's name for each stored layout.
#include "recorder/frame_format.h"

#include <array>

namespace recorder {

namespace {

// Matroska's raw video has codes only for grey 8-bit and the packed YUV layouts; every other stored
// format goes to NUT, FFmpeg's own container, which has a code for each FFmpeg pixel format.
constexpr std::array<StoredFormat, 37> kFormats{{
    {pfnc::Mono8, pfnc::Mono8, "Mono8", "gray", 8, true},
    {pfnc::Mono10, pfnc::Mono10, "Mono10", "gray10le", 10, false},
    {pfnc::Mono10Packed, pfnc::Mono10, "Mono10Packed", "gray10le", 10, false},
    {pfnc::Mono12, pfnc::Mono12, "Mono12", "gray12le", 12, false},
    {pfnc::Mono12Packed, pfnc::Mono12, "Mono12Packed", "gray12le", 12, false},
    {pfnc::Mono16, pfnc::Mono16, "Mono16", "gray16le", 16, false},
    {0x01080008, 0x01080008, "BayerGR8", "bayer_grbg8", 8, false},
    {0x01080009, 0x01080009, "BayerRG8", "bayer_rggb8", 8, false},
    {0x0108000A, 0x0108000A, "BayerGB8", "bayer_gbrg8", 8, false},
    {0x0108000B, 0x0108000B, "BayerBG8", "bayer_bggr8", 8, false},
    {0x0110000C, 0x0110000C, "BayerGR10", "bayer_grbg16le", 10, false},
    {0x0110000D, 0x0110000D, "BayerRG10", "bayer_rggb16le", 10, false},
    {0x0110000E, 0x0110000E, "BayerGB10", "bayer_gbrg16le", 10, false},
    {0x0110000F, 0x0110000F, "BayerBG10", "bayer_bggr16le", 10, false},
    {0x01100010, 0x01100010, "BayerGR12", "bayer_grbg16le", 12, false},
    {0x01100011, 0x01100011, "BayerRG12", "bayer_rggb16le", 12, false},
    {0x01100012, 0x01100012, "BayerGB12", "bayer_gbrg16le", 12, false},
    {0x01100013, 0x01100013, "BayerBG12", "bayer_bggr16le", 12, false},
    {0x0110002E, 0x0110002E, "BayerGR16", "bayer_grbg16le", 16, false},
    {0x0110002F, 0x0110002F, "BayerRG16", "bayer_rggb16le", 16, false},
    {0x01100030, 0x01100030, "BayerGB16", "bayer_gbrg16le", 16, false},
    {0x01100031, 0x01100031, "BayerBG16", "bayer_bggr16le", 16, false},
    {0x010C0026, 0x0110000C, "BayerGR10Packed", "bayer_grbg16le", 10, false},
    {0x010C0027, 0x0110000D, "BayerRG10Packed", "bayer_rggb16le", 10, false},
    {0x010C0028, 0x0110000E, "BayerGB10Packed", "bayer_gbrg16le", 10, false},
    {0x010C0029, 0x0110000F, "BayerBG10Packed", "bayer_bggr16le", 10, false},
    {0x010C002A, 0x01100010, "BayerGR12Packed", "bayer_grbg16le", 12, false},
    {0x010C002B, 0x01100011, "BayerRG12Packed", "bayer_rggb16le", 12, false},
    {0x010C002C, 0x01100012, "BayerGB12Packed", "bayer_gbrg16le", 12, false},
    {0x010C002D, 0x01100013, "BayerBG12Packed", "bayer_bggr16le", 12, false},
    {pfnc::RGB8, pfnc::RGB8, "RGB8", "rgb24", 8, false},
    {pfnc::BGR8, pfnc::BGR8, "BGR8", "bgr24", 8, false},
    {pfnc::YUV411Packed, pfnc::YUV411Packed, "YUV411Packed", "uyyvyy411", 8, true},
    {pfnc::YUV422Packed, pfnc::YUV422Packed, "YUV422Packed", "uyvy422", 8, true},
    {pfnc::YUV422_8, pfnc::YUV422_8, "YUV422_8", "yuyv422", 8, true},
    // FFmpeg has no packed 8-bit U Y V layout: kept for its name, not recordable.
    {pfnc::YUV444Packed, pfnc::YUV444Packed, "YUV444Packed", "", 8, false},
    {0x0210003B, 0x0210003B, "YCbCr422_8", "yuyv422", 8, true},
}};

// A linear search by the camera's code, never by the stored one. The pointer leads into the
// constexpr table and so stays valid for the whole run of the program.
const StoredFormat* find(uint32_t code) {
    for (const auto& f : kFormats) {
        if (f.camera == code) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace

// Gives nothing both for a code outside the table and for a row without an FFmpeg layout, so
// callers can take a value to mean that the format is recordable. The packed rows differ in their
// two codes: 0x010C0026 comes back with stored 0x0110000C, the 16-bit container that unpacking
// fills.
std::optional<StoredFormat> storedFormat(uint32_t cameraFormat) {
    const StoredFormat* f = find(cameraFormat);
    if (f == nullptr || f->avFormat.empty()) {
        return std::nullopt;
    }
    return *f;
}

// Matches the exact spelling, case included. A row without an FFmpeg layout is found here too, so
// a caller that needs the layout must still ask storedFormat().
std::optional<uint32_t> pixelFormatFromName(std::string_view name) {
    for (const auto& f : kFormats) {
        if (f.name == name) {
            return f.camera;
        }
    }
    return std::nullopt;
}

// The view points at the table's own text and does not dangle. An unknown code gives an empty
// view, which callers test for before using it in a message.
std::string_view pixelFormatName(uint32_t code) {
    const StoredFormat* f = find(code);
    return f == nullptr ? std::string_view{} : f->name;
}

// Bits 16 to 23 of the code hold the bits a pixel takes up in memory, padding included. For
// 0x010C0026 that is 0x0C, so 4 x 2 pixels make 4 * 12 * 2 / 8 = 12 bytes. Width is widened first,
// so the product is formed in 64 bits, and the division comes last, so that only the whole frame
// is rounded down and not each row.
uint64_t cameraFrameBytes(const FrameFormat& f) {
    return uint64_t{f.width} * ((f.pixelFormat >> 16) & 0xFF) * f.height / 8;
}

// The size after unpacking: 4 x 2 pixels of 0x010C0026 are stored as 0x0110000C, 16 bits each,
// which makes 16 bytes against the camera's 12. A format that cannot be recorded keeps its own
// code and so gives the camera's size.
uint64_t storedFrameBytes(const FrameFormat& f) {
    const auto s = storedFormat(f.pixelFormat);
    return cameraFrameBytes({s ? s->stored : f.pixelFormat, f.width, f.height});
}

} // namespace recorder
