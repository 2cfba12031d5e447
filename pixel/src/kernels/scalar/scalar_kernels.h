// The plain reference kernels: every rule of the library stated once, and the finisher of every vector
// kernel.
#pragma once

#include "kernels/kernel_table.h"

namespace pixmill::kernels::scalar {

// Interior cells of one Bayer row; see BayerRowFn.
int bayer8Row(const BayerRow& row, int begin);
int bayer16Row(const BayerRow& row, int begin);

// The first or last row of a frame (row.above and row.below unused): `adjacent` is its one neighbour row.
void bayer8EdgeRow(const BayerRow& row, const void* adjacent);
void bayer16EdgeRow(const BayerRow& row, const void* adjacent);

// Finishes an interior row after the cell kernels: pixels 0, 1, [from, width - 1) and width - 1.
void bayer8RowEnds(const BayerRow& row, int from);
void bayer16RowEnds(const BayerRow& row, int from);

// Half-size cells of one 8-bit Bayer row pair; see BayerHalfRowFn.
int bayerHalf8Row(const BayerHalfRow& row, int begin);

std::size_t unpack10(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t unpack12(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);

std::size_t monoShift(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, int shift);
std::size_t monoPacked(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);

std::size_t yuv411(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv411Packed(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv422(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv422Packed(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv444(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);

void rgb8ToBgr8(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels);
void rgb12PackedToBgr8(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels);
void bgr10V2PackedToBgr8(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels);

std::size_t mirrorRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                      std::size_t bytesPerPixel);
void flipRows(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes, std::size_t rows);
TurnExtent rotate90(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                    std::size_t bytesPerPixel);
TurnExtent rotate270(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                     std::size_t bytesPerPixel);

// Part of a quarter turn's output: stored rows [rowBegin, rowEnd), pixels [columnBegin, columnEnd).
struct TurnRegion {
    std::size_t rowBegin, rowEnd;
    std::size_t columnBegin, columnEnd;
};
void rotate90Region(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                    std::size_t bytesPerPixel, const TurnRegion& region);
void rotate270Region(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                     std::size_t bytesPerPixel, const TurnRegion& region);

std::size_t histogramPairs(const std::uint8_t* row, std::size_t width, std::uint32_t* pairs);
void histogramFold(const std::uint32_t* pairs, std::uint32_t* first, std::uint32_t* second);
std::size_t histogramRow(const std::uint16_t* row, std::size_t width, std::uint32_t* even, std::uint32_t* odd,
                         std::uint32_t mask);
std::size_t histogramTriplets(const std::uint8_t* row, std::size_t width, std::uint32_t* first,
                              std::uint32_t* second, std::uint32_t* third);

extern const KernelTable kTable;

} // namespace pixmill::kernels::scalar
