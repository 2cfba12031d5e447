// Half-size Bayer cells: each 2x2 cell of an 8-bit mosaic becomes one BGR8 pixel.
//
//   greenFirst          otherwise
//   G1 C1               C1 G1        C1: the upper row's colour (red when redTop, else blue)
//   C2 G2               G2 C2        C2: the lower row's colour
//
// Output pixel: the red and blue samples as they are, green the rounded mean (G1 + G2 + 1) >> 1.
#include "kernels/scalar/scalar_kernels.h"

namespace pixmill::kernels::scalar {

int bayerHalf8Row(const BayerHalfRow& row, int begin) {
    const int colourTop = row.greenFirst ? 1 : 0; // offset of C1 in the upper pair, G1 at the other
    const int colourBottom = 1 - colourTop;       // offset of C2 in the lower pair, G2 at the other
    const int blueByte = row.redTop ? 2 : 0;      // where C1 goes in B, G, R
    for (int c = begin; c < row.cells; ++c) {
        const std::uint8_t* up = row.top + 2 * c;
        const std::uint8_t* down = row.bottom + 2 * c;
        std::uint8_t* out = row.dst + 3 * c;
        const unsigned g1 = up[1 - colourTop];
        const unsigned g2 = down[1 - colourBottom];
        out[blueByte] = up[colourTop];
        out[1] = static_cast<std::uint8_t>((g1 + g2 + 1) >> 1);
        out[2 - blueByte] = down[colourBottom];
    }
    return row.cells;
}

} // namespace pixmill::kernels::scalar
