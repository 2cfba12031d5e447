// The AVX2 kernel table; workers without an AVX2 kernel use the SSE2 or scalar one.
#include "kernels/avx2/avx2_kernels.h"
#include "kernels/scalar/scalar_kernels.h"
#include "kernels/sse2/sse2_kernels.h"

namespace pixmill::kernels::avx2 {

constinit const KernelTable kTable = {
    .name = "avx2",
    .bayer8Row = bayer8Row,
    .bayer16Row = bayer16Row,
    .bayerHalf8Row = bayerHalf8Row,
    .unpack10 = unpack10,
    .unpack12 = unpack12,
    .monoShift = monoShift,
    .monoPacked = monoPacked,
    .yuv411 = yuv411,
    .yuv422 = yuv422,
    .yuv422Packed = yuv422Packed,
    .yuv444 = yuv444,
    .mirrorRow = mirrorRow,
    .flipRows = flipRows,
    .flipRowsStreaming = flipRowsStreaming,
    .rotate90 = rotate90,
    .rotate270 = rotate270,
    // Measured: the vector loads and extracts gain nothing over the scalar wide loads (store-bound).
    .histogramPairs = scalar::histogramPairs,
    .histogramFold = sse2::histogramFold,
    .histogramRow = scalar::histogramRow,
    .histogramTriplets = scalar::histogramTriplets,
};

} // namespace pixmill::kernels::avx2
