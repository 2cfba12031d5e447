// camsim's command line: defaults, consecutive cameras, and clear errors.
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace camsim::cli {
namespace {

std::vector<CameraOptions> cameras(const std::vector<std::string>& args) {
    auto r = parseCommandLine(args);
    EXPECT_TRUE(std::holds_alternative<std::vector<CameraOptions>>(r));
    return std::holds_alternative<std::vector<CameraOptions>>(r) ? std::get<std::vector<CameraOptions>>(r)
                                                                 : std::vector<CameraOptions>{};
}

TEST(CommandLine, DefaultsToOneCameraOnLoopback) {
    const auto c = cameras({});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].address, "127.0.0.1");
    EXPECT_EQ(c[0].width, 1280u);
    EXPECT_EQ(c[0].height, 1024u);
    EXPECT_EQ(c[0].pixelFormat, "BayerRG8");
    EXPECT_EQ(c[0].fps, 30.0);
    EXPECT_EQ(c[0].linkSpeedMbit, 1000u); // paced like a GigE camera unless told otherwise
    EXPECT_FALSE(c[0].offload);
    EXPECT_EQ(c[0].gateway, "");
}

TEST(CommandLine, StreamModeAndGatewayReachEveryCamera) {
    const auto c = cameras({"--count", "2", "--link-speed", "0", "--offload", "--gateway", "127.0.0.254"});
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].linkSpeedMbit, 0u);
    EXPECT_TRUE(c[1].offload);
    EXPECT_EQ(c[1].gateway, "127.0.0.254");
}

TEST(CommandLine, CountGivesConsecutiveAddressesAndDistinctIdentities) {
    const auto c =
        cameras({"--address", "127.1.0.254", "--count", "3", "--serial", "S", "--mac", "02:00:00:00:00:FF",
                 "--pixel-format=Mono8", "--packet-loss", "5", "--seed", "42", "--verbose"});
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1].address, "127.1.0.255");
    EXPECT_EQ(c[2].address, "127.1.1.0");
    EXPECT_EQ(c[0].serial, "S");
    EXPECT_EQ(c[2].serial, "S-2");
    EXPECT_EQ(c[1].mac, "020000000100");
    EXPECT_EQ(c[2].pixelFormat, "Mono8");
    EXPECT_EQ(c[2].packetLossPermille, 5u);
    EXPECT_EQ(c[2].seed, 42u);
    EXPECT_TRUE(c[0].verbose);
}

TEST(CommandLine, FaultsOfTheWholeCamera) {
    const auto c = cameras({"--pause-after", "1.5", "--pause-for", "2", "--always-pending", "300"});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].pauseAfterMs, 1500u);
    EXPECT_EQ(c[0].pauseForMs, 2000u);
    EXPECT_EQ(c[0].alwaysPendingMs, 300u);
    EXPECT_EQ(cameras({"--slow", "120"})[0].slowMs, 120u);
    EXPECT_EQ(cameras({})[0].pauseAfterMs, 0u) << "no pause unless asked";
}

class BadOption : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadOption, IsAClearError) {
    const auto r = parseCommandLine(GetParam());
    ASSERT_TRUE(std::holds_alternative<ParseError>(r));
    EXPECT_FALSE(std::get<ParseError>(r).message.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadOption,
    ::testing::Values(
        std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--address", "300.1.1.1"},
        std::vector<std::string>{"--width"}, std::vector<std::string>{"--width", "12x"},
        std::vector<std::string>{"--fps", "0"}, std::vector<std::string>{"--packet-loss", "1001"},
        std::vector<std::string>{"--count", "0"}, std::vector<std::string>{"--xml", "ftp"},
        std::vector<std::string>{"--link-speed", "100001"}, std::vector<std::string>{"--gateway", "1.2.3"},
        std::vector<std::string>{"--heartbeat-timeout", "600001"},
        std::vector<std::string>{"--pause-after", "0"}, std::vector<std::string>{"--pause-for", "soon"},
        std::vector<std::string>{"--always-pending", "65536"}, std::vector<std::string>{"--slow", "65536"},
        std::vector<std::string>{"--path-mtu", "575"}, std::vector<std::string>{"--path-mtu", "65536"}));

} // namespace
} // namespace camsim::cli
