// Whole-frame half-size demosaic: one BGR8 pixel per 2x2 cell, row pairs by the chosen kernel.
#pragma once

#include "kernels/kernel_table.h"
#include "planes/bayer_plane.h"

#include <cstddef>
#include <cstdint>

namespace pixmill::planes {

// An 8-bit Bayer frame as demosaicHalf() sees it. A last odd row or column has no cell and is not read.
struct BayerHalfFrame {
    const std::uint8_t* src = nullptr; // top row of samples
    std::ptrdiff_t srcStride = 0;      // bytes from one source row to the next
    std::uint8_t* dst = nullptr;       // top output row
    std::ptrdiff_t dstStride = 0;      // bytes from one output row to the next (negative: bottom-up)
    int cellsWide = 0;                 // output width: floor(source width / 2)
    int cellsHigh = 0;                 // output height: floor(source height / 2)
    bool greenFirst = false;           // see kernels::BayerHalfRow
    bool redTop = false;
};

// Describes a source frame of width x height samples (each at least 2) for demosaicHalf().
BayerHalfFrame bayerHalfFrame(BayerPhase phase, const std::uint8_t* src, std::ptrdiff_t srcStride,
                              std::uint8_t* dst, std::ptrdiff_t dstStride, int width, int height);

// Writes cellsHigh rows of cellsWide BGR8 pixels with `kernels`.
void demosaicHalf(const kernels::KernelTable& kernels, const BayerHalfFrame& frame);

} // namespace pixmill::planes
