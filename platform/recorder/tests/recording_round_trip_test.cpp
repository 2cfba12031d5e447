// Recordings of every stored layout and codec, read back by libavformat alone and by the room's reader:
// frame count, pixel format, size, increasing timestamps, the first and last frames' bytes, frame tags,
// file tags, exact seeks and steps.
#include "support/recording_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <recorder/recording_reader.h>
#include <sys/wait.h>

namespace recorder::test {
namespace {

// Records synthetic camera frames to scratch files and checks what comes back, once for each row
// of a table of formats and codecs and again in single tests of tags, refused starts and ffprobe.
// Pixels, block id and timestamp all derive from a frame's index, so a test rebuilds what it
// expects instead of keeping what it offered. The helper record() must finish the file before
// anything reads it; then probe() looks at it through libavformat, and RecordingReader through the
// recorder's own code, so an error that writer and reader share can still show.
constexpr uint32_t kWidth = 320; // crosses the pattern's 256-pixel tiles
constexpr uint32_t kHeight = 240;
constexpr uint64_t kFirstBlock = 1000;
constexpr uint64_t kFirstTimestamp = 5'000'000'000;
constexpr uint64_t kTicksPerFrame = 10'000'000; // 100 frames/s at 1 GHz ticks

// Starting at 1000 keeps block ids apart from indexes: frame 17 is block 1017, so a reader that
// returned the index instead would fail.
uint64_t blockOf(uint64_t i) {
    return kFirstBlock + i;
}
// Frame 17 is stamped 5,170,000,000. Its distance from frame 0 is 170,000,000 ticks, the 0.17 s
// the reader has to report.
uint64_t timestampOf(uint64_t i) {
    return kFirstTimestamp + i * kTicksPerFrame;
}

// One table row: what is recorded, what libavformat must report and what the reader must deliver.
// The two formats may differ: Mono10Packed comes back as Mono10, and H.264 gives RGB8 even for a
// Mono8 camera.
struct Case {
    const char* name;
    uint32_t format;
    Codec codec;
    const char* demuxer;      // libavformat's name of the container
    const char* avFormat;     // libavformat's name of the stream's pixel format
    uint32_t deliveredFormat; // what the reader gives back
    // False leaves out the pixel comparison; size, index, block id and times are still checked.
    bool lossless;
};

// gtest prints a parameter through this operator, so a failure shows the row's name.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Records `frames` frames of the pattern into a new file and returns its path.
std::string record(const ScratchFolder& folder, const Case& c, uint64_t frames,
                   std::vector<std::pair<std::string, std::string>> tags = {}) {
    RecordingOptions o;
    o.format = {c.format, kWidth, kHeight};
    o.codec = c.codec;
    // The suffix comes from the same automatic choice of container that the codec and format lead
    // to, so the rows can expect nut for some raw formats and matroska for others.
    o.path = folder.file(std::string("take") +
                         containerSuffix(chooseContainer(c.codec, o.format, Container::Automatic)));
    // The loop below offers frames without pausing for the encoder. Room for all of them plus one
    // lets the test demand that none is dropped, however slow the machine is.
    o.ringBytes = (frames + 1) * cameraFrameBytes(o.format);
    o.encoderThreads = 2;
    o.tags = std::move(tags);
    // The options are moved away here, so the path is later taken from r.options() and not from o.
    Recorder r(std::move(o));
    for (uint64_t i = 0; i < frames; ++i) {
        const auto frame = patternFrame(c.format, kWidth, kHeight, blockOf(i));
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(r.offer(frame, blockOf(i), timestampOf(i))) << "frame " << i;
    }
    // Stopping comes before the path is handed out, and p.finished is checked so that callers open
    // a completed file.
    const RecordingProgress p = r.stop();
    EXPECT_EQ(p.state, StopReason::Stopped) << p.error;
    EXPECT_EQ(p.framesWritten, frames);
    EXPECT_EQ(p.framesDropped, 0u);
    EXPECT_TRUE(p.finished);
    return r.options().path;
}

class RecordingRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(RecordingRoundTrip, libavformatReadsEveryFrameWithItsFormatSizeAndTimes) {
    const Case& c = GetParam();
    const ScratchFolder folder;
    constexpr uint64_t kFrames = 12;
    const std::string path = record(folder, c, kFrames);

    const Probe p = probe(path);
    // A prefix test, because libavformat lists several names for one demuxer: "matroska,webm" has
    // to match "matroska".
    EXPECT_EQ(p.container.rfind(c.demuxer, 0), 0u) << p.container;
    EXPECT_EQ(p.pixelFormat, c.avFormat);
    EXPECT_EQ(p.width, static_cast<int>(kWidth));
    EXPECT_EQ(p.height, static_cast<int>(kHeight));
    EXPECT_EQ(p.packets, kFrames);
    EXPECT_TRUE(p.increasingPts);
    // Only raw packets hold plain pixels. They are compared with the pattern drawn directly in the
    // stored format, which also checks the unpacking of packed camera formats.
    if (c.codec == Codec::Raw) {
        const uint32_t stored = storedFormat(c.format)->stored;
        EXPECT_EQ(p.firstPacket, patternFrame(stored, kWidth, kHeight, blockOf(0)));
        EXPECT_EQ(p.lastPacket, patternFrame(stored, kWidth, kHeight, blockOf(kFrames - 1)));
    }
}

TEST_P(RecordingRoundTrip, theReaderGivesBackEachFrameWithItsBlockIdAndTimestamp) {
    const Case& c = GetParam();
    const ScratchFolder folder;
    constexpr uint64_t kFrames = 30;
    const std::string path = record(folder, c, kFrames);

    RecordingReader reader(path);
    ASSERT_EQ(reader.frameCount(), kFrames);
    EXPECT_EQ(reader.format(), (FrameFormat{c.deliveredFormat, kWidth, kHeight}));
    // In order, then jumping about: every read lands on exactly the frame asked for.
    const uint64_t order[] = {0, 1, 2, 17, 3, 29, 28, 27, 0, 14, 15, 13};
    // The list has single steps forward (0, 1, 2), a jump ahead (2 to 17), single steps back from
    // the last frame (29, 28, 27) and a rewind to 0.
    for (const uint64_t i : order) {
        const RecordedFrame* f = reader.read(i);
        // ASSERT ends the test here, before the null pointer would be dereferenced below.
        ASSERT_NE(f, nullptr) << "frame " << i;
        EXPECT_EQ(f->index, i);
        EXPECT_EQ(f->blockId, blockOf(i));
        EXPECT_EQ(f->deviceTimestamp, timestampOf(i));
        // One frame is 10,000,000 ticks, or 0.01 s. The tolerance is just over a millisecond
        // because a container may round times, as Matroska commonly does to whole milliseconds.
        EXPECT_NEAR(f->seconds, static_cast<double>(i) * 0.01, 0.0011);
        // The size is settled first, since std::equal below takes its length from f->data alone.
        ASSERT_EQ(f->data.size(), cameraFrameBytes(f->format));
        if (c.lossless) {
            const auto expected = patternFrame(c.deliveredFormat, kWidth, kHeight, blockOf(i));
            EXPECT_TRUE(std::equal(f->data.begin(), f->data.end(), expected.begin())) << "frame " << i;
        }
    }
    // Valid indexes end at kFrames - 1, so the count itself is the first one refused.
    EXPECT_EQ(reader.read(kFrames), nullptr);
    // The tags of every frame are known without reading it, and agree with what a read gives.
    for (const uint64_t i : {uint64_t{0}, uint64_t{16}, kFrames - 1}) {
        const std::optional<RecordedFrame> tags = reader.frameTags(i);
        ASSERT_TRUE(tags.has_value()) << "frame " << i;
        EXPECT_EQ(tags->blockId, blockOf(i));
        EXPECT_EQ(tags->deviceTimestamp, timestampOf(i));
        // An empty data field shows that the lookup delivered tags without pixels.
        EXPECT_TRUE(tags->data.empty());
        const double seconds = tags->seconds;
        // Compared exactly, without a tolerance: both ways of asking must arrive at the same
        // double.
        EXPECT_EQ(reader.read(i)->seconds, seconds);
    }
    EXPECT_FALSE(reader.frameTags(kFrames).has_value());
}

// Bayer 10/12 have no FFmpeg layout of their own: 16-bit Bayer with the significant bits in a tag.
const Case kCases[] = {
    {"RawMono8", pfnc::Mono8, Codec::Raw, "matroska", "gray", pfnc::Mono8, true},
    {"RawMono10Packed", pfnc::Mono10Packed, Codec::Raw, "nut", "gray10le", pfnc::Mono10, true},
    {"RawMono12", pfnc::Mono12, Codec::Raw, "nut", "gray12le", pfnc::Mono12, true},
    {"RawMono16", pfnc::Mono16, Codec::Raw, "nut", "gray16le", pfnc::Mono16, true},
    {"RawBayerRG8", pfnc::BayerRG8, Codec::Raw, "nut", "bayer_rggb8", pfnc::BayerRG8, true},
    {"RawBayerGB8", 0x0108000A, Codec::Raw, "nut", "bayer_gbrg8", 0x0108000A, true},
    {"RawBayerRG12Packed", pfnc::BayerRG12Packed, Codec::Raw, "nut", "bayer_rggb16le", pfnc::BayerRG12, true},
    {"RawRGB8", pfnc::RGB8, Codec::Raw, "nut", "rgb24", pfnc::RGB8, true},
    {"RawBGR8", pfnc::BGR8, Codec::Raw, "nut", "bgr24", pfnc::BGR8, true},
    {"RawYUV422Packed", pfnc::YUV422Packed, Codec::Raw, "matroska", "uyvy422", pfnc::YUV422Packed, true},
    {"RawYUV411Packed", pfnc::YUV411Packed, Codec::Raw, "matroska", "uyyvyy411", pfnc::YUV411Packed, true},
    {"Ffv1Mono8", pfnc::Mono8, Codec::Ffv1, "matroska", "gray", pfnc::Mono8, true},
    {"Ffv1Mono10Packed", pfnc::Mono10Packed, Codec::Ffv1, "matroska", "gray10le", pfnc::Mono10, true},
    {"Ffv1BayerRG8", pfnc::BayerRG8, Codec::Ffv1, "matroska", "gray", pfnc::BayerRG8, true},
    {"Ffv1BayerRG12", pfnc::BayerRG12, Codec::Ffv1, "matroska", "gray12le", pfnc::BayerRG12, true},
    {"Ffv1RGB8", pfnc::RGB8, Codec::Ffv1, "matroska", "bgr0", pfnc::RGB8, true},
    {"Ffv1YUV422Packed", pfnc::YUV422Packed, Codec::Ffv1, "matroska", "yuv422p", pfnc::YUV422Packed, true},
    {"H264BayerRG8", pfnc::BayerRG8, Codec::H264, "matroska", "yuv420p", pfnc::RGB8, false},
    {"H264Mono8", pfnc::Mono8, Codec::H264, "matroska", "yuv420p", pfnc::RGB8, false},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, RecordingRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RecordingTags, theCameraAndItsFeaturesTravelInTheFile) {
    const ScratchFolder folder;
    const Case c{"RawBayerRG8", pfnc::BayerRG8, Codec::Raw, "nut", "bayer_rggb8", pfnc::BayerRG8, true};
    // These tags are the caller's own; record() uses only the format and codec of the case.
    const std::string path = record(
        folder, c, 2, {{"camera_model", "Model X"}, {"camera_serial", "SN042"}, {"ExposureTime", "5000"}});
    RecordingReader reader(path);
    EXPECT_EQ(reader.tag("camera_model"), "Model X");
    EXPECT_EQ(reader.tag("camera_serial"), "SN042");
    EXPECT_EQ(reader.tag("ExposureTime"), "5000");
    // The test never passed this tag in; the recorder adds it.
    EXPECT_EQ(reader.tag("camera_pixel_format"), "BayerRG8");
    const Probe p = probe(path);
    // Looked up again through libavformat, to show that the tag is ordinary container metadata and
    // not readable by the reader alone.
    EXPECT_NE(std::find(p.tags.begin(), p.tags.end(),
                        std::pair<std::string, std::string>("camera_serial", "SN042")),
              p.tags.end());
}

TEST(RecordingTags, packedFramesRecordTheirSignificantBits) {
    const ScratchFolder folder;
    const Case c{"RawBayerRG12Packed", pfnc::BayerRG12Packed, Codec::Raw, "nut", "", pfnc::BayerRG12, true};
    RecordingReader reader(record(folder, c, 1));
    // The 12-bit samples sit in 16-bit words, so the pixel layout alone no longer tells how many
    // bits count. The tags below keep the camera's format apart from the delivered one.
    EXPECT_EQ(reader.tag("significant_bits"), "12");
    EXPECT_EQ(reader.tag("camera_pixel_format"), "BayerRG12Packed");
    EXPECT_EQ(reader.tag("pixel_format"), "BayerRG12");
}

TEST(RecordingFormats, aFormatFfmpegHasNoLayoutForIsRefusedAtStart) {
    const ScratchFolder folder;
    RecordingOptions o;
    o.format = {pfnc::YUV444Packed, 64, 48};
    o.path = folder.file("no.nut");
    // The constructor itself must throw, before any frame is offered.
    EXPECT_THROW(Recorder{std::move(o)}, Error);
}

TEST(RecordingFormats, aFolderThatDoesNotExistIsReportedAtStart) {
    RecordingOptions o;
    o.format = {pfnc::Mono8, 64, 48};
    o.path = "/nonexistent-folder/take.mkv";
    // A try block instead of EXPECT_THROW, because the message is checked too: it must name the
    // path that could not be opened.
    try {
        Recorder r(std::move(o));
        FAIL() << "started";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/take.mkv"), std::string::npos) << e.what();
    }
}

#ifdef FFPROBE_PATH
TEST(RecordingFormats, ffprobeCountsTheFramesAndNamesTheFormat) {
    const ScratchFolder folder;
    const Case c{"RawBayerRG8", pfnc::BayerRG8, Codec::Raw, "nut", "bayer_rggb8", pfnc::BayerRG8, true};
    const std::string path = record(folder, c, 7);
    // With p=0 the csv output leaves out the section name, so the line holds values only.
    const std::string command = std::string(FFPROBE_PATH) +
                                " -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames,pix_fmt,width,height -of csv=p=0 '" +
                                path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    // The pipe is closed before the result of the read is judged, so ffprobe is waited for even if
    // it printed nothing.
    ASSERT_TRUE(WIFEXITED(::pclose(pipe)));
    ASSERT_TRUE(got);
    // ffprobe prints fields in its own order, not in that of the request: width, height, pixel
    // format, then the 7 frames.
    EXPECT_EQ(std::string(line), "320,240,bayer_rggb8,7\n");
}
#endif

} // namespace
} // namespace recorder::test
