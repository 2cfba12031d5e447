// The table of row kernels one instruction set offers; the library picks one table at load.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixmill::kernels {

// One interior row of a Bayer mosaic (a row with a row above and below it) and where its output goes.
// Every row is either "G C G C ..." (greenFirst) or "C G C G ...", where C is the row's own colour (red or
// blue); the rows above and below hold green and the other colour.
struct BayerRow {
    const void* above = nullptr; // samples of row y - 1 (uint8_t or uint16_t)
    const void* row = nullptr;   // samples of row y
    const void* below = nullptr; // samples of row y + 1
    std::uint8_t* dst = nullptr; // first output byte of row y
    int width = 0;               // even, at least 2
    bool greenFirst = false;     // pixel 0 of the row is green
    bool rowColourFirst = false; // the row's own colour is byte 0 of each output pixel (the other is byte 2)
    int shift = 0;               // right shift from 16-bit samples to output bytes (2 or 4; 0 for 8-bit)
};

// Writes whole cells (2 pixels) of the row's interior from pixel `begin` (even, >= 2) on and returns where
// it stopped (even, <= width - 2). The caller finishes the rest of the row with the scalar kernels.
using BayerRowFn = int (*)(const BayerRow& row, int begin);

// One row of 2x2 cells of an 8-bit Bayer mosaic, each cell giving one BGR8 pixel of a half-size image.
// The two greens of a cell always lie on a diagonal: top-left and bottom-right (greenFirst) or top-right
// and bottom-left; the red and blue samples fill the other two places, red in the top row (redTop) or in
// the bottom row.
struct BayerHalfRow {
    const std::uint8_t* top = nullptr;    // samples of the cell's upper row (source row 2j)
    const std::uint8_t* bottom = nullptr; // samples of its lower row (source row 2j + 1)
    std::uint8_t* dst = nullptr;          // first output byte of row j, 3 bytes (B, G, R) per cell
    int cells = 0;                        // cells in the row: floor(source width / 2)
    bool greenFirst = false;              // sample 0 of the upper row is green
    bool redTop = false;                  // red lies in the upper row of the cell, blue in the lower
};

// Writes whole cells from cell `begin` on and returns where it stopped (<= cells); the scalar kernel
// finishes the row. Per cell: B and R are their samples, G = (g1 + g2 + 1) >> 1.
using BayerHalfRowFn = int (*)(const BayerHalfRow& row, int begin);

// Count-based kernels write whole units from the start and return how many units they did; the scalar
// kernel of the same name finishes from there.
// Unpackers: groups of 12 packed bytes into 8 16-bit little-endian values (dst needs no alignment).
using UnpackFn = std::size_t (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
// 16-bit pixels to grey BGR8: ((v >> shift) mod 256) three times.
using MonoShiftFn = std::size_t (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels,
                                    int shift);
// 3-byte packed groups to two grey BGR8 pixels (bytes 0 and 2).
using MonoPackedFn = std::size_t (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
// YUV groups to BGR8.
using YuvFn = std::size_t (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups);
// Mirror of one row: dst pixel i = src pixel width - 1 - i, for pixels of bytesPerPixel bytes.
using MirrorRowFn = std::size_t (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                                    std::size_t bytesPerPixel);
// Copies `rows` rows of rowBytes in reverse order (stored row j = source row rows - 1 - j). flipRows keeps
// the output in the cache; flipRowsStreaming bypasses it where the instruction set can, for frames too
// large to stay there.
using FlipRowsFn = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t rowBytes,
                            std::size_t rows);
// The part of a quarter turn's output a kernel wrote: stored rows [0, rows), pixels [0, columns) of each.
struct TurnExtent {
    std::size_t rows;
    std::size_t columns;
};
// A quarter-turn rotation into bottom-up output (tiled, so it takes the plane: width x height source
// pixels, `width` output rows of `height` pixels). The scalar kernel finishes the rest.
using QuarterTurnFn = TurnExtent (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t width,
                                     std::size_t height, std::size_t bytesPerPixel);

// Histogram rows. Counting is bound by one counter store per sample, which vector units do not speed up
// (scattered increments do not vectorise); the kernels load several samples per access instead.
// Pairs of 8-bit samples (a, b) at pixels 2i and 2i + 1 counted at pairs[a | b << 8] (65536 counters):
// one store per two samples. Returns how many samples it did (even).
using HistogramPairsFn = std::size_t (*)(const std::uint8_t* row, std::size_t width, std::uint32_t* pairs);
// Adds a pair table to the counters of its two samples' sites: first[a] gains every pair whose first sample
// is a, second[b] every pair whose second sample is b.
using HistogramFoldFn = void (*)(const std::uint32_t* pairs, std::uint32_t* first, std::uint32_t* second);
// 16-bit samples: pixel 2i counted in even[v & mask], pixel 2i + 1 in odd[v & mask]; even and odd may be
// the same counters. Returns how many samples it did.
using HistogramRowFn = std::size_t (*)(const std::uint16_t* row, std::size_t width, std::uint32_t* even,
                                       std::uint32_t* odd, std::uint32_t mask);
// Interleaved 8-bit colour pixels: byte 0 of each pixel counted in first, 1 in second, 2 in third.
// Returns how many pixels it did.
using HistogramTripletsFn = std::size_t (*)(const std::uint8_t* row, std::size_t width, std::uint32_t* first,
                                            std::uint32_t* second, std::uint32_t* third);

struct KernelTable {
    const char* name;
    BayerRowFn bayer8Row;
    BayerRowFn bayer16Row;
    BayerHalfRowFn bayerHalf8Row;
    UnpackFn unpack10;
    UnpackFn unpack12;
    MonoShiftFn monoShift;
    MonoPackedFn monoPacked;
    YuvFn yuv411;
    YuvFn yuv422;
    YuvFn yuv422Packed; // 12-bit pairs U/Y0, V/Y1 of which only the high bytes count
    YuvFn yuv444;
    MirrorRowFn mirrorRow;
    FlipRowsFn flipRows;
    FlipRowsFn flipRowsStreaming;
    QuarterTurnFn rotate90;
    QuarterTurnFn rotate270;
    HistogramPairsFn histogramPairs;
    HistogramFoldFn histogramFold;
    HistogramRowFn histogramRow;
    HistogramTripletsFn histogramTriplets;
};

enum class Isa { Scalar, Sse2, Avx2 };

// The table of an instruction set; tests compare tables directly. Call only when the processor runs it
// (dispatch::isaAvailable); a build without x86 kernels answers with the scalar table.
const KernelTable& table(Isa isa);

} // namespace pixmill::kernels
