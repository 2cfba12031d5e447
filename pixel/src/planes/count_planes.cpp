// Splits each count-based job between the chosen kernel and the scalar finisher.
#include "planes/count_planes.h"

#include "kernels/scalar/scalar_kernels.h"

namespace pixmill::planes {

namespace scalar = kernels::scalar;

namespace {

// Runs `fast` over the units, then `finish` (the scalar kernel) over what it left; each unit takes
// SrcBytes of input and DstBytes of output.
template <std::size_t SrcBytes, std::size_t DstBytes, typename Fast, typename Finish, typename... Extra>
void split(Fast fast, Finish finish, const std::uint8_t* src, std::uint8_t* dst, std::size_t units,
           Extra... extra) {
    const std::size_t done = fast(src, dst, units, extra...);
    finish(src + SrcBytes * done, dst + DstBytes * done, units - done, extra...);
}

} // namespace

void unpack10(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
              std::size_t groups) {
    split<12, 16>(kernels.unpack10, scalar::unpack10, src, dst, groups);
}

void unpack12(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
              std::size_t groups) {
    split<12, 16>(kernels.unpack12, scalar::unpack12, src, dst, groups);
}

void monoShift(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
               std::size_t pixels, int shift) {
    split<2, 3>(kernels.monoShift, scalar::monoShift, src, dst, pixels, shift);
}

void monoPacked(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
                std::size_t groups) {
    split<3, 6>(kernels.monoPacked, scalar::monoPacked, src, dst, groups);
}

void yuv411(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t groups) {
    split<6, 12>(kernels.yuv411, scalar::yuv411, src, dst, groups);
}

void yuv422(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t groups) {
    split<4, 6>(kernels.yuv422, scalar::yuv422, src, dst, groups);
}

void yuv422Packed(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t groups) {
    split<6, 6>(kernels.yuv422Packed, scalar::yuv422Packed, src, dst, groups);
}

void yuv444(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t groups) {
    split<3, 3>(kernels.yuv444, scalar::yuv444, src, dst, groups);
}

void yuv422Interlaced(const kernels::KernelTable& kernels, const std::uint8_t* src, std::uint8_t* dst,
                      std::size_t groups, bool upperField, std::size_t width) {
    const std::size_t rowBytes = 3 * width;
    const std::size_t groupsPerRow = width / 2;
    std::uint8_t* out = dst + (upperField ? 0 : rowBytes);
    while (groups > 0) {
        const std::size_t n = groups < groupsPerRow ? groups : groupsPerRow;
        yuv422(kernels, src, out, n);
        src += 4 * n;
        out += 2 * rowBytes;
        groups -= n;
    }
}

} // namespace pixmill::planes
