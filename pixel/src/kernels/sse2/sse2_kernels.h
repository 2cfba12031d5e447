// SSE2 kernels (the x86-64 baseline); each returns how far it got and leaves the rest to the scalar kernels.
#pragma once

#include "kernels/kernel_table.h"

namespace pixmill::kernels::sse2 {

int bayer8Row(const BayerRow& row, int begin);
int bayer16Row(const BayerRow& row, int begin);
int bayerHalf8Row(const BayerHalfRow& row, int begin);
std::size_t unpack10(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t unpack12(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t monoShift(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, int shift);
std::size_t yuv411(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv422(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv444(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t mirrorRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                      std::size_t bytesPerPixel);
void flipRowsStreaming(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes, std::size_t rows);
void histogramFold(const std::uint32_t* pairs, std::uint32_t* first, std::uint32_t* second);
TurnExtent rotate90(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                    std::size_t bytesPerPixel);
TurnExtent rotate270(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                     std::size_t bytesPerPixel);

extern const KernelTable kTable;

} // namespace pixmill::kernels::sse2
