// GVSP as the camera sends it: leader, payload and trailer packets over the shared wire layouts.
#pragma once

#include "wire/gvsp_header.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace camsim::gvsp {

using namespace wire::gvsp;

struct ImageInfo {
    uint64_t timestamp{0};
    uint32_t pixelFormat{0};
    uint32_t width{0};
    uint32_t height{0};
    uint32_t offsetX{0};
    uint32_t offsetY{0};
};

// Each writer fills `out` from its start, header included, and returns the bytes written (0 when `out` is
// too small).
size_t writeHeader(std::span<uint8_t> out, bool extendedId, uint16_t status, uint64_t blockId, Format format,
                   uint32_t packetId);
size_t writeImageLeader(std::span<uint8_t> out, bool extendedId, uint64_t blockId, const ImageInfo& image);
size_t writeImageTrailer(std::span<uint8_t> out, bool extendedId, uint64_t blockId, uint32_t packetId,
                         uint32_t height);

} // namespace camsim::gvsp
