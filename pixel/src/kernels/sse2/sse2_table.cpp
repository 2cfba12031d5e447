// The SSE2 kernel table; workers without an SSE2 kernel use the scalar one, which then does the whole job.
#include "kernels/scalar/scalar_kernels.h"
#include "kernels/sse2/sse2_kernels.h"

namespace pixmill::kernels::sse2 {

constinit const KernelTable kTable = {
    .name = "sse2",
    .bayer8Row = bayer8Row,
    .bayer16Row = bayer16Row,
    .bayerHalf8Row = bayerHalf8Row,
    .unpack10 = unpack10,
    .unpack12 = unpack12,
    .monoShift = monoShift,
    .monoPacked = scalar::monoPacked, // an SSE2 gather of bytes 0 and 2 measured slower than the plain loop
    .yuv411 = yuv411,
    .yuv422 = yuv422,
    .yuv422Packed = scalar::yuv422Packed, // byte shuffles begin with SSSE3
    .yuv444 = yuv444,
    .mirrorRow = mirrorRow,
    .flipRows = scalar::flipRows,
    .flipRowsStreaming = flipRowsStreaming,
    .rotate90 = rotate90,
    .rotate270 = rotate270,
    // Measured: the vector loads and extracts gain nothing over the scalar wide loads (store-bound).
    .histogramPairs = scalar::histogramPairs,
    .histogramFold = histogramFold,
    .histogramRow = scalar::histogramRow,
    .histogramTriplets = scalar::histogramTriplets,
};

} // namespace pixmill::kernels::sse2
