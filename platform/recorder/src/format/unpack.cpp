// Unpacking of the GigE Vision 10- and 12-bit packed layouts.
#include "format/unpack.h"

#include "recorder/frame_format.h"

#include <algorithm>

namespace recorder::detail {

namespace {

// Turns packed camera pixels into 16-bit ones, two pixels at a time. The bit depth found for a
// format code decides both whether isPacked() accepts it and which instance of the loop unpack()
// runs, with 0 standing for a format that is not packed.
uint32_t packedBits(uint32_t code) {
    switch (code) {
    case pfnc::Mono10Packed:
    case 0x010C0026:
    case 0x010C0027:
    case 0x010C0028:
    case 0x010C0029:
        return 10;
    case pfnc::Mono12Packed:
    case 0x010C002A:
    case 0x010C002B:
    case 0x010C002C:
    case 0x010C002D:
        return 12;
    default:
        return 0;
    }
}

// For 12 bits, FF 21 80 gives a = FF1 and b = 802, written as F1 0F 02 08. For 10 bits the same
// bytes give 3FD and 202, as just two bits of each half of the middle byte count.
template <uint32_t Bits>
void unpackAs(const uint8_t* in, uint8_t* out, size_t pairs) {
    constexpr uint32_t low = Bits - 8;
    constexpr uint32_t mask = (1u << low) - 1;
    for (size_t i = 0; i < pairs; ++i, in += 3, out += 4) {
        const uint32_t a = (uint32_t{in[0]} << low) | (in[1] & mask);
        const uint32_t b = (uint32_t{in[2]} << low) | ((in[1] >> 4) & mask);
        out[0] = static_cast<uint8_t>(a);
        out[1] = static_cast<uint8_t>(a >> 8);
        out[2] = static_cast<uint8_t>(b);
        out[3] = static_cast<uint8_t>(b >> 8);
    }
}

} // namespace

bool isPacked(uint32_t cameraFormat) {
    return packedBits(cameraFormat) != 0;
}

// Whatever is not 10-bit is taken as 12-bit, so ask isPacked() first.
void unpack(uint32_t cameraFormat, std::span<const uint8_t> in, std::span<uint8_t> out) {
    const size_t pairs = std::min(in.size() / 3, out.size() / 4);
    if (packedBits(cameraFormat) == 10) {
        unpackAs<10>(in.data(), out.data(), pairs);
    } else {
        unpackAs<12>(in.data(), out.data(), pairs);
    }
}

} // namespace recorder::detail
