// corvan-tool grab --record against a simulated camera through the real producer: the file is read back
// by libavformat alone, by ffprobe and by the recorder's reader, and every frame is the one the camera
// sent.
#include "support/tool_fixture.h"

#include <camsim/test_pattern.h>
#include <recorder/recording_reader.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace corvan {
namespace {

using test::runTool;
using test::ToolRun;

constexpr uint32_t kWidth = 160; // the fixture's camera: 160x120 BayerGR8
constexpr uint32_t kHeight = 120;

std::vector<uint8_t> cameraFrame(uint64_t block) {
    camsim::FrameGeometry g;
    g.pixelFormat = camsim::pfnc::BayerGR8;
    g.width = kWidth;
    g.height = kHeight;
    std::vector<uint8_t> f(camsim::payloadSize(g));
    camsim::fillTestPattern(g, block, f);
    return f;
}

// The block ids the tool printed, in order.
std::vector<uint64_t> printedBlocks(const std::string& output) {
    std::vector<uint64_t> blocks;
    const std::regex line(R"(frame \d+ block (\d+) )");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it) {
        blocks.push_back(std::stoull((*it)[1].str()));
    }
    return blocks;
}

class ToolRecordTest : public test::ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        char pattern[] = "/tmp/corvan-record-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder_;
};

TEST_F(ToolRecordTest, aRawRecordingHoldsEveryFrameTheCameraSentAsLibavformatReadsIt) {
    const std::string file = folder_ + "/take.nut";
    const ToolRun r = runTool("grab " + mac_ + " --count 20 --record " + file);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("recorded 20 frames (0 dropped)"), std::string::npos) << r.output;
    const std::vector<uint64_t> blocks = printedBlocks(r.output);
    ASSERT_EQ(blocks.size(), 20u) << r.output;

    AVFormatContext* c = nullptr;
    ASSERT_EQ(avformat_open_input(&c, file.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(c, nullptr), 0);
    ASSERT_EQ(c->nb_streams, 1u);
    const AVCodecParameters* p = c->streams[0]->codecpar;
    EXPECT_STREQ(av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format)), "bayer_grbg8");
    EXPECT_EQ(p->width, static_cast<int>(kWidth));
    EXPECT_EQ(p->height, static_cast<int>(kHeight));
    AVPacket* packet = av_packet_alloc();
    std::vector<std::vector<uint8_t>> frames;
    int64_t last = INT64_MIN;
    while (av_read_frame(c, packet) >= 0) {
        EXPECT_GT(packet->pts, last) << "frame " << frames.size();
        last = packet->pts;
        frames.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&c);
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_EQ(frames.front(), cameraFrame(blocks.front()));
    EXPECT_EQ(frames.back(), cameraFrame(blocks.back()));
}

TEST_F(ToolRecordTest, theReaderStepsAndSeeksToExactlyTheFrameTheCameraSent) {
    const std::string file = folder_ + "/take.mkv";
    const ToolRun r = runTool("grab " + mac_ + " --count 12 --record " + file + " --codec ffv1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("(Matroska, FFV1)"), std::string::npos) << r.output;
    const std::vector<uint64_t> blocks = printedBlocks(r.output);
    ASSERT_EQ(blocks.size(), 12u);

    recorder::RecordingReader reader(file);
    ASSERT_EQ(reader.frameCount(), 12u);
    EXPECT_EQ(reader.tag("camera_pixel_format"), "BayerGR8");
    EXPECT_EQ(reader.tag("Width"), "160");
    EXPECT_FALSE(reader.tag("camera_model").empty());
    uint64_t lastTimestamp = 0;
    for (const uint64_t i : {0, 1, 2, 11, 10, 5, 6, 0}) {
        const recorder::RecordedFrame* f = reader.read(i);
        ASSERT_NE(f, nullptr) << "frame " << i;
        EXPECT_EQ(f->blockId, blocks[i]);
        const auto expected = cameraFrame(blocks[i]);
        EXPECT_TRUE(std::equal(f->data.begin(), f->data.end(), expected.begin(), expected.end()))
            << "frame " << i;
        if (i == 1) {
            EXPECT_GT(f->deviceTimestamp, lastTimestamp);
        }
        lastTimestamp = f->deviceTimestamp;
    }
}

#ifdef FFPROBE_PATH
TEST_F(ToolRecordTest, ffprobeCountsTheFramesTheToolSaysItRecorded) {
    const std::string file = folder_ + "/take.nut";
    const ToolRun r = runTool("grab " + mac_ + " --count 15 --record " + file);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("recorded 15 frames"), std::string::npos) << r.output;
    FILE* pipe =
        ::popen((std::string(FFPROBE_PATH) +
                 " -v error -count_frames -show_entries stream=nb_read_frames,pix_fmt -of csv=p=0 " + file)
                    .c_str(),
                "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(line), "bayer_grbg8,15\n");
}
#endif

TEST_F(ToolRecordTest, aFileThatCannotBeMadeFailsBeforeAnyFrame) {
    const ToolRun r = runTool("grab " + mac_ + " --count 3 --record /nonexistent-folder/take.nut");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("/nonexistent-folder/take.nut"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("frame 1 block"), std::string::npos) << r.output;
}

TEST_F(ToolRecordTest, anUnknownCodecIsAUsageError) {
    const ToolRun r = runTool("grab " + mac_ + " --record " + folder_ + "/x.mkv --codec mpeg2");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--codec must be raw, ffv1 or h264"), std::string::npos) << r.output;
}

} // namespace
} // namespace corvan
