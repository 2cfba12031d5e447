// Count-based workers over whole buffers: the chosen kernel does what it can, the scalar kernel the rest.
#pragma once

#include "kernels/kernel_table.h"

#include <cstddef>
#include <cstdint>

namespace pixmill::planes {

void unpack10(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
              std::size_t groups);
void unpack12(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
              std::size_t groups);

void monoShift(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
               std::size_t pixels, int shift);
void monoPacked(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
                std::size_t groups);

void yuv411(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t groups);
void yuv422(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t groups);
void yuv422Packed(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t groups);
void yuv444(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t groups);

// One field of interlaced YUV 4:2:2 into every other output row: rows 0, 2, ... for the upper field, 1, 3,
// ... otherwise. width is even and non-zero.
void yuv422Interlaced(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
                      std::size_t groups, bool upperField, std::size_t width);

} // namespace pixmill::planes
