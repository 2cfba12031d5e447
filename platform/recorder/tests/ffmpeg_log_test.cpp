// FFmpeg's messages while recordings are written and read: warnings and errors reach the handler, its
// information (x264's statistics among it) reaches neither the handler nor stderr.
#include "support/recording_fixture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <recorder/log.h>
#include <recorder/recording_reader.h>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace recorder::test {
namespace {

struct Heard {
    LogLevel level;
    std::string text;
};

std::mutex heardMutex; // guards heard: FFmpeg logs from its codec threads too
std::vector<Heard> heard;

void listen(LogLevel level, std::string_view text) {
    const std::lock_guard lock(heardMutex);
    heard.push_back({level, std::string(text)});
}

class FfmpegLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::lock_guard lock(heardMutex);
        heard.clear();
        setLogHandler(&listen);
    }
    void TearDown() override { setLogHandler(nullptr); }

    static std::vector<Heard> messages() {
        const std::lock_guard lock(heardMutex);
        return heard;
    }

    // A short recording, read back once, so that both the recorder and the reader have used FFmpeg.
    void recordAndRead(Codec codec) {
        RecordingOptions o;
        o.format = {pfnc::Mono8, 64, 48};
        o.codec = codec;
        o.path = folder_.file(codec == Codec::H264 ? "h264.mkv" : "raw.mkv");
        o.encoderThreads = 2;
        const std::string path = o.path;
        {
            Recorder r(std::move(o));
            for (uint64_t i = 0; i < 10; ++i)
                ASSERT_TRUE(r.offer(patternFrame(pfnc::Mono8, 64, 48, i), i, i * 10'000'000));
            ASSERT_EQ(r.stop().framesWritten, 10u);
        }
        RecordingReader reader(path);
        ASSERT_NE(reader.read(9), nullptr);
    }

    ScratchFolder folder_;
};

TEST_F(FfmpegLogTest, anH264RecordingPrintsNoEncoderStatistics) {
    if (!codecAvailable(Codec::H264))
        GTEST_SKIP() << "this machine's FFmpeg has no H.264 encoder";
    ::testing::internal::CaptureStderr();
    recordAndRead(Codec::H264);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // libx264 reports its statistics at the end of every encode at information level.
    EXPECT_EQ(printed.find("libx264"), std::string::npos) << printed;
    EXPECT_EQ(printed, "");
    for (const Heard& h : messages())
        EXPECT_EQ(h.text.find("Avg QP"), std::string::npos) << h.text;
}

TEST_F(FfmpegLogTest, warningsAndErrorsReachTheHandlerWithTheirLevel) {
    recordAndRead(Codec::Raw); // FFmpeg's log is routed once the recorder has been used
    av_log(nullptr, AV_LOG_INFO, "an information %d\n", 1);
    av_log(nullptr, AV_LOG_WARNING, "a warning %d\n", 2);
    av_log(nullptr, AV_LOG_ERROR, "an error %d\n", 3);
    const std::vector<Heard> all = messages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].level, LogLevel::Warning);
    EXPECT_EQ(all[0].text, "a warning 2");
    EXPECT_EQ(all[1].level, LogLevel::Error);
    EXPECT_EQ(all[1].text, "an error 3");
}

TEST_F(FfmpegLogTest, withoutAHandlerWarningsGoToStderrAsLines) {
    recordAndRead(Codec::Raw);
    setLogHandler(nullptr);
    ::testing::internal::CaptureStderr();
    av_log(nullptr, AV_LOG_VERBOSE, "not this\n");
    av_log(nullptr, AV_LOG_WARNING, "disk %s\n", "slow");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ffmpeg: disk slow\n");
}

} // namespace
} // namespace recorder::test
