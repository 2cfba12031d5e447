// Byte readers and writers at their bounds: exactly fitting, one byte short, offsets past the end, nothing.
#include "wire/byte_io.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wire {
namespace {

// Checks big-endian loads and stores on raw bytes, then drives a reader and a writer over spans
// that are often cut shorter than the array behind them, so that a step past the bound shows as a
// wrong value or a changed byte. Reader and writer keep a failure flag, which the tests query
// after the calls. Each byte of kBytes is its offset plus one, so a value names the bytes it came
// from: 0x0304 means offsets 2 and 3.
const std::array<uint8_t, 8> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteOrder, LoadsAndStoresAreBigEndian) {
    EXPECT_EQ(loadBe16(kBytes.data()), 0x0102);
    EXPECT_EQ(loadBe32(kBytes.data()), 0x01020304u);
    EXPECT_EQ(loadBe64(kBytes.data()), 0x0102030405060708ull);
    EXPECT_EQ(loadBe32(kBytes, 4), 0x05060708u);
    std::array<uint8_t, 8> out{};
    storeBe64(out, 0, 0x0102030405060708ull);
    EXPECT_EQ(out, kBytes);
    // Offset 6 is the last at which two bytes still fit in eight; the store replaces the 07 08
    // left there by storeBe64.
    storeBe16(out, 6, 0xA0B0);
    EXPECT_EQ(out[6], 0xA0);
    EXPECT_EQ(out[7], 0xB0);
}

// One field read from a span of `size` bytes of kBytes: what comes back and whether the reader failed.
struct ReadCase {
    const char* name;
    size_t size;
    int width; // 1, 2, 4 or 8
    // Zero in the failing rows, because a read that does not fit yields zero and not the bytes
    // that were there.
    uint64_t expected;
    bool fails;
};

class ReaderBounds : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderBounds, ReadsWhatFitsAndFailsOnOneByteShort) {
    const ReadCase& c = GetParam();
    // The rest of kBytes stays readable behind the shortened span, so a u16 that ignored the bound
    // in u16_short would return 0x0102 instead of 0.
    ByteReader r{std::span(kBytes).first(c.size)};
    uint64_t value = 0;
    switch (c.width) {
    case 1:
        value = r.u8();
        break;
    case 2:
        value = r.u16();
        break;
    case 4:
        value = r.u32();
        break;
    default:
        value = r.u64();
        break;
    }
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(r.failed(), c.fails);
    // A failed reader reports nothing left, even where bytes were unread: u32_short starts with 3
    // and ends at 0. The condition also keeps the unsigned subtraction from wrapping, as size is
    // below width in those rows.
    EXPECT_EQ(r.remaining(), c.fails ? 0 : c.size - static_cast<size_t>(c.width));
}

// The lambda makes the name part of the test's name, so names must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Widths, ReaderBounds,
    testing::Values(ReadCase{"u8_fits", 1, 1, 0x01, false}, ReadCase{"u8_empty", 0, 1, 0, true},
                    ReadCase{"u16_fits", 2, 2, 0x0102, false}, ReadCase{"u16_short", 1, 2, 0, true},
                    ReadCase{"u32_fits", 4, 4, 0x01020304, false}, ReadCase{"u32_short", 3, 4, 0, true},
                    ReadCase{"u64_fits", 8, 8, 0x0102030405060708ull, false},
                    ReadCase{"u64_short", 7, 8, 0, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ByteReader, FailureSticksAndLaterReadsYieldZero) {
    ByteReader r{std::span(kBytes).first(5)};
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_EQ(r.u16(), 0u); // one byte left: fails
    EXPECT_EQ(r.u8(), 0u);  // that byte is not handed out after the failure
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.rest().empty());
}

TEST(ByteReader, SeekToTheEndIsAllowedOnePastIsNot) {
    ByteReader atEnd(kBytes);
    // The end is a valid position with nothing to read, so the seek succeeds and the read after it
    // is what fails.
    atEnd.seek(kBytes.size());
    EXPECT_FALSE(atEnd.failed());
    EXPECT_EQ(atEnd.remaining(), 0u);
    EXPECT_EQ(atEnd.u8(), 0u);
    EXPECT_TRUE(atEnd.failed());

    ByteReader past(kBytes);
    past.seek(kBytes.size() + 1);
    EXPECT_TRUE(past.failed());

    ByteReader back(kBytes);
    back.skip(6);
    // The position counts from the start of the data, not from the current place, so seeking from
    // 6 back to 2 is allowed.
    back.seek(2);
    EXPECT_EQ(back.u16(), 0x0304);
}

TEST(ByteReader, SkipPastTheEndFails) {
    ByteReader r(kBytes);
    r.skip(8);
    EXPECT_FALSE(r.failed());
    r.skip(1);
    EXPECT_TRUE(r.failed());
}

TEST(ByteReader, ZeroLengthsSucceedEvenOnEmptyData) {
    ByteReader r(std::span<const uint8_t>{});
    r.skip(0);
    EXPECT_EQ(r.text(0), "");
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, TextStopsAtNulOrFieldWidth) {
    const std::vector<uint8_t> field{'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'};
    ByteReader r(field);
    // The text ends at the NUL, yet the reader moves on by the full width of 4: the 'c' is dropped
    // and the next field starts at 'd'.
    EXPECT_EQ(r.text(4), "ab");
    EXPECT_EQ(r.text(4), "defg"); // no NUL: the whole width, nothing beyond
    // All 8 bytes are used up. An empty string alone does not tell a failed read from an empty
    // field; the flag does.
    EXPECT_EQ(r.text(1), "");
    EXPECT_TRUE(r.failed());
}

TEST(ByteWriter, ExactFitSucceedsOneMoreByteFailsAndLeavesTheRestUntouched) {
    std::array<uint8_t, 7> out{};
    // The writer gets six of the seven bytes; the last keeps 0xEE unless something writes past the
    // span.
    out.fill(0xEE);
    ByteWriter w{std::span(out).first(6)};
    w.u16(0x0102);
    w.u32(0x03040506);
    EXPECT_FALSE(w.failed());
    EXPECT_EQ(w.size(), 6u);
    w.u8(0x07);
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.size(), 6u);
    EXPECT_EQ(out, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 0xEE}));
}

TEST(ByteWriter, FieldThatDoesNotFitWritesNothingOfIt) {
    std::array<uint8_t, 8> out{};
    ByteWriter w{std::span(out).first(7)};
    w.u64(0x0102030405060708ull);
    EXPECT_TRUE(w.failed());
    // A writer that stored what fits before failing would leave 1 to 7 here.
    EXPECT_EQ(out, (std::array<uint8_t, 8>{}));
    const std::array<uint8_t, 8> more{9, 9, 9, 9, 9, 9, 9, 9};
    // A fresh writer is needed because w has already failed, which would hide whether bytes()
    // checks the bound itself.
    ByteWriter b{std::span(out).first(7)};
    b.bytes(more);
    EXPECT_TRUE(b.failed());
    EXPECT_EQ(out, (std::array<uint8_t, 8>{}));
}

TEST(ByteWriter, ZeroLengthsSucceedEvenIntoNothing) {
    ByteWriter w(std::span<uint8_t>{});
    w.bytes({});
    EXPECT_FALSE(w.failed());
    EXPECT_EQ(w.size(), 0u);
    w.u8(1);
    EXPECT_TRUE(w.failed());
}

} // namespace
} // namespace wire
