// AVX2 kernels; each returns how far it got and leaves the rest to the scalar kernels. Built with -mavx2
// and called only through the AVX2 table, which the dispatcher picks only on processors that run it.
#pragma once

#include "kernels/kernel_table.h"

namespace pixmill::kernels::avx2 {

int bayer8Row(const BayerRow& row, int begin);
int bayer16Row(const BayerRow& row, int begin);
int bayerHalf8Row(const BayerHalfRow& row, int begin);
std::size_t unpack10(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t unpack12(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t monoShift(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels, int shift);
std::size_t monoPacked(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv411(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv422(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv422Packed(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t yuv444(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
std::size_t mirrorRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                      std::size_t bytesPerPixel);
void flipRows(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes, std::size_t rows);
void flipRowsStreaming(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes, std::size_t rows);
TurnExtent rotate90(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                    std::size_t bytesPerPixel);
TurnExtent rotate270(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t height,
                     std::size_t bytesPerPixel);

extern const KernelTable kTable;

} // namespace pixmill::kernels::avx2
