// Fuzz target: every export with hostile records and counts, over buffers of exactly the documented size.
//
// Input: the export (1 byte), the pixel-format code, sizes, counts and angles, then the pixel bytes
// (repeated to fill the source). Each buffer ends where its allocation ends, so the address sanitizer
// reports a byte read or written past it; a written front fence, or a destination changed by a call
// the header says must leave it untouched, aborts as a finding.
#include "guarded_buffer.h"
#include "pixmill.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

namespace {

using pixmill::test::GuardedBuffer;

// Larger buffers are skipped: they find nothing smaller ones do not, and cost time.
constexpr uint64_t kMaxBytes = uint64_t{1} << 20;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "pixmill_exports_fuzz: %s\n", what);
    std::abort();
}

// The Bayer codes by phase (GR, RG, GB, BG), in the header's order: 8, 10, 12 bit, 10 and 12 bit packed.
struct BayerCode {
    uint32_t code;
    int phase;
    bool eightBit;
    bool packed;
};
constexpr std::array<BayerCode, 20> kBayerCodes = {{
    {kPixmillBayerGR8, 0, true, false},        {kPixmillBayerRG8, 1, true, false},
    {kPixmillBayerGB8, 2, true, false},        {kPixmillBayerBG8, 3, true, false},
    {kPixmillBayerGR10, 0, false, false},      {kPixmillBayerRG10, 1, false, false},
    {kPixmillBayerGB10, 2, false, false},      {kPixmillBayerBG10, 3, false, false},
    {kPixmillBayerGR12, 0, false, false},      {kPixmillBayerRG12, 1, false, false},
    {kPixmillBayerGB12, 2, false, false},      {kPixmillBayerBG12, 3, false, false},
    {kPixmillBayerGR10Packed, 0, false, true}, {kPixmillBayerRG10Packed, 1, false, true},
    {kPixmillBayerGB10Packed, 2, false, true}, {kPixmillBayerBG10Packed, 3, false, true},
    {kPixmillBayerGR12Packed, 0, false, true}, {kPixmillBayerRG12Packed, 1, false, true},
    {kPixmillBayerGB12Packed, 2, false, true}, {kPixmillBayerBG12Packed, 3, false, true},
}};
constexpr std::array<uint32_t, 6> kMonoCodes = {kPixmillMono8,  kPixmillMono10,       kPixmillMono10Packed,
                                                kPixmillMono12, kPixmillMono12Packed, kPixmillMono16};

std::optional<BayerCode> bayerCode(uint32_t code) {
    for (const BayerCode& entry : kBayerCodes)
        if (entry.code == code)
            return entry;
    return std::nullopt;
}

class Input {
public:
    explicit Input(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t take(std::size_t count) {
        uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | (position_ < bytes_.size() ? bytes_[position_++] : 0);
        return value;
    }
    // Mostly a known code, sometimes any 32-bit value.
    uint32_t code() {
        const auto choice = static_cast<uint32_t>(take(1));
        if (choice < 200)
            return choice % 2 ? kBayerCodes[choice / 2 % kBayerCodes.size()].code
                              : kMonoCodes[choice / 2 % kMonoCodes.size()];
        return static_cast<uint32_t>(take(4));
    }
    // Mostly a small size, sometimes any 32-bit value.
    uint32_t size() {
        const auto mode = take(1);
        return mode < 224 ? static_cast<uint32_t>(take(1) + (mode & 3) * 256)
                          : static_cast<uint32_t>(take(4));
    }
    std::span<const uint8_t> rest() const { return bytes_.subspan(std::min(position_, bytes_.size())); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t position_ = 0;
};

uint64_t ceilDiv(uint64_t value, uint64_t by) {
    return (value + by - 1) / by;
}

// The source, filled from the input's pixel bytes, and the destinations of one call.
class Buffers {
public:
    Buffers(uint64_t source, uint64_t destination, uint64_t unpack, std::span<const uint8_t> pixels,
            unsigned misalign)
        : src_(GuardedBuffer::source(source, misalign)), dst_(destination, misalign, 0x3C, 0),
          unpack_(unpack, misalign, 0x3C, 0) {
        for (std::size_t done = 0; !pixels.empty() && done < src_.size();) {
            const std::size_t n = std::min(pixels.size(), src_.size() - done);
            std::memcpy(src_.data() + done, pixels.data(), n);
            done += n;
        }
    }
    const uint8_t* src() const { return src_.data(); }
    uint8_t* dst() { return dst_.data(); }
    uint8_t* unpack() { return unpack_.data(); }

    void check(bool mustBeUntouched) const { check(mustBeUntouched, mustBeUntouched); }
    void check(bool dstUntouched, bool unpackUntouched) const {
        if (!dst_.fencesIntact() || !unpack_.fencesIntact())
            finding("a byte before a destination was written");
        if ((dstUntouched && !dst_.untouched()) || (unpackUntouched && !unpack_.untouched()))
            finding("a call the header rejects wrote its destination");
    }

private:
    GuardedBuffer src_;
    GuardedBuffer dst_;
    GuardedBuffer unpack_;
};

bool fits(uint64_t a, uint64_t b = 0, uint64_t c = 0) {
    return a <= kMaxBytes && b <= kMaxBytes && c <= kMaxBytes;
}

bool bayerSizeRejected(uint32_t width, uint32_t height) {
    constexpr uint32_t kSide = uint32_t{1} << 27;
    return width == 0 || height == 0 || width % 2 || height % 2 || width > kSide || height > kSide;
}

using BayerExport = void (*)(uint32_t, const ImageDescriptor*, void*, const uint32_t*);

// A Bayer worker or dispatcher; accepts(code) says which codes it takes (unpacked data for packed codes).
template <typename Accepts>
void bayer(Input& input, unsigned misalign, BayerExport convert, Accepts accepts) {
    const uint32_t code = input.code();
    const uint32_t width = input.size();
    const uint32_t height = input.size();
    const std::optional<BayerCode> entry = bayerCode(code);
    const bool rejected = !entry || !accepts(*entry) || bayerSizeRejected(width, height);
    const uint64_t pixels = rejected ? 0 : uint64_t{width} * height;
    const uint64_t source = pixels * (entry && entry->eightBit ? 1 : 2);
    if (!fits(source, 3 * pixels))
        return;
    Buffers buffers(source, 3 * pixels, 0, input.rest(), misalign);
    const ImageDescriptor desc{code, width, height, 0, buffers.src()};
    const uint32_t count = static_cast<uint32_t>(source);
    convert(0, &desc, buffers.dst(), &count);
    buffers.check(rejected);
}

// The half-size conversion: the 8-bit unpacked codes, any size of at least 2x2 (odd sides rounded down).
void bayerHalf(Input& input, unsigned misalign) {
    const uint32_t code = input.code();
    const uint32_t width = input.size();
    const uint32_t height = input.size();
    const std::optional<BayerCode> entry = bayerCode(code);
    constexpr uint32_t kSide = uint32_t{1} << 27;
    const bool rejected = !entry || !entry->eightBit || entry->packed || width < 2 || height < 2 ||
                          width > kSide || height > kSide;
    const uint64_t source = rejected ? 0 : uint64_t{width} * height;
    const uint64_t output = rejected ? 0 : uint64_t{width / 2} * (height / 2) * 3;
    if (!fits(source, output))
        return;
    Buffers buffers(source, output, 0, input.rest(), misalign);
    const ImageDescriptor desc{code, width, height, 0, buffers.src()};
    ConvertBayerToBgrHalf(0, &desc, buffers.dst(), nullptr);
    buffers.check(rejected);
}

using PackedExport = void (*)(uint32_t, const ImageDescriptor*, void*, const uint32_t*, void*,
                              const uint32_t*);

// The packed code decides the unpacking; the size decides only the demosaicing after it.
void bayerPacked(Input& input, unsigned misalign, PackedExport convert) {
    const uint32_t code = input.code();
    const uint32_t width = input.size();
    const uint32_t height = input.size();
    const uint32_t packedCount = input.size();
    const std::optional<BayerCode> entry = bayerCode(code);
    const bool codeRejected = !entry || !entry->packed;
    const uint64_t groups = codeRejected ? 0 : ceilDiv(packedCount, 12);
    const uint64_t pixels = codeRejected || bayerSizeRejected(width, height) ? 0 : uint64_t{width} * height;
    const uint64_t unpack = std::max(16 * groups, 2 * pixels);
    if (!fits(12 * groups, 3 * pixels, unpack))
        return;
    Buffers buffers(12 * groups, 3 * pixels, unpack, input.rest(), misalign);
    const ImageDescriptor desc{code, width, height, 0, buffers.src()};
    const uint32_t count = static_cast<uint32_t>(2 * pixels);
    convert(0, &desc, buffers.dst(), &count, buffers.unpack(), &packedCount);
    buffers.check(pixels == 0, codeRejected);
}

void monoDispatch(Input& input, unsigned misalign, BayerExport convert) {
    const uint32_t code = input.code();
    const uint32_t count = input.size();
    const bool rejected = code != kPixmillMono10 && code != kPixmillMono12;
    const uint64_t pixels = rejected ? 0 : ceilDiv(count, 2);
    if (!fits(2 * pixels, 3 * pixels))
        return;
    Buffers buffers(2 * pixels, 3 * pixels, 0, input.rest(), misalign);
    const ImageDescriptor desc{code, input.size(), input.size(), 0, buffers.src()};
    convert(0, &desc, buffers.dst(), &count);
    buffers.check(rejected);
}

void monoPackedDispatch(Input& input, unsigned misalign, PackedExport convert) {
    const uint32_t code = input.code();
    const uint32_t count = input.size();
    const uint32_t packedCount = input.size();
    const bool rejected = code != kPixmillMono10Packed && code != kPixmillMono12Packed;
    const uint64_t groups = rejected ? 0 : ceilDiv(packedCount, 12);
    const uint64_t triples = rejected ? 0 : ceilDiv(count, 3);
    const uint64_t source = std::max(12 * groups, 3 * triples);
    if (!fits(source, 6 * triples, 16 * groups))
        return;
    Buffers buffers(source, 6 * triples, 16 * groups, input.rest(), misalign);
    const ImageDescriptor desc{code, input.size(), input.size(), 0, buffers.src()};
    convert(0, &desc, buffers.dst(), &count, buffers.unpack(), &packedCount);
    buffers.check(rejected);
}

// A count-based worker: groups of groupBytes source bytes, each giving outBytes destination bytes.
// wholeGroupsOnly drops a trailing partial group instead of rounding it up.
using CountExport = void (*)(const void*, void*, uint32_t);

void counted(Input& input, unsigned misalign, CountExport convert, uint64_t groupBytes, uint64_t outBytes,
             bool wholeGroupsOnly = false) {
    const uint32_t count = input.size();
    const uint64_t groups = wholeGroupsOnly ? count / groupBytes : ceilDiv(count, groupBytes);
    const uint64_t source = wholeGroupsOnly ? count : groups * groupBytes;
    if (!fits(source, groups * outBytes))
        return;
    Buffers buffers(source, groups * outBytes, 0, input.rest(), misalign);
    convert(buffers.src(), buffers.dst(), count);
    buffers.check(groups == 0);
}

using UnpackExport = void (*)(const void*, void*, int32_t);

void unpacker(Input& input, unsigned misalign, UnpackExport convert) {
    const auto count =
        static_cast<int32_t>(input.take(1) < 16 ? static_cast<uint32_t>(input.take(4)) : input.size());
    const uint64_t groups = count <= 0 ? 0 : ceilDiv(static_cast<uint64_t>(count), 12);
    if (!fits(12 * groups, 16 * groups))
        return;
    Buffers buffers(12 * groups, 16 * groups, 0, input.rest(), misalign);
    convert(buffers.src(), buffers.dst(), count);
    buffers.check(groups == 0);
}

bool unpackable(uint32_t code) {
    const std::optional<BayerCode> entry = bayerCode(code);
    return code == kPixmillMono10Packed || code == kPixmillMono12Packed || (entry && entry->packed);
}

void unpackImage(Input& input, unsigned misalign) {
    const uint32_t code = input.code();
    const uint32_t count = input.size();
    const uint64_t groups = unpackable(code) ? ceilDiv(count, 12) : 0;
    if (!fits(12 * groups, 16 * groups))
        return;
    Buffers buffers(12 * groups, 16 * groups, 0, input.rest(), misalign);
    const UnpackRecord record{code, buffers.src()};
    UnPackImage(0, &record, buffers.dst(), &count);
    buffers.check(groups == 0);
}

void interlaced(Input& input, unsigned misalign) {
    const uint32_t count = input.size();
    const uint32_t width = input.size();
    const auto field = static_cast<int32_t>(input.take(4));
    const bool upper = (static_cast<uint32_t>(field) & 0xFF) != 0;
    const uint64_t groups = width == 0 || width % 2 ? 0 : ceilDiv(count, 4);
    uint64_t destination = 0;
    if (groups > 0) {
        const uint64_t perRow = width / 2;
        const uint64_t rows = ceilDiv(groups, perRow);
        const uint64_t last = groups - (rows - 1) * perRow;
        destination = (upper ? 0 : 3 * uint64_t{width}) + 6 * uint64_t{width} * (rows - 1) + 6 * last;
    }
    if (!fits(4 * groups, destination))
        return;
    Buffers buffers(4 * groups, destination, 0, input.rest(), misalign);
    ConvertYUV422toBGR8Interlaced(buffers.src(), buffers.dst(), count, field, width);
    buffers.check(groups == 0);
}

using RotateExport = void (*)(uint32_t, const void*, void*, uint32_t, const uint16_t*, const uint16_t*);

void rotate(Input& input, unsigned misalign, RotateExport turn) {
    const auto width = static_cast<uint16_t>(input.size());
    const auto height = static_cast<uint16_t>(input.size());
    const auto bytesPerPixel = static_cast<uint32_t>(input.take(1) < 8 ? input.take(4) : input.take(1) % 9);
    const uint64_t bytes = uint64_t{width} * height * bytesPerPixel;
    if (!fits(bytes))
        return;
    Buffers buffers(bytes, bytes, 0, input.rest(), misalign);
    turn(0, buffers.src(), buffers.dst(), bytesPerPixel, &width, &height);
    buffers.check(bytes == 0);
}

int16_t angle(Input& input) {
    static constexpr int16_t kAngles[] = {0, 90, 180, 270, -90, -180, -270};
    const auto choice = input.take(1);
    return choice < 224 ? kAngles[choice % 7] : static_cast<int16_t>(input.take(2));
}

bool knownAngle(int16_t value) {
    return value == 0 || value == 90 || value == 180 || value == 270 || value == -90 || value == -180 ||
           value == -270;
}

void rotateRecord(Input& input, unsigned misalign) {
    RotateRecord record{};
    record.width = input.size();
    record.height = input.size();
    record.bytesPerPixel = static_cast<uint32_t>(input.take(1) % 9);
    record.angle = angle(input);
    const uint64_t bytes = knownAngle(record.angle) ? uint64_t{record.width & 0xFFFF} *
                                                          (record.height & 0xFFFF) * record.bytesPerPixel
                                                    : 0;
    if (!fits(bytes))
        return;
    Buffers buffers(bytes, bytes, 0, input.rest(), misalign);
    record.data = buffers.src();
    RotateImage(&record, buffers.dst(), nullptr);
    buffers.check(bytes == 0);
}

// Query and CustumFeature: the command picks the record and the buffers as its worker documents them.
void command(Input& input, unsigned misalign, bool viaCustumFeature) {
    static constexpr uint32_t kCommands[] = {kPixmillCommandRotate,     kPixmillCommandUnpack,
                                             kPixmillCommandBayerToRgb, kPixmillCommandBayerToBgr,
                                             kPixmillCommandMonoToGrey, kPixmillCommandMonoToGreyAlt};
    const auto choice = input.take(1);
    CommandRecord record{};
    record.command = choice < 240 ? kCommands[choice % 6] : static_cast<uint32_t>(input.take(4));
    uint64_t source = 0, destination = 0, unpack = 0;
    uint32_t count = 0, packedCount = 0;
    switch (record.command) {
    case kPixmillCommandRotate: {
        record.record.rotate.width = input.size();
        record.record.rotate.height = input.size();
        record.record.rotate.bytesPerPixel = static_cast<uint32_t>(input.take(1) % 9);
        record.record.rotate.angle = angle(input);
        if (knownAngle(record.record.rotate.angle))
            source = destination = uint64_t{record.record.rotate.width & 0xFFFF} *
                                   (record.record.rotate.height & 0xFFFF) *
                                   record.record.rotate.bytesPerPixel;
        break;
    }
    case kPixmillCommandUnpack:
        record.record.unpack.pixelFormat = input.code();
        packedCount = input.size();
        if (unpackable(record.record.unpack.pixelFormat)) {
            source = 12 * ceilDiv(packedCount, 12);
            unpack = 16 * ceilDiv(packedCount, 12);
        }
        break;
    case kPixmillCommandBayerToRgb:
    case kPixmillCommandBayerToBgr: {
        ImageDescriptor& image = record.record.image;
        image.pixelFormat = input.code();
        image.width = input.size();
        image.height = input.size();
        packedCount = input.size();
        const std::optional<BayerCode> entry = bayerCode(image.pixelFormat);
        if (!entry)
            break;
        const uint64_t pixels =
            bayerSizeRejected(image.width, image.height) ? 0 : uint64_t{image.width} * image.height;
        destination = 3 * pixels;
        count = static_cast<uint32_t>(2 * pixels);
        if (entry->packed) {
            source = 12 * ceilDiv(packedCount, 12);
            unpack = std::max(16 * ceilDiv(packedCount, 12), 2 * pixels);
        } else {
            source = pixels * (entry->eightBit ? 1 : 2);
        }
        break;
    }
    default: { // mono to grey, or an unknown command that must do nothing
        ImageDescriptor& image = record.record.image;
        image.pixelFormat = input.code();
        count = input.size();
        packedCount = input.size();
        const bool known =
            record.command == kPixmillCommandMonoToGrey || record.command == kPixmillCommandMonoToGreyAlt;
        if (known && (image.pixelFormat == kPixmillMono10 || image.pixelFormat == kPixmillMono12)) {
            source = 2 * ceilDiv(count, 2);
            destination = 3 * ceilDiv(count, 2);
        } else if (known &&
                   (image.pixelFormat == kPixmillMono10Packed || image.pixelFormat == kPixmillMono12Packed)) {
            source = std::max(12 * ceilDiv(packedCount, 12), 3 * ceilDiv(count, 3));
            destination = 6 * ceilDiv(count, 3);
            unpack = 16 * ceilDiv(packedCount, 12);
        }
        break;
    }
    }
    if (!fits(source, destination, unpack))
        return;
    Buffers buffers(source, destination, unpack, input.rest(), misalign);
    if (record.command == kPixmillCommandRotate)
        record.record.rotate.data = buffers.src();
    else if (record.command == kPixmillCommandUnpack)
        record.record.unpack.data = buffers.src();
    else
        record.record.image.data = buffers.src();
    // The rotation command takes its destination from dst; unpacking writes unpackBuf.
    if (viaCustumFeature)
        CustumFeature(0, &record, 0, buffers.dst(), &count, buffers.unpack(), &packedCount);
    else
        Query(0, &record, buffers.dst(), &count, buffers.unpack(), &packedCount);
    buffers.check(destination == 0, unpack == 0);
}

// A histogram of any code, size and region, with or without scratch: rejected calls leave the counters
// untouched, accepted ones count every pixel of the clipped region once.
void histogram(Input& input, unsigned misalign) {
    const uint32_t code = input.code();
    const uint32_t width = input.size();
    const uint32_t height = input.size();
    std::optional<PixmillRegion> region;
    if (input.take(1) >= 128)
        region = PixmillRegion{input.size(), input.size(), input.size(), input.size()};
    const bool withWork = input.take(1) >= 32;
    const uint32_t bits = HistogramBits(code);
    const bool colour = HistogramSites(code) == 3;
    const uint64_t sampleBytes = colour ? 3 : (bits == 8 ? 1 : 2);
    const bool rejected = bits == 0 || width == 0 || height == 0 || (bits == 8 && !colour && !withWork);
    const uint64_t source = rejected ? 0 : uint64_t{width} * height * sampleBytes;
    const uint64_t bins = bits == 0 ? 0 : uint64_t{HistogramSites(code)} << bits;
    if (!fits(source, 4 * bins))
        return;
    // Counters are 32-bit: their buffer keeps that alignment.
    Buffers buffers(source, 4 * bins, withWork ? PIXMILL_HISTOGRAM_WORK_BYTES : 0, input.rest(),
                    misalign & ~3u);
    const ImageDescriptor desc{code, width, height, 0, buffers.src()};
    auto* counters = reinterpret_cast<uint32_t*>(buffers.dst());
    HistogramImage(&desc, region ? &*region : nullptr, counters, withWork ? buffers.unpack() : nullptr);
    // The scratch is written by accepted one-channel 8-bit calls only.
    buffers.check(rejected, rejected || bits != 8 || colour);
    if (rejected)
        return;
    const auto clipped = [](uint64_t start, uint64_t length, uint64_t side) {
        const uint64_t from = std::min(start, side);
        return std::min(from + length, side) - from;
    };
    uint64_t expected =
        region ? clipped(region->x, region->width, width) * clipped(region->y, region->height, height)
               : uint64_t{width} * height;
    uint64_t counted = 0;
    for (uint64_t i = 0; i < bins; ++i)
        counted += counters[i];
    if (colour)
        expected *= 3; // each pixel once per channel
    if (counted != expected)
        finding("a histogram does not count every pixel of its region once");
}

void run(Input& input, unsigned selected, unsigned misalign) {
    const auto any = [](const BayerCode&) { return true; };
    const auto phase = [](int wanted) {
        return [wanted](const BayerCode& code) { return code.phase == wanted; };
    };
    const auto notPacked = [](const BayerCode& code) { return !code.packed; };
    switch (selected) {
    case 0:
        return bayer(input, misalign, ConvertBayGrToRgb, phase(0));
    case 1:
        return bayer(input, misalign, ConvertBayRgToRgb, phase(1));
    case 2:
        return bayer(input, misalign, ConvertBayGbToRgb, phase(2));
    case 3:
        return bayer(input, misalign, ConvertBayBgToRgb, phase(3));
    case 4:
        return bayer(input, misalign, ConvertBayGrToBgr, phase(0));
    case 5:
        return bayer(input, misalign, ConvertBayRgToBgr, phase(1));
    case 6:
        return bayer(input, misalign, ConvertBayGbToBgr, phase(2));
    case 7:
        return bayer(input, misalign, ConvertBayBgToBgr, phase(3));
    case 8:
        return bayer(input, misalign, ConvertBayerToRgb, any);
    case 9:
        return bayer(input, misalign, ConvertBayerToBgr, notPacked);
    case 10:
        return bayerPacked(input, misalign, ConvertBayerPackedToRgb);
    case 11:
        return bayerPacked(input, misalign, ConvertBayerPackedToBgr);
    case 12:
        return monoDispatch(input, misalign, ConvertMonoToBgr);
    case 13:
        return monoDispatch(input, misalign, ConvertMonoToRgb);
    case 14:
        return monoPackedDispatch(input, misalign, ConvertMonoPackedToBgr);
    case 15:
        return monoPackedDispatch(input, misalign, ConvertMonoPackedToRgb);
    case 16:
        return counted(input, misalign, ConvertMono10ToBGR8, 2, 3);
    case 17:
        return counted(input, misalign, ConvertMono12ToBGR8, 2, 3);
    case 18:
        return counted(input, misalign, ConvertMono16PackedToBGR8, 2, 3);
    case 19:
        return counted(input, misalign, ConvertMonoPackedToBGR8, 3, 6);
    case 20:
        return counted(input, misalign, ConvertRGB8toBGR8, 3, 3, true);
    case 21:
        return counted(input, misalign, ConvertRGB12PackedtoBGR8, 6, 3);
    case 22:
        return counted(input, misalign, ConvertBGR10V2PackedtoBGR8, 4, 3);
    case 23:
        return unpacker(input, misalign, Convert8a_4b_4a_8bTo16_16_MMX_I);
    case 24:
        return unpacker(input, misalign, Convert8a_2b_2a_8bTo16_16_MMX_I);
    case 25:
        return unpackImage(input, misalign);
    case 26:
        return counted(input, misalign, ConvertYUV411toBGR8, 6, 12);
    case 27:
        return counted(input, misalign, ConvertYUV411PackedtoBGR8, 9, 12);
    case 28:
        return counted(input, misalign, ConvertYUV422toBGR8, 4, 6);
    case 29:
        return counted(input, misalign, ConvertYUV422PackedtoBGR8, 6, 6);
    case 30:
        return counted(input, misalign, ConvertYUV444toBGR8, 3, 3);
    case 31:
        return interlaced(input, misalign);
    case 32:
        return rotate(input, misalign, Rotate0Image);
    case 33:
        return rotate(input, misalign, Rotate90Image);
    case 34:
        return rotate(input, misalign, Rotate180Image);
    case 35:
        return rotate(input, misalign, Rotate270Image);
    case 36:
        return rotateRecord(input, misalign);
    case 37:
        return command(input, misalign, false);
    case 38:
        return command(input, misalign, true);
    case 39:
        return histogram(input, misalign);
    default:
        return bayerHalf(input, misalign);
    }
}

constexpr unsigned kExports = 41;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input input(std::span<const uint8_t>(data, size));
    const auto first = static_cast<unsigned>(input.take(1));
    run(input, first % kExports, first / kExports % 16);
    return 0;
}
