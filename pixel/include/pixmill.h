/* Pixmill: GigE Vision camera frames to 8-bit BGR/RGB, unpacking, rotation and histograms. */
#ifndef PIXMILL_H
#define PIXMILL_H

#include <stdint.h>

/*
 * Conventions shared by every function below.
 *
 * Ownership: every buffer belongs to the caller. The library reads the source, writes the destination and
 * keeps no address after it returns; it allocates and frees nothing.
 *
 * Layout: images are stored row after row from the top row down without padding between rows; one BGR8 or
 * RGB8 row is exactly 3 x width bytes. Multi-byte values are little-endian. Rotation output is the one
 * exception: it is stored from the bottom row up.
 *
 * Counts: unsigned 32-bit numbers of source bytes unless a function says otherwise. Workers that process
 * groups of bytes round the count up to whole groups; the caller sizes source and destination for the
 * rounded count. Sizes are never checked against buffers: they are the caller's to respect.
 *
 * Errors: no function reports a status. A pixel-format code or command that a function does not handle,
 * and a null record, source or destination address, leave every buffer untouched.
 *
 * Thread safety: every function is re-entrant and may run on any number of threads at once on distinct
 * buffers. The only shared state is the processor-capability flag, written once while the library is
 * loaded, before any function can be called.
 *
 * Instruction sets: the kernels are chosen once while the library is loaded (AVX2 where the processor has
 * it, SSE2 otherwise on x86-64); every choice gives byte-identical results. The environment variable
 * PIXMILL_MAX_ISA=sse2 or =scalar caps the choice, for measurements.
 *
 * The header compiles as C and as C++.
 */

#if defined(__GNUC__)
#define PIXMILL_API __attribute__((visibility("default")))
#else
#define PIXMILL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* GigE Vision pixel-format codes the library acts on (32-bit values of the device's PixelFormat). */
enum PixmillPixelFormat {
    kPixmillMono8 = 0x01080001,
    kPixmillMono10 = 0x01100003,
    kPixmillMono10Packed = 0x010C0004,
    kPixmillMono12 = 0x01100005,
    kPixmillMono12Packed = 0x010C0006,
    kPixmillMono16 = 0x01100007,
    kPixmillBayerGR8 = 0x01080008,
    kPixmillBayerRG8 = 0x01080009,
    kPixmillBayerGB8 = 0x0108000A,
    kPixmillBayerBG8 = 0x0108000B,
    kPixmillBayerGR10 = 0x0110000C,
    kPixmillBayerRG10 = 0x0110000D,
    kPixmillBayerGB10 = 0x0110000E,
    kPixmillBayerBG10 = 0x0110000F,
    kPixmillBayerGR12 = 0x01100010,
    kPixmillBayerRG12 = 0x01100011,
    kPixmillBayerGB12 = 0x01100012,
    kPixmillBayerBG12 = 0x01100013,
    kPixmillBayerGR10Packed = 0x010C0026,
    kPixmillBayerRG10Packed = 0x010C0027,
    kPixmillBayerGB10Packed = 0x010C0028,
    kPixmillBayerBG10Packed = 0x010C0029,
    kPixmillBayerGR12Packed = 0x010C002A,
    kPixmillBayerRG12Packed = 0x010C002B,
    kPixmillBayerGB12Packed = 0x010C002C,
    kPixmillBayerBG12Packed = 0x010C002D,
    kPixmillBayerGR16 = 0x0110002E, /* 16-bit Bayer: histograms only */
    kPixmillBayerRG16 = 0x0110002F,
    kPixmillBayerGB16 = 0x01100030,
    kPixmillBayerBG16 = 0x01100031,
    kPixmillRGB8 = 0x02180014, /* 8-bit colour, three interleaved channels: histograms only */
    kPixmillBGR8 = 0x02180015
};

/* Command codes of Query and CustumFeature. */
enum PixmillCommand {
    kPixmillCommandRotate = 1002,       /* record: RotateRecord */
    kPixmillCommandUnpack = 1003,       /* record: UnpackRecord */
    kPixmillCommandBayerToRgb = 1007,   /* record: ImageDescriptor */
    kPixmillCommandBayerToBgr = 1008,   /* record: ImageDescriptor */
    kPixmillCommandMonoToGrey = 1009,   /* record: ImageDescriptor */
    kPixmillCommandMonoToGreyAlt = 1010 /* record: ImageDescriptor; same action as 1009 */
};

/* A frame handed to the Bayer and mono dispatchers and the Bayer phase workers. */
typedef struct ImageDescriptor {
    uint32_t pixelFormat; /* one of PixmillPixelFormat */
    uint32_t width;       /* pixels per row */
    uint32_t height;      /* rows */
    uint32_t reserved;    /* never read */
    const void* data;     /* first byte of the top row */
} ImageDescriptor;

/* The record of UnPackImage: the source address is the second field. */
typedef struct UnpackRecord {
    uint32_t pixelFormat;
    const void* data; /* packed source bytes */
} UnpackRecord;

/* The record of RotateImage. Only the low 16 bits of width and height are used. */
typedef struct RotateRecord {
    uint32_t width;
    uint32_t height;
    uint32_t reserved;
    uint32_t bytesPerPixel;
    int16_t angle;    /* degrees: 0, 90, 180, 270, -90, -180, -270 */
    const void* data; /* source, top row first */
} RotateRecord;

/* Parameter block of Query and CustumFeature: the command code followed by that command's record. */
typedef struct CommandRecord {
    uint32_t command;
    union {
        RotateRecord rotate;   /* command 1002 */
        UnpackRecord unpack;   /* command 1003 */
        ImageDescriptor image; /* commands 1007 to 1010 */
    } record;
} CommandRecord;

/* ---- Bayer demosaicing ------------------------------------------------------------------------------
 * Bilinear interpolation of a Bayer mosaic into 3 x width x height bytes at dst, top row first. Each phase
 * worker accepts exactly the five codes of its phase (8-bit, 10-bit, 12-bit, and the 10- and 12-bit packed
 * codes for data already unpacked to 16-bit values); 10-bit values are shifted right by 2, 12-bit values by
 * 4, and the low 8 bits are written (no clamping). Odd width or height, a zero size, a side above 2^27
 * pixels or another code leaves dst untouched. context and countRef are not used.
 */
PIXMILL_API void ConvertBayGrToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayRgToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayGbToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayBgToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayGrToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayRgToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayGbToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
PIXMILL_API void ConvertBayBgToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);

/* Picks the RGB phase worker from the code: all twenty Bayer codes (packed codes: data already unpacked). */
PIXMILL_API void ConvertBayerToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);
/* Picks the BGR phase worker from the code: the twelve 8-, 10- and 12-bit codes only. */
PIXMILL_API void ConvertBayerToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                   const uint32_t* countRef);

/* Packed Bayer (the eight packed codes only): unpacks *packedCountRef bytes of desc->data into unpackBuf
 * (2 bytes per pixel, rounded up to whole groups of 8 values), then demosaics unpackBuf into dst. */
PIXMILL_API void ConvertBayerPackedToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                         const uint32_t* countRef, void* unpackBuf,
                                         const uint32_t* packedCountRef);
PIXMILL_API void ConvertBayerPackedToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                         const uint32_t* countRef, void* unpackBuf,
                                         const uint32_t* packedCountRef);

/* Half-size Bayer to BGR8, for showing a frame at half size or less: each 2x2 cell of the mosaic gives one
 * pixel, blue and red from their samples and green the rounded mean of the cell's two greens,
 * (g1 + g2 + 1) >> 1. The four 8-bit Bayer codes only. The output is floor(width / 2) x floor(height / 2)
 * pixels, 3 x floor(width / 2) bytes per row, top row first; a last odd row or column of the source is
 * dropped. A width or height below 2 or above 2^27, a null descriptor, data or dst, or another code leaves
 * dst untouched. context and countRef are not used. */
PIXMILL_API void ConvertBayerToBgrHalf(uint32_t context, const ImageDescriptor* desc, void* dst,
                                       const uint32_t* countRef);

/* ---- Mono and packed ---------------------------------------------------------------------------------
 * Mono10 or Mono12 frame to grey BGR8: *countRef source bytes, ceil(count / 2) pixels. Width and height are
 * not read. ConvertMonoToRgb is the same entry. */
PIXMILL_API void ConvertMonoToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                  const uint32_t* countRef);
PIXMILL_API void ConvertMonoToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                  const uint32_t* countRef);

/* Mono10Packed or Mono12Packed: unpacks *packedCountRef bytes into unpackBuf (16-bit values), and converts
 * *countRef packed bytes to grey BGR8 at dst (top 8 bits of each pixel). ConvertMonoPackedToRgb is the
 * same entry. */
PIXMILL_API void ConvertMonoPackedToBgr(uint32_t context, const ImageDescriptor* desc, void* dst,
                                        const uint32_t* countRef, void* unpackBuf,
                                        const uint32_t* packedCountRef);
PIXMILL_API void ConvertMonoPackedToRgb(uint32_t context, const ImageDescriptor* desc, void* dst,
                                        const uint32_t* countRef, void* unpackBuf,
                                        const uint32_t* packedCountRef);

/* Plain mono workers; count in source bytes, output grey BGR8 (each value three times).
 * Mono10: (v >> 2) mod 256, Mono12: (v >> 4) mod 256, ceil(count / 2) pixels each.
 * Mono16Packed: the lower-addressed byte of each 16-bit pixel, ceil(count / 2) pixels.
 * MonoPacked: bytes 0 and 2 of each 3-byte group (Mono10Packed and Mono12Packed), 2 x ceil(count / 3). */
PIXMILL_API void ConvertMono10ToBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertMono12ToBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertMono16PackedToBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertMonoPackedToBGR8(const void* src, void* dst, uint32_t count);

/* RGB workers; count in source bytes.
 * RGB8 to BGR8: floor(count / 3) pixels, a trailing partial pixel is ignored.
 * RGB12Packed (16-bit R, G, B, 12 significant bits): ceil(count / 6) pixels, each value shifted right by 4.
 * BGR10V2Packed (32-bit word: red bits 0-9, green 10-19, blue 20-29): ceil(count / 4) pixels. */
PIXMILL_API void ConvertRGB8toBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertRGB12PackedtoBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertBGR10V2PackedtoBGR8(const void* src, void* dst, uint32_t count);

/* Unpackers: ceil(count / 12) groups of 12 packed bytes, 8 16-bit values each, written to dst in pixel
 * order. A count of 0 or below writes nothing. 12-bit: a = b0 x 16 + (b1 & 0x0F), b = b2 x 16 + (b1 >> 4).
 * 10-bit: a = b0 x 4 + (b1 & 3), b = b2 x 4 + ((b1 >> 4) & 3). */
PIXMILL_API void Convert8a_4b_4a_8bTo16_16_MMX_I(const void* src, void* dst, int32_t count);
PIXMILL_API void Convert8a_2b_2a_8bTo16_16_MMX_I(const void* src, void* dst, int32_t count);

/* Unpacks *countRef bytes of record->data into dst by the record's code: Mono10Packed and the 10-bit packed
 * Bayer codes use the 10-bit unpacker, Mono12Packed and the 12-bit packed Bayer codes the 12-bit one. */
PIXMILL_API void UnPackImage(uint32_t context, const UnpackRecord* record, void* dst,
                             const uint32_t* countRef);

/* ---- YUV ---------------------------------------------------------------------------------------------
 * YUV to BGR8 with the integer equation C = Y - 16, D = U - 128, E = V - 128,
 * B = (298C + 516D + 128) >> 8, G = (298C - 100D - 208E + 128) >> 8, R = (298C + 409E + 128) >> 8, each
 * clamped to 0..255. Whole groups are converted while a group starts before src + count (a trailing partial
 * group counts as whole). Group layouts: 411 U Y0 Y1 V Y2 Y3; 411Packed 9 bytes (U, Y0, Y1, V, Y2, Y3 in
 * 12-bit packing, high bytes used); 422 U Y0 V Y1; 422Packed 6 bytes; 444 U Y V. */
PIXMILL_API void ConvertYUV411toBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertYUV411PackedtoBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertYUV422toBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertYUV422PackedtoBGR8(const void* src, void* dst, uint32_t count);
PIXMILL_API void ConvertYUV444toBGR8(const void* src, void* dst, uint32_t count);

/* One field of interlaced YUV 4:2:2 (width pixels per row) into every other row of a BGR8 frame: a
 * non-zero field flag (low 8 bits of the argument) fills rows 0, 2, 4, ..., zero fills rows 1, 3, 5, ....
 * The rows in between are not touched. An odd or zero width writes nothing. */
PIXMILL_API void ConvertYUV422toBGR8Interlaced(const void* src, void* dst, uint32_t count, int32_t fieldFlag,
                                               uint32_t width);

/* ---- Rotation ----------------------------------------------------------------------------------------
 * Rotates *width x *height pixels of bytesPerPixel bytes clockwise and stores the result bottom-up (the
 * first stored row is the bottom row of the rotated image). Output: width x height x bytesPerPixel bytes;
 * quarter turns have height pixels per row. Source and destination must not overlap. context is unused. */
PIXMILL_API void Rotate0Image(uint32_t context, const void* src, void* dst, uint32_t bytesPerPixel,
                              const uint16_t* width, const uint16_t* height);
PIXMILL_API void Rotate90Image(uint32_t context, const void* src, void* dst, uint32_t bytesPerPixel,
                               const uint16_t* width, const uint16_t* height);
PIXMILL_API void Rotate180Image(uint32_t context, const void* src, void* dst, uint32_t bytesPerPixel,
                                const uint16_t* width, const uint16_t* height);
PIXMILL_API void Rotate270Image(uint32_t context, const void* src, void* dst, uint32_t bytesPerPixel,
                                const uint16_t* width, const uint16_t* height);

/* Chooses the rotation from record->angle (0; 90 or -270; 180 or -180; 270 or -90); any other angle leaves
 * dst untouched. The third argument is not used. */
PIXMILL_API void RotateImage(const RotateRecord* record, void* dst, const void* unused);

/* ---- Histograms ------------------------------------------------------------------------------------
 * Counts the values a camera delivered, before any conversion: Mono8, Mono10, Mono12, Mono16 and the 8-,
 * 10-, 12- and 16-bit Bayer codes (the packed codes: data already unpacked to 16-bit values), RGB8 and BGR8.
 * A frame is desc->width x desc->height samples (1 byte for the 8-bit mono and Bayer codes, 2 otherwise;
 * 3 bytes, one per channel, for RGB8 and BGR8) without padding.
 *
 * HistogramBits gives the depth of a code (8, 10, 12 or 16; 2^bits counters per histogram, higher bits of a
 * sample are ignored) and HistogramSites the number of histograms (1 for mono; 4 for Bayer, one per site
 * of the 2x2 cell in the order (even x, even y), (odd x, even y), (even x, odd y), (odd x, odd y) of frame
 * coordinates, so site 0 of BayerRG is red and site 3 blue; 3 for RGB8 and BGR8, one per channel in the
 * order of the bytes of a pixel, so site 0 of RGB8 is red and site 0 of BGR8 blue). Both answer 0 for a
 * code HistogramImage does not handle.
 *
 * HistogramImage sets bins (sites x 2^bits 32-bit counters) to the counts of the region, clipped to the
 * frame; a null region counts the whole frame. work is PIXMILL_HISTOGRAM_WORK_BYTES of 4-byte aligned
 * scratch, written by the 8-bit mono and Bayer codes only (they count pairs of samples there; RGB8 and
 * BGR8 need none, work may be null). A null descriptor, data or bins, a null work with an 8-bit mono or
 * Bayer code, a zero width or height, or another code leaves bins untouched.
 */
#define PIXMILL_HISTOGRAM_WORK_BYTES (2u * 65536u * 4u)

typedef struct PixmillRegion {
    uint32_t x; /* left column */
    uint32_t y; /* top row */
    uint32_t width;
    uint32_t height;
} PixmillRegion;

PIXMILL_API uint32_t HistogramBits(uint32_t pixelFormat);
PIXMILL_API uint32_t HistogramSites(uint32_t pixelFormat);
PIXMILL_API void HistogramImage(const ImageDescriptor* desc, const PixmillRegion* region, uint32_t* bins,
                                void* work);

/* ---- Command dispatch --------------------------------------------------------------------------------
 * 1002 RotateImage(record, dst, countRef); 1003 UnPackImage(context, record, unpackBuf, packedCountRef);
 * 1007 / 1008 Bayer to RGB / BGR (packed codes through the packed dispatchers); 1009 and 1010 mono to grey.
 * A null record or any other command does nothing. */
PIXMILL_API void Query(uint32_t context, const CommandRecord* record, void* dst, const uint32_t* countRef,
                       void* unpackBuf, const uint32_t* packedCountRef);
/* Query with its third argument dropped. */
PIXMILL_API void CustumFeature(uint32_t context, const CommandRecord* record, uint32_t unused, void* dst,
                               const uint32_t* countRef, void* unpackBuf, const uint32_t* packedCountRef);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXMILL_H */
