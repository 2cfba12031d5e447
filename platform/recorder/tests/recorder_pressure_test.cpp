// A recorder under a disk that cannot keep up or fills up, and at its limits: every frame offered is
// either in the file or counted as dropped, and what reached the disk stays readable.
#include "support/recording_fixture.h"

#include <gtest/gtest.h>
#include <recorder/recording_reader.h>
#include <set>
#include <thread>

namespace recorder::test {
namespace {

// Runs real recordings against a slow sink, a sink that fills up and the configured limits, then
// reads the files back. Frames are generated from their block id, so a file can be checked without
// keeping what was offered: the id stored with a frame tells which pixels it must have. The tests
// compare three views of one run, namely what offer() returned, the counters from stop() and the
// frames found in the file. Reading comes after stop(), because the index and trailer are written
// only then.
constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;

// Gives the ring exactly kMinimumSlots frames, so that a slow sink fills it soon. A Mono8 frame
// here has 256 * 128 = 32768 bytes. Tests that must not drop frames set a larger ringBytes
// afterwards.
RecordingOptions smallRing(const std::string& path, uint32_t format = pfnc::Mono8) {
    RecordingOptions o;
    o.format = {format, kWidth, kHeight};
    o.path = path;
    o.ringBytes = RecordingOptions::kMinimumSlots * cameraFrameBytes(o.format);
    return o;
}

// The block ids of a file's frames, each checked against the pattern.
std::vector<uint64_t> readableBlocks(const std::string& path, uint32_t format) {
    RecordingReader reader(path);
    std::vector<uint64_t> blocks;
    for (uint64_t i = 0; i < reader.frameCount(); ++i) {
        const RecordedFrame* f = reader.read(i);
        // Records a failure without ending the test, so the caller still gets the blocks read so
        // far.
        if (f == nullptr) {
            ADD_FAILURE() << "frame " << i << " of " << reader.frameCount() << " cannot be read";
            break;
        }
        // Built from the id found in the file, not from the position i, because dropped frames
        // leave gaps in the ids.
        const auto expected = patternFrame(format, kWidth, kHeight, f->blockId);
        EXPECT_TRUE(std::equal(f->data.begin(), f->data.end(), expected.begin())) << "frame " << i;
        blocks.push_back(f->blockId);
    }
    return blocks;
}

TEST(RecorderUnderPressure, aSlowDiskDropsFramesAndCountsEveryOne) {
    const ScratchFolder folder;
    RecordingOptions o = smallRing(folder.file("slow.mkv"));
    // The path stays set beside the sink, so that the file can be found through r.options() for
    // reading back.
    o.sink = slowSink(o.path, std::chrono::milliseconds(15));
    Recorder r(std::move(o));
    constexpr uint64_t kOffered = 60;
    std::set<uint64_t> accepted;
    for (uint64_t i = 1; i <= kOffered; ++i) {
        const auto frame = patternFrame(pfnc::Mono8, kWidth, kHeight, i);
        if (r.offer(frame, i, i * 1000)) {
            accepted.insert(i);
        }
        // Offers come about 1 ms apart while the sink is given 15 ms, so the small ring runs full.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const RecordingProgress p = r.stop();
    EXPECT_EQ(p.state, StopReason::Stopped) << p.error;
    EXPECT_GT(p.framesDropped, 0u) << "the disk kept up; the test shows nothing";
    // Nothing ends the recording before stop(), so an offer is either written or dropped and the
    // two counters add up to all 60.
    EXPECT_EQ(p.framesWritten + p.framesDropped, kOffered);
    EXPECT_EQ(p.framesWritten, accepted.size());
    const auto blocks = readableBlocks(r.options().path, pfnc::Mono8);
    // Counters alone could agree while the wrong frames were stored; comparing the ids shows that
    // the file holds just the accepted ones.
    EXPECT_EQ(std::set<uint64_t>(blocks.begin(), blocks.end()), accepted);
}

TEST(RecorderUnderPressure, aShortFrameIsDroppedAndCounted) {
    const ScratchFolder folder;
    Recorder r(smallRing(folder.file("short.mkv")));
    const auto frame = patternFrame(pfnc::Mono8, kWidth, kHeight, 1);
    // One byte too few, 32767 of 32768, is refused before a slot is taken, and the recording goes
    // on with the next frame.
    EXPECT_FALSE(r.offer(std::span(frame).first(frame.size() - 1), 1, 1));
    EXPECT_TRUE(r.offer(frame, 2, 2));
    const RecordingProgress p = r.stop();
    EXPECT_EQ(p.framesDropped, 1u);
    EXPECT_EQ(p.framesWritten, 1u);
}

struct FullDiskCase {
    const char* name;
    uint32_t format;
    Codec codec;
};

class RecorderOnAFullDisk : public testing::TestWithParam<FullDiskCase> {};

// Records the same frames twice: once whole, to learn the size for this format and codec, then
// into a sink with a quarter of that room. The size is measured because it depends on the
// container and the compression.
TEST_P(RecorderOnAFullDisk, endsTheRecordingAndLeavesAReadableFile) {
    const ScratchFolder folder;
    const FullDiskCase& c = GetParam();
    constexpr uint64_t kOffered = 40;
    const auto options = [&](const std::string& name) {
        RecordingOptions o = smallRing(folder.file(name), c.format);
        o.codec = c.codec;
        // Room for 64 frames with 40 offered: the ring cannot run full, so a refused offer means
        // that the recording has ended.
        o.ringBytes = 64 * cameraFrameBytes(o.format);
        return o;
    };
    const auto offerAll = [&](Recorder& r) {
        uint64_t refused = 0;
        for (uint64_t i = 1; i <= kOffered; ++i) {
            const auto frame = patternFrame(c.format, kWidth, kHeight, i);
            refused += r.offer(frame, i, i * 1000) ? 0 : 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return refused;
    };
    // The disk holds about a quarter of what the whole recording takes.
    uint64_t wholeBytes = 0;
    {
        Recorder whole(options("whole"));
        EXPECT_EQ(offerAll(whole), 0u);
        wholeBytes = whole.stop().bytesWritten;
    }
    RecordingOptions o = options("full");
    o.sink = fullDiskSink(o.path, wholeBytes / 4);
    Recorder r(std::move(o));
    const uint64_t refused = offerAll(r);
    const RecordingProgress p = r.stop();
    EXPECT_EQ(p.state, StopReason::WriteFailed);
    EXPECT_EQ(p.error, "No space left on device");
    EXPECT_FALSE(r.accepting());
    // The ring never fills here: every frame taken is written or, lost with the disk, dropped. Frames
    // offered after the failure are refused: the recording had ended.
    EXPECT_GT(refused, 0u);
    // Offers refused after the end are not counted as dropped. If 25 of the 40 are refused,
    // written and dropped must add up to 15.
    EXPECT_EQ(p.framesWritten + p.framesDropped, kOffered - refused);
    // The file holds the stored form of the pixels, which may differ from the camera's format, so
    // the pattern is made for that form.
    const auto blocks = readableBlocks(r.options().path, storedFormat(c.format)->stored);
    EXPECT_GE(blocks.size(), 5u) << "what reached the disk is lost";
    // A quarter of 40 frames is about 10; the bounds of at least 5 and fewer than 13 leave room
    // for container overhead and buffered data.
    EXPECT_LT(blocks.size(), kOffered / 3);
    // A frame counts as written once the container writer has taken it, so the file may hold fewer
    // than the counter says.
    EXPECT_LE(blocks.size(), p.framesWritten);
    // Ids start at 1 and have no gaps: what survives is the beginning of the recording.
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i], i + 1);
    }
}

// The last argument names the tests; GoogleTest accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(Containers, RecorderOnAFullDisk,
                         testing::Values(FullDiskCase{"MatroskaRaw", pfnc::Mono8, Codec::Raw},
                                         FullDiskCase{"NutRaw", pfnc::BayerRG8, Codec::Raw},
                                         FullDiskCase{"MatroskaFfv1", pfnc::BayerRG8, Codec::Ffv1}),
                         [](const auto& i) { return std::string(i.param.name); });

// A limit of 0 is off. The values in limits stand in the order frames, seconds, bytes.
struct LimitCase {
    const char* name;
    Limits limits;
    StopReason reason;
    uint64_t frames; // written; 0: checked by time
};

class RecorderLimits : public testing::TestWithParam<LimitCase> {};

// Offers frames about 10 ms apart until the recorder stops accepting, with 50 as a bound so that a
// limit that never acts fails the test instead of hanging it.
TEST_P(RecorderLimits, stopTakingFramesAtTheFirstLimit) {
    const ScratchFolder folder;
    const LimitCase& c = GetParam();
    RecordingOptions o = smallRing(folder.file("limit.mkv"));
    o.ringBytes = 64 * cameraFrameBytes(o.format);
    o.limits = c.limits;
    Recorder r(std::move(o));
    uint64_t i = 1;
    for (; i <= 50 && r.accepting(); ++i) {
        const auto frame = patternFrame(pfnc::Mono8, kWidth, kHeight, i);
        (void)r.offer(frame, i, i * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(r.accepting()) << "no limit reached in " << i - 1 << " frames";
    const RecordingProgress p = r.stop();
    EXPECT_EQ(p.state, c.reason);
    // The offer that meets a time or byte limit is refused without being counted as dropped.
    EXPECT_EQ(p.framesDropped, 0u);
    if (c.frames != 0) {
        EXPECT_EQ(p.framesWritten, c.frames);
    } else {
        // The last frame taken came before the limit; about ten frames fit into it.
        EXPECT_LE(p.seconds, c.limits.seconds);
        EXPECT_GE(p.framesWritten, 3u);
        EXPECT_LT(p.framesWritten, 50u);
    }
    EXPECT_EQ(RecordingReader(r.options().path).frameCount(), p.framesWritten);
}

// Size of one Mono8 frame, 32768 bytes, widened first so that the product is computed in 64 bits.
constexpr uint64_t kFrameBytes = uint64_t{kWidth} * kHeight;

// The byte limit is 163850: five frames make 163840 and fit, a sixth would make 196608. In the
// last case the third frame reaches the frame limit at 98304 bytes, well before the byte limit of
// 163840, so the reason must be FrameLimit.
INSTANTIATE_TEST_SUITE_P(
    Limits, RecorderLimits,
    testing::Values(LimitCase{"Frames", {7, 0, 0}, StopReason::FrameLimit, 7},
                    LimitCase{"Bytes", {0, 0, 5 * kFrameBytes + 10}, StopReason::ByteLimit, 5},
                    LimitCase{"Seconds", {0, 0.1, 0}, StopReason::TimeLimit, 0},
                    LimitCase{"FramesBeforeBytes", {3, 0, 5 * kFrameBytes}, StopReason::FrameLimit, 3}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
} // namespace recorder::test
