// What a GigE Vision pixel-format code means to the library: Bayer phase and depth, mono and packed kinds.
#pragma once

#include "planes/bayer_plane.h"

#include <cstdint>
#include <optional>

namespace pixmill::api {

enum class Packing { None, Packed10, Packed12 };

struct BayerFormat {
    planes::BayerPhase phase;
    int sampleBytes; // 1 for the 8-bit codes, 2 otherwise (packed codes: already unpacked values)
    int shift;       // 0, 2 or 4
    Packing packing; // how the frame arrives from the camera
};

// The Bayer codes: 8-, 10- and 12-bit (phase order GR, RG, GB, BG) and the eight packed codes.
std::optional<BayerFormat> bayerFormat(std::uint32_t code);

// The packing an unpacker handles: Mono10Packed and 10-bit packed Bayer, Mono12Packed and 12-bit packed
// Bayer.
Packing packingOf(std::uint32_t code);

// What a histogram of a code counts: sample size, significant bits and whether the frame is a mosaic.
struct SampleFormat {
    int sampleBytes; // 1 or 2, per channel
    int bits;        // 8, 10, 12 or 16
    bool bayer;
    int channels = 1; // 3: interleaved 8-bit colour, one histogram per channel
};

// Mono8, Mono10, Mono12, Mono16, the 8-, 10-, 12- and 16-bit Bayer codes (packed: already unpacked), RGB8
// and BGR8.
std::optional<SampleFormat> sampleFormat(std::uint32_t code);

} // namespace pixmill::api
