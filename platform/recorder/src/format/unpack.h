// Packed 10- and 12-bit camera pixels to 16-bit little-endian containers, value right-aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace recorder::detail {

// Whether the camera format is a packed one that unpack() handles.
bool isPacked(uint32_t cameraFormat);

// Unpacks `pixels` pixels (an even number) of a packed format; out holds 2 * pixels bytes.
// Layout per pair a, b in three bytes: byte 0 the high bits of a, byte 1 the low bits of a (bits 0-3)
// and of b (bits 4-7), byte 2 the high bits of b.
void unpack(uint32_t cameraFormat, std::span<const uint8_t> in, std::span<uint8_t> out);

} // namespace recorder::detail
