// grab --reconnect as a user runs it: a simulated camera killed mid-grab and started again with the same MAC
// under another address is found, set up as it was and streamed from again; without --reconnect the grab
// ends with the loss; Ctrl-C ends a grab as its limits would.
#include "support/test_address.h"

#include <array>
#include <bit>
#include <camsim/simulator.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wire/bootstrap.h>

extern char** environ;

namespace corvan {
namespace {

using namespace std::chrono;
using Addresses = camsim::Simulator::FeatureAddresses;

// corvan-tool run in the background, its output (stdout and stderr) collected until it exits.
class BackgroundTool {
public:
    explicit BackgroundTool(const std::vector<std::string>& arguments) {
        std::array<int, 2> pipe{};
        if (::pipe(pipe.data()) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        std::vector<std::string> all{CORVAN_TOOL_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, CORVAN_TOOL_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        reader_ = std::thread([this, fd = pipe[0]] {
            std::array<char, 4096> chunk{};
            ssize_t n = 0;
            while ((n = ::read(fd, chunk.data(), chunk.size())) > 0)
                output_.append(chunk.data(), static_cast<size_t>(n));
            ::close(fd);
        });
    }
    ~BackgroundTool() { (void)wait(); }
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }
    // The exit status (-1 when it did not exit normally); the output is complete afterwards.
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        if (reader_.joinable())
            reader_.join();
        return status_;
    }
    const std::string& output() const { return output_; }

private:
    pid_t pid_{-1};
    int status_{-1};
    std::thread reader_;
    std::string output_;
};

class GrabReconnect : public testing::Test {
protected:
    void SetUp() override {
        first_ = test::uniqueTestAddress();
        second_ = test::uniqueTestAddress();
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_BROADCAST", "0", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", (test::dotted(first_) + "," + test::dotted(second_)).c_str(),
                 1);
        char mac[13];
        std::snprintf(mac, sizeof mac, "02C3%08X", first_);
        mac_ = mac;
        startCamera(first_);
    }
    void startCamera(uint32_t address) {
        camsim::CameraOptions o;
        o.address = test::dotted(address);
        o.mac = mac_;
        o.width = 160;
        o.height = 120;
        o.pixelFormat = "Mono8";
        o.fps = 50;
        o.heartbeatTimeoutMs = 1000; // the loss is noticed within about a second
        sim_.reset();
        sim_ = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
        try {
            sim_->start();
        } catch (const camsim::AddressInUse& e) {
            GTEST_SKIP() << "a test address is taken: " << e.what();
        }
    }
    // Frame lines "frame N ..." in order: their numbers and their sizes.
    struct FrameLine {
        unsigned long number;
        std::string size;
        size_t at;
    };
    static std::vector<FrameLine> frames(const std::string& output) {
        std::vector<FrameLine> lines;
        const std::regex frame(R"(frame (\d+) block \d+ (\d+x\d+) \S+ 0x[0-9A-F]+ \d+ bytes complete\n)");
        for (auto it = std::sregex_iterator(output.begin(), output.end(), frame);
             it != std::sregex_iterator(); ++it) {
            lines.push_back({std::stoul((*it)[1]), (*it)[2], static_cast<size_t>(it->position())});
        }
        return lines;
    }

    uint32_t first_{0};
    uint32_t second_{0};
    std::string mac_;
    std::unique_ptr<camsim::Simulator> sim_;
};

TEST_F(GrabReconnect, FindsTheCameraUnderItsNewAddressAndGoesOnAsItWas) {
    // Set on the camera before the grab, as another program would: the grab writes them back as they were.
    const uint32_t exposure = std::bit_cast<uint32_t>(2500.0f);
    sim_->writeRegister(0, Addresses::kExposureTime, exposure);
    sim_->writeRegister(0, Addresses::kGainRaw, 600);
    BackgroundTool tool({"grab", mac_, "--reconnect", "--seconds", "7", "--width", "96"});
    ASSERT_TRUE(tool.started());
    std::this_thread::sleep_for(milliseconds(1500));
    sim_.reset(); // killed mid-grab, as a power cut
    std::this_thread::sleep_for(milliseconds(500));
    startCamera(second_); // back with the same MAC, another address, every setting at its default
    ASSERT_NE(sim_->readRegister(0, Addresses::kWidth), 96u);
    const int status = tool.wait();
    const std::string& out = tool.output();
    EXPECT_EQ(status, 0) << out;

    const size_t lostAt = out.find("corvan-tool: camera lost at ");
    const size_t backAt = out.find("corvan-tool: camera back at ");
    ASSERT_NE(lostAt, std::string::npos) << out;
    ASSERT_NE(backAt, std::string::npos) << out;
    EXPECT_LT(lostAt, backAt);
    EXPECT_TRUE(out.find("device not answering", lostAt) < backAt ||
                out.find("control lost", lostAt) < backAt)
        << out;
    EXPECT_NE(out.find(" without frames), at " + test::dotted(second_) + ", from frame ", backAt),
              std::string::npos)
        << out;

    // Frames from both runs, counted on, every one complete and of the width asked for.
    const std::vector<FrameLine> lines = frames(out);
    ASSERT_FALSE(lines.empty()) << out;
    size_t before = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].number, i + 1) << out;
        EXPECT_EQ(lines[i].size, "96x120") << out;
        before += lines[i].at < lostAt ? 1 : 0;
    }
    EXPECT_GT(before, 0u) << out;
    EXPECT_GT(lines.size() - before, 0u) << out;
    EXPECT_NE(out.find(std::to_string(lines.size()) + " frames ("), std::string::npos) << out;

    // The camera that came back holds what the first one held.
    EXPECT_EQ(sim_->readRegister(0, Addresses::kWidth), 96u);
    EXPECT_EQ(sim_->readRegister(0, Addresses::kExposureTime), exposure);
    EXPECT_EQ(sim_->readRegister(0, Addresses::kGainRaw), 600u);
}

TEST_F(GrabReconnect, WithoutReconnectTheGrabEndsWithTheLoss) {
    BackgroundTool tool({"grab", mac_, "--seconds", "20"});
    ASSERT_TRUE(tool.started());
    std::this_thread::sleep_for(milliseconds(1500));
    sim_.reset();
    const int status = tool.wait();
    const std::string& out = tool.output();
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("corvan-tool: camera lost at "), std::string::npos) << out;
    EXPECT_NE(out.find("device not answering (GC_ERR_TIMEOUT)"), std::string::npos) << out;
    EXPECT_NE(out.find("the grab ended (--reconnect looks for it again)"), std::string::npos) << out;
    EXPECT_EQ(out.find("camera back"), std::string::npos) << out;
}

// Still lost when the limit comes: the exit status says so.
TEST_F(GrabReconnect, ACameraThatDoesNotComeBackFailsTheGrab) {
    BackgroundTool tool({"grab", mac_, "--reconnect", "--seconds", "4"});
    ASSERT_TRUE(tool.started());
    std::this_thread::sleep_for(milliseconds(1000));
    sim_.reset();
    const int status = tool.wait();
    EXPECT_EQ(status, 1) << tool.output();
    EXPECT_NE(tool.output().find("did not come back"), std::string::npos) << tool.output();
}

TEST_F(GrabReconnect, CtrlCEndsTheGrabWithItsSummaryAndReleasesTheCamera) {
    BackgroundTool tool({"grab", mac_, "--reconnect", "--seconds", "60"});
    ASSERT_TRUE(tool.started());
    const auto until = steady_clock::now() + seconds(5);
    while (sim_->readRegister(0, wire::bootstrap::kControlChannelPrivilege) == 0 &&
           steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(20));
    std::this_thread::sleep_for(milliseconds(500));
    tool.signal(SIGINT);
    const int status = tool.wait();
    EXPECT_EQ(status, 0) << tool.output();
    EXPECT_NE(tool.output().find(" complete frames/s"), std::string::npos) << tool.output();
    EXPECT_EQ(sim_->readRegister(0, wire::bootstrap::kControlChannelPrivilege), 0u) << "control not released";
}

} // namespace
} // namespace corvan
