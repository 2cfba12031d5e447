// GVSP as the camera sends it: leader, payload and trailer packets over the shared wire layouts.
#pragma once

#include "wire/gvsp_header.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace camsim::gvsp {

using namespace wire::gvsp;

// Each writer fills `out` from its start, header included (the leader as given, padding and all), and returns
// the bytes written (0 when `out` is too small).
size_t writeHeader(std::span<uint8_t> out, bool extendedId, uint16_t status, uint64_t blockId, Format format,
                   uint32_t packetId);
size_t writeImageLeader(std::span<uint8_t> out, bool extendedId, uint64_t blockId, const ImageLeader& leader);
size_t writeImageTrailer(std::span<uint8_t> out, bool extendedId, uint64_t blockId, uint32_t packetId,
                         uint32_t height);

} // namespace camsim::gvsp
