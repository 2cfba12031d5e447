// The table of plain kernels: the reference every vector table is compared with.
#include "kernels/scalar/scalar_kernels.h"

namespace pixmill::kernels::scalar {

constinit const KernelTable kTable = {
    .name = "scalar",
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
    .flipRowsStreaming = flipRows,
    .rotate90 = rotate90,
    .rotate270 = rotate270,
    .histogramPairs = histogramPairs,
    .histogramFold = histogramFold,
    .histogramRow = histogramRow,
    .histogramTriplets = histogramTriplets,
};

} // namespace pixmill::kernels::scalar
