// Walks a Bayer frame two rows at a time: the chosen kernel takes what it can of each cell row, the scalar
// kernel finishes it.
#include "planes/bayer_half_plane.h"

#include "kernels/scalar/scalar_kernels.h"

namespace pixmill::planes {

BayerHalfFrame bayerHalfFrame(BayerPhase phase, const std::uint8_t* src, std::ptrdiff_t srcStride,
                              std::uint8_t* dst, std::ptrdiff_t dstStride, int width, int height) {
    BayerHalfFrame f;
    f.src = src;
    f.srcStride = srcStride;
    f.dst = dst;
    f.dstStride = dstStride;
    f.cellsWide = width / 2;
    f.cellsHigh = height / 2;
    // The phase names the first two samples of the upper row.
    f.greenFirst = phase == BayerPhase::Gr || phase == BayerPhase::Gb;
    f.redTop = phase == BayerPhase::Gr || phase == BayerPhase::Rg;
    return f;
}

void demosaicHalf(const kernels::KernelTable& kernels, const BayerHalfFrame& f) {
    kernels::BayerHalfRow row;
    row.cells = f.cellsWide;
    row.greenFirst = f.greenFirst;
    row.redTop = f.redTop;
    for (int j = 0; j < f.cellsHigh; ++j) {
        row.top = f.src + 2 * j * f.srcStride;
        row.bottom = row.top + f.srcStride;
        row.dst = f.dst + j * f.dstStride;
        kernels::scalar::bayerHalf8Row(row, kernels.bayerHalf8Row(row, 0));
    }
}

} // namespace pixmill::planes
