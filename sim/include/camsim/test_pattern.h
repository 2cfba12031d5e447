// Deterministic frame content of the simulated camera, shared by the simulator and every receiver that
// verifies it.
//
// The picture is a diagonal grey ramp in sensor coordinates, laid out in 256-pixel tiles whose levels are
// offset against each other (so that a packet written to the wrong place of a frame does not look right by
// accident), and moving by one level per frame: the value of a pixel depends on its sensor position
// (column + OffsetX, row + OffsetY) and on the frame's block id as carried on the wire. Every pixel format
// the camera offers encodes that value in its own layout, so a receiver can check every byte of every frame.
// The ramp's components are scaled by the brightness the camera's exposure time and gain give (the unit
// brightness at their defaults leaves them exactly as described), saturating at the format's maximum; a
// receiver checks a frame with the brightness it set.
//
// All functions are pure, thread-safe and allocate nothing. Header-only; C++20.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <wire/pixel_format.h>

namespace camsim {

namespace pfnc = wire::pfnc;

struct PixelFormatName {
    uint32_t code;
    std::string_view name;
};

// Every format the camera offers, in the order of its PixelFormat enumeration.
inline constexpr std::array<PixelFormatName, 31> kPixelFormats{{
    {pfnc::Mono8, "Mono8"},
    {pfnc::Mono10, "Mono10"},
    {pfnc::Mono10Packed, "Mono10Packed"},
    {pfnc::Mono12, "Mono12"},
    {pfnc::Mono12Packed, "Mono12Packed"},
    {pfnc::Mono16, "Mono16"},
    {pfnc::BayerGR8, "BayerGR8"},
    {pfnc::BayerRG8, "BayerRG8"},
    {pfnc::BayerGB8, "BayerGB8"},
    {pfnc::BayerBG8, "BayerBG8"},
    {pfnc::BayerGR10, "BayerGR10"},
    {pfnc::BayerRG10, "BayerRG10"},
    {pfnc::BayerGB10, "BayerGB10"},
    {pfnc::BayerBG10, "BayerBG10"},
    {pfnc::BayerGR12, "BayerGR12"},
    {pfnc::BayerRG12, "BayerRG12"},
    {pfnc::BayerGB12, "BayerGB12"},
    {pfnc::BayerBG12, "BayerBG12"},
    {pfnc::BayerGR10Packed, "BayerGR10Packed"},
    {pfnc::BayerRG10Packed, "BayerRG10Packed"},
    {pfnc::BayerGB10Packed, "BayerGB10Packed"},
    {pfnc::BayerBG10Packed, "BayerBG10Packed"},
    {pfnc::BayerGR12Packed, "BayerGR12Packed"},
    {pfnc::BayerRG12Packed, "BayerRG12Packed"},
    {pfnc::BayerGB12Packed, "BayerGB12Packed"},
    {pfnc::BayerBG12Packed, "BayerBG12Packed"},
    {pfnc::RGB8, "RGB8"},
    {pfnc::BGR8, "BGR8"},
    {pfnc::YUV411Packed, "YUV411Packed"},
    {pfnc::YUV422Packed, "YUV422Packed"},
    {pfnc::YUV444Packed, "YUV444Packed"},
}};

constexpr std::optional<uint32_t> pixelFormatFromName(std::string_view name) {
    for (const auto& f : kPixelFormats) {
        if (f.name == name) {
            return f.code;
        }
    }
    return std::nullopt;
}

constexpr std::string_view pixelFormatName(uint32_t code) {
    for (const auto& f : kPixelFormats) {
        if (f.code == code) {
            return f.name;
        }
    }
    return {};
}

constexpr bool isOfferedPixelFormat(uint32_t code) {
    return !pixelFormatName(code).empty();
}

// What the picture shows; the numeric values are those of the camera's TestPattern enumeration.
enum class TestPattern : uint32_t {
    Off = 0,              // the simulated scene: the ramp, moving by one level per frame
    GreyDiagonalRamp = 1, // the same ramp standing still (block id ignored)
    Black = 2,            // every component 0 (YUV: luma 0, chroma 128)
    White = 3,            // every component at its maximum (YUV: luma 255, chroma 128)
};

// Brightness of the ramp in 1/65536: ExposureTime relative to 10 ms times the gain's factor, 10^(dB / 20).
inline constexpr uint32_t kUnitBrightness = 65536;

// The part of a camera's state that decides a frame's bytes.
struct FrameGeometry {
    uint32_t pixelFormat{pfnc::Mono8};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t offsetX{0};
    uint32_t offsetY{0};
    TestPattern pattern{TestPattern::Off};
    uint32_t brightness{kUnitBrightness};
};

// Payload bytes of one frame: width x bits per pixel x height / 8, as the receivers compute it.
constexpr uint64_t payloadSize(uint32_t pixelFormat, uint32_t width, uint32_t height) {
    return uint64_t{width} * ((pixelFormat >> 16) & 0xFF) * height / 8;
}
constexpr uint64_t payloadSize(const FrameGeometry& g) {
    return payloadSize(g.pixelFormat, g.width, g.height);
}

namespace detail {

enum class Layout { OneByte, TwoBytes, Packed10, Packed12, Rgb, Bgr, Yuv411, Yuv422, Yuv444 };

struct FormatLayout {
    Layout layout;
    uint32_t bits;        // significant bits of one component
    uint32_t groupBytes;  // bytes of one repeating group
    uint32_t groupPixels; // pixels of one repeating group
};

constexpr FormatLayout layoutOf(uint32_t code) {
    switch (code) {
    case pfnc::Mono10Packed:
    case pfnc::BayerGR10Packed:
    case pfnc::BayerRG10Packed:
    case pfnc::BayerGB10Packed:
    case pfnc::BayerBG10Packed:
        return {Layout::Packed10, 10, 3, 2};
    case pfnc::Mono12Packed:
    case pfnc::BayerGR12Packed:
    case pfnc::BayerRG12Packed:
    case pfnc::BayerGB12Packed:
    case pfnc::BayerBG12Packed:
        return {Layout::Packed12, 12, 3, 2};
    case pfnc::Mono10:
    case pfnc::BayerGR10:
    case pfnc::BayerRG10:
    case pfnc::BayerGB10:
    case pfnc::BayerBG10:
        return {Layout::TwoBytes, 10, 2, 1};
    case pfnc::Mono12:
    case pfnc::BayerGR12:
    case pfnc::BayerRG12:
    case pfnc::BayerGB12:
    case pfnc::BayerBG12:
        return {Layout::TwoBytes, 12, 2, 1};
    case pfnc::Mono16:
        return {Layout::TwoBytes, 16, 2, 1};
    case pfnc::RGB8:
        return {Layout::Rgb, 8, 3, 1};
    case pfnc::BGR8:
        return {Layout::Bgr, 8, 3, 1};
    case pfnc::YUV411Packed:
        return {Layout::Yuv411, 8, 6, 4};
    case pfnc::YUV422Packed:
        return {Layout::Yuv422, 8, 4, 2};
    case pfnc::YUV444Packed:
        return {Layout::Yuv444, 8, 3, 1};
    default:
        return {Layout::OneByte, 8, 1, 1};
    }
}

// Ramp level (0-255) of a sensor position in a frame.
constexpr uint32_t rampLevel(uint32_t x, uint32_t y, uint32_t frame) {
    return (x + y + frame + 37 * (x >> 8) + 101 * (y >> 8)) & 0xFF;
}

// What decides a component besides its level: the pattern and the brightness.
struct Shading {
    TestPattern pattern;
    uint32_t brightness;
};

constexpr Shading shadingOf(const FrameGeometry& g) {
    return {g.pattern, g.brightness};
}

// A component of `bits` bits from a ramp level: the level in the top byte, a level-dependent filler below
// it, so that the low bits and the byte order of wide formats are checked too; then scaled by the
// brightness, rounded, and held at the maximum.
constexpr uint32_t componentValue(uint32_t level, uint32_t bits, Shading shading) {
    const uint32_t maximum = (1u << bits) - 1;
    if (shading.pattern == TestPattern::Black) {
        return 0;
    }
    if (shading.pattern == TestPattern::White) {
        return maximum;
    }
    uint32_t value = level;
    if (bits != 8) {
        const uint32_t lowBits = bits - 8;
        value = ((level << lowBits) | ((level * 7 + 3) & ((1u << lowBits) - 1))) & maximum;
    }
    if (shading.brightness == kUnitBrightness) {
        return value;
    }
    const uint64_t lit = (uint64_t{value} * shading.brightness + kUnitBrightness / 2) / kUnitBrightness;
    return lit > maximum ? maximum : static_cast<uint32_t>(lit);
}

constexpr uint32_t chroma(uint32_t level, uint32_t shift, TestPattern pattern) {
    if (pattern == TestPattern::Black || pattern == TestPattern::White) {
        return 128;
    }
    return (level + shift) & 0xFF;
}

// Level of the pixel with linear index `pixel` (row-major over the image).
constexpr uint32_t pixelLevel(const FrameGeometry& g, uint64_t pixel, uint32_t frame) {
    const auto x = static_cast<uint32_t>(pixel % g.width) + g.offsetX;
    const auto y = static_cast<uint32_t>(pixel / g.width) + g.offsetY;
    return rampLevel(x, y, frame);
}

constexpr uint32_t frameLevel(const FrameGeometry& g, uint64_t blockId) {
    return g.pattern == TestPattern::Off ? static_cast<uint32_t>(blockId) : 0u;
}

// Byte `index` of a group whose pixels have the ramp levels `levels` (groupPixels of them), for one layout
// known at compile time.
template <Layout L>
constexpr uint8_t groupByteAs(uint32_t bits, const std::array<uint32_t, 4>& levels, uint32_t index,
                              Shading shading) {
    const TestPattern pattern = shading.pattern;
    const auto value = [&](uint32_t i) { return componentValue(levels[i], bits, shading); };
    if constexpr (L == Layout::OneByte) {
        return static_cast<uint8_t>(value(0));
    } else if constexpr (L == Layout::TwoBytes) { // 16-bit little-endian container, value right-aligned
        return static_cast<uint8_t>(value(0) >> (8 * index));
    } else if constexpr (L == Layout::Packed10) { // two pixels a, b in three bytes
        if (index == 0)
            return static_cast<uint8_t>(value(0) >> 2);
        if (index == 1)
            return static_cast<uint8_t>((value(0) & 0x3) | ((value(1) & 0x3) << 4));
        return static_cast<uint8_t>(value(1) >> 2);
    } else if constexpr (L == Layout::Packed12) {
        if (index == 0)
            return static_cast<uint8_t>(value(0) >> 4);
        if (index == 1)
            return static_cast<uint8_t>((value(0) & 0xF) | ((value(1) & 0xF) << 4));
        return static_cast<uint8_t>(value(1) >> 4);
    } else if constexpr (L == Layout::Rgb || L == Layout::Bgr) { // R, G, B: three phases of the ramp
        const uint32_t channel = L == Layout::Rgb ? index : 2 - index;
        return static_cast<uint8_t>(componentValue((levels[0] + 85 * channel) & 0xFF, 8, shading));
    } else if constexpr (L == Layout::Yuv411) { // U Y0 Y1 V Y2 Y3, chroma from the group's first pixel
        constexpr std::array<int, 6> lumaOf{-1, 0, 1, -2, 2, 3};
        const int which = lumaOf[index];
        if (which == -1)
            return static_cast<uint8_t>(chroma(levels[0], 64, pattern));
        if (which == -2)
            return static_cast<uint8_t>(chroma(levels[0], 192, pattern));
        return static_cast<uint8_t>(value(static_cast<uint32_t>(which)));
    } else if constexpr (L == Layout::Yuv422) { // U Y0 V Y1
        if (index == 0)
            return static_cast<uint8_t>(chroma(levels[0], 64, pattern));
        if (index == 2)
            return static_cast<uint8_t>(chroma(levels[0], 192, pattern));
        return static_cast<uint8_t>(value(index == 3 ? 1 : 0));
    } else { // Yuv444: U Y V
        if (index == 0)
            return static_cast<uint8_t>(chroma(levels[0], 64, pattern));
        if (index == 2)
            return static_cast<uint8_t>(chroma(levels[0], 192, pattern));
        return static_cast<uint8_t>(value(0));
    }
}

// Calls `f` with the layout as a compile-time constant.
template <typename F>
constexpr decltype(auto) withLayout(Layout layout, F&& f) {
    switch (layout) {
    case Layout::TwoBytes:
        return f(std::integral_constant<Layout, Layout::TwoBytes>{});
    case Layout::Packed10:
        return f(std::integral_constant<Layout, Layout::Packed10>{});
    case Layout::Packed12:
        return f(std::integral_constant<Layout, Layout::Packed12>{});
    case Layout::Rgb:
        return f(std::integral_constant<Layout, Layout::Rgb>{});
    case Layout::Bgr:
        return f(std::integral_constant<Layout, Layout::Bgr>{});
    case Layout::Yuv411:
        return f(std::integral_constant<Layout, Layout::Yuv411>{});
    case Layout::Yuv422:
        return f(std::integral_constant<Layout, Layout::Yuv422>{});
    case Layout::Yuv444:
        return f(std::integral_constant<Layout, Layout::Yuv444>{});
    case Layout::OneByte:
        break;
    }
    return f(std::integral_constant<Layout, Layout::OneByte>{});
}

constexpr uint8_t groupByteFromLevels(const FormatLayout& l, const std::array<uint32_t, 4>& levels,
                                      uint32_t index, Shading shading) {
    return withLayout(l.layout,
                      [&](auto layout) { return groupByteAs<layout()>(l.bits, levels, index, shading); });
}

// Byte `index` of the group whose first pixel has linear index `pixel`.
constexpr uint8_t groupByte(const FrameGeometry& g, const FormatLayout& l, uint64_t pixel, uint32_t index,
                            uint32_t frame) {
    std::array<uint32_t, 4> levels{};
    for (uint32_t i = 0; i < l.groupPixels; ++i) {
        levels[i] = pixelLevel(g, pixel + i, frame);
    }
    return groupByteFromLevels(l, levels, index, shadingOf(g));
}

// Walks the pixels in row-major order without dividing, yielding each one's ramp level.
class LevelCursor {
public:
    constexpr LevelCursor(const FrameGeometry& g, uint32_t frame, uint64_t firstPixel = 0)
        : g_(g), frame_(frame), column_(static_cast<uint32_t>(firstPixel % g.width)),
          row_(static_cast<uint32_t>(firstPixel / g.width)) {}
    constexpr uint32_t next() {
        const uint32_t level = rampLevel(column_ + g_.offsetX, row_ + g_.offsetY, frame_);
        if (++column_ == g_.width) {
            column_ = 0;
            ++row_;
        }
        return level;
    }

private:
    const FrameGeometry& g_;
    uint32_t frame_;
    uint32_t column_;
    uint32_t row_;
};

// Writes payload bytes [start, start + out.size()) of a frame, group by group.
constexpr void fillRange(const FrameGeometry& g, const FormatLayout& l, uint32_t frame, uint64_t start,
                         std::span<uint8_t> out) {
    withLayout(l.layout, [&](auto layout) {
        uint64_t group = start / l.groupBytes;
        auto index = static_cast<uint32_t>(start % l.groupBytes);
        LevelCursor cursor(g, frame, group * l.groupPixels);
        std::array<uint32_t, 4> levels{};
        for (size_t at = 0; at < out.size(); ++group, index = 0) {
            for (uint32_t i = 0; i < l.groupPixels; ++i) {
                levels[i] = cursor.next();
            }
            for (; index < l.groupBytes && at < out.size(); ++index, ++at) {
                out[at] = groupByteAs<layout()>(l.bits, levels, index, shadingOf(g));
            }
        }
    });
}

} // namespace detail

// The byte at `offset` of the payload of the frame with block id `blockId` (the id as carried on the wire).
// This is the reference definition; `fillTestPattern` produces the same bytes faster.
constexpr uint8_t testPatternByte(const FrameGeometry& g, uint64_t blockId, uint64_t offset) {
    const detail::FormatLayout l = detail::layoutOf(g.pixelFormat);
    const uint64_t group = offset / l.groupBytes;
    const auto index = static_cast<uint32_t>(offset % l.groupBytes);
    return detail::groupByte(g, l, group * l.groupPixels, index, detail::frameLevel(g, blockId));
}

// Writes the first out.size() payload bytes of frame `blockId` (normally out.size() == payloadSize(g)).
inline void fillTestPattern(const FrameGeometry& g, uint64_t blockId, std::span<uint8_t> out) {
    const detail::FormatLayout l = detail::layoutOf(g.pixelFormat);
    const uint32_t frame = detail::frameLevel(g, blockId);
    if (l.layout == detail::Layout::OneByte && g.width > 0) {
        // Hot path of the common 8-bit formats: one add per byte along each row.
        if (g.pattern == TestPattern::Black || g.pattern == TestPattern::White) {
            for (auto& b : out)
                b = g.pattern == TestPattern::White ? 0xFF : 0x00;
            return;
        }
        // Within a run of columns that share x >> 8 the level just counts up by one per pixel, so each
        // run is a wrapping byte sequence that the compiler vectorises.
        for (uint64_t rowStart = 0, row = 0; rowStart < out.size(); rowStart += g.width, ++row) {
            const uint32_t y = static_cast<uint32_t>(row) + g.offsetY;
            const uint32_t rowLevel = y + frame + 101 * (y >> 8);
            const uint64_t end = rowStart + g.width < out.size() ? rowStart + g.width : out.size();
            for (uint64_t i = rowStart; i < end;) {
                const uint32_t x = static_cast<uint32_t>(i - rowStart) + g.offsetX;
                const uint64_t run = std::min<uint64_t>(256 - (x & 0xFF), end - i);
                const auto first = static_cast<uint8_t>(x + 37 * (x >> 8) + rowLevel);
                uint8_t* dst = out.data() + i;
                // Eight bytes at a time: every byte of the word steps by 8, without carries between bytes.
                std::array<uint8_t, 8> lanes{};
                for (uint32_t k = 0; k < 8; ++k) {
                    lanes[k] = static_cast<uint8_t>(first + k);
                }
                uint64_t word = 0;
                std::memcpy(&word, lanes.data(), 8);
                constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
                constexpr uint64_t kStep = 0x0808080808080808ULL;
                uint64_t j = 0;
                for (; j + 8 <= run; j += 8) {
                    std::memcpy(dst + j, &word, 8);
                    word = ((word & kLow7) + kStep) ^ (word & kHigh);
                }
                for (; j < run; ++j) {
                    dst[j] = static_cast<uint8_t>(first + j);
                }
                i += run;
            }
        }
        if (g.brightness != kUnitBrightness) {
            // The rows above hold levels; an 8-bit component depends on its level alone.
            std::array<uint8_t, 256> lit{};
            for (uint32_t level = 0; level < 256; ++level) {
                lit[level] = static_cast<uint8_t>(detail::componentValue(level, 8, detail::shadingOf(g)));
            }
            for (auto& b : out) {
                b = lit[b];
            }
        }
        return;
    }
    detail::fillRange(g, l, frame, 0, out);
}

// Offset of the first byte of `data` (payload bytes from offset `start` on) that differs from frame
// `blockId`, or nullopt when all agree.
inline std::optional<uint64_t> findPatternMismatch(const FrameGeometry& g, uint64_t blockId,
                                                   std::span<const uint8_t> data, uint64_t start = 0) {
    if (g.width == 0) {
        return data.empty() ? std::nullopt : std::optional<uint64_t>(start);
    }
    const detail::FormatLayout l = detail::layoutOf(g.pixelFormat);
    const uint32_t frame = detail::frameLevel(g, blockId);
    std::array<uint8_t, 4096> expected{};
    for (size_t at = 0; at < data.size(); at += expected.size()) {
        const size_t n = std::min(expected.size(), data.size() - at);
        detail::fillRange(g, l, frame, start + at, std::span<uint8_t>(expected).first(n));
        for (size_t i = 0; i < n; ++i) {
            if (data[at + i] != expected[i]) {
                return start + at + i;
            }
        }
    }
    return std::nullopt;
}

} // namespace camsim
