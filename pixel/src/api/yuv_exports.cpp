// Exports of the YUV workers.
#include "api/guarded.h"
#include "dispatch/cpu_features.h"
#include "kernels/scalar/scalar_kernels.h"
#include "pixmill.h"
#include "planes/count_planes.h"

#include <cstddef>

namespace pixmill::api {
namespace {

// Groups whose first byte lies before src + count.
constexpr std::size_t groupsIn(std::uint32_t count, std::size_t groupBytes) {
    return (static_cast<std::size_t>(count) + groupBytes - 1) / groupBytes;
}

using PlaneFn = void (*)(const kernels::KernelTable&, const std::uint8_t*, std::uint8_t*, std::size_t);
using ScalarFn = std::size_t (*)(const std::uint8_t*, std::uint8_t*, std::size_t);

void convert(PlaneFn plane, const void* src, void* dst, std::uint32_t count, std::size_t groupBytes) {
    if (src != nullptr && dst != nullptr) {
        plane(dispatch::activeKernels(), static_cast<const std::uint8_t*>(src),
              static_cast<std::uint8_t*>(dst), groupsIn(count, groupBytes));
    }
}

void convertScalar(ScalarFn kernel, const void* src, void* dst, std::uint32_t count, std::size_t groupBytes) {
    if (src != nullptr && dst != nullptr) {
        kernel(static_cast<const std::uint8_t*>(src), static_cast<std::uint8_t*>(dst),
               groupsIn(count, groupBytes));
    }
}

} // namespace
} // namespace pixmill::api

using pixmill::api::guarded;
namespace api = pixmill::api;
namespace planes = pixmill::planes;
namespace scalar = pixmill::kernels::scalar;

extern "C" {

void ConvertYUV411toBGR8(const void* src, void* dst, uint32_t count) {
    guarded([&] { api::convert(planes::yuv411, src, dst, count, 6); });
}

void ConvertYUV411PackedtoBGR8(const void* src, void* dst, uint32_t count) {
    guarded([&] { api::convertScalar(scalar::yuv411Packed, src, dst, count, 9); });
}

void ConvertYUV422toBGR8(const void* src, void* dst, uint32_t count) {
    guarded([&] { api::convert(planes::yuv422, src, dst, count, 4); });
}

void ConvertYUV422PackedtoBGR8(const void* src, void* dst, uint32_t count) {
    guarded([&] { api::convert(planes::yuv422Packed, src, dst, count, 6); });
}

void ConvertYUV444toBGR8(const void* src, void* dst, uint32_t count) {
    guarded([&] { api::convert(planes::yuv444, src, dst, count, 3); });
}

// Only the low 8 bits of the field flag count. An odd or zero width has no row layout and writes nothing.
void ConvertYUV422toBGR8Interlaced(const void* src, void* dst, uint32_t count, int32_t fieldFlag,
                                   uint32_t width) {
    guarded([&] {
        if (src == nullptr || dst == nullptr || width == 0 || width % 2 != 0) {
            return;
        }
        const bool upperField = (static_cast<uint32_t>(fieldFlag) & 0xFFu) != 0;
        planes::yuv422Interlaced(pixmill::dispatch::activeKernels(), static_cast<const uint8_t*>(src),
                                 static_cast<uint8_t*>(dst), api::groupsIn(count, 4), upperField, width);
    });
}

} // extern "C"
