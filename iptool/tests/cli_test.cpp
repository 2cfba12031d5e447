// The command-line modes: bad arguments send nothing and exit 2; scan output; the write sequence's exit
// status.
#include "cli/cli_runner.h"
#include "cli/text_escape.h"
#include "config/user_name.h"
#include "support/addresses.h"
#include "support/case_name.h"
#include "support/fake_network.h"

#include <gtest/gtest.h>
#include <sstream>

namespace wendal {
namespace {

using test::cameraReply;
using test::FakeNetwork;
using test::ip;
using test::nic;

struct BadArgsCase {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

class BadArguments : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(BadArguments, ExitTwoWithAClearMessageAndNothingSent) {
    FakeNetwork net;
    std::ostringstream out, err;
    EXPECT_EQ(runCommand(parseCommandLine(GetParam().args), net, out, err), kExitUsage);
    EXPECT_NE(err.str().find(GetParam().mentions), std::string::npos) << err.str();
    EXPECT_TRUE(net.log.empty());
    EXPECT_EQ(net.channelsOpened, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Args, BadArguments,
    ::testing::Values(
        BadArgsCase{
            "ShortMac", {"--force-ip", "000C1D", "169.254.1.5", "255.255.0.0"}, "12 hexadecimal digits"},
        BadArgsCase{"MacWithColons",
                    {"--force-ip", "00:0C:1D:00:00:01", "169.254.1.5", "255.255.0.0"},
                    "12 hexadecimal digits"},
        BadArgsCase{"BadIp", {"--force-ip", "000C1D000001", "169.254.1.256", "255.255.0.0"}, "169.254.1.256"},
        BadArgsCase{
            "BadGateway", {"--force-ip", "000C1D000001", "169.254.1.5", "255.255.0.0", "x"}, "gateway"},
        BadArgsCase{"ForceIpMissingMask", {"--force-ip", "000C1D000001", "169.254.1.5"}, "MAC IP MASK"},
        BadArgsCase{"WriteBadCamera",
                    {"--write", "camera", "--ip", "169.254.1.5", "--mask", "255.255.0.0"},
                    "camera IP address"},
        BadArgsCase{"WriteWithoutMask", {"--write", "169.254.1.20", "--ip", "169.254.1.5"}, "--mask"},
        BadArgsCase{"WriteBadMask",
                    {"--write", "169.254.1.20", "--ip", "169.254.1.5", "--mask", "255.255"},
                    "subnet mask"},
        BadArgsCase{"WriteDhcpAndPersistent",
                    {"--write", "169.254.1.20", "--ip", "169.254.1.5", "--mask", "255.255.0.0", "--dhcp",
                     "--persistent"},
                    "exclude"},
        BadArgsCase{"WriteNameWithoutText",
                    {"--write", "169.254.1.20", "--ip", "169.254.1.5", "--mask", "255.255.0.0", "--name"},
                    "--name"},
        BadArgsCase{"ScanExtra", {"--scan", "--table"}, "--table"},
        BadArgsCase{"UnknownMode", {"--frobnicate"}, "--frobnicate"}),
    test::CaseName{});

TEST(CommandLineParse, NoArgumentsOrQtOptionsOpenTheWindow) {
    EXPECT_TRUE(std::holds_alternative<GuiCommand>(parseCommandLine({})));
    EXPECT_TRUE(std::holds_alternative<GuiCommand>(parseCommandLine({"-platform", "offscreen"})));
}

TEST(CommandLineParse, WriteTakesEveryOption) {
    const Command command =
        parseCommandLine({"--write", "169.254.1.20", "--ip", "169.254.1.30", "--mask", "255.255.255.0",
                          "--gateway", "169.254.1.1", "--persistent", "--name", "door", "--vendor", "DALO"});
    const auto* write = std::get_if<WriteCommand>(&command);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->camera, ip("169.254.1.20"));
    EXPECT_EQ(write->settings.ip, ip("169.254.1.30"));
    EXPECT_EQ(write->settings.mask, ip("255.255.255.0"));
    EXPECT_EQ(write->settings.gateway, ip("169.254.1.1"));
    EXPECT_TRUE(write->persistentIp);
    EXPECT_FALSE(write->dhcp);
    EXPECT_EQ(write->name, "door");
    EXPECT_EQ(write->vendor, "DALO");
}

class CliRun : public ::testing::Test {
protected:
    void SetUp() override {
        net_.interfaces = std::vector<InterfaceAddress>{nic("a", kAdapter, kMask)};
        net_.answer(kAdapter, 0xFFFFFFFF,
                    {cameraReply("000C00000001", ip("169.254.1.20"), kMask, 0x05, "Maker", "M1", "door"),
                     cameraReply("000C00000002", ip("169.254.9.30"), kMask, 0x06, "Other\x1b[2J", "M\"2")});
        net_.answer(kAdapter, ip("169.254.1.255"), {cameraReply("000C00000001", ip("169.254.1.20"), kMask)});
    }
    int run(std::vector<std::string> args) { return runCommand(parseCommandLine(args), net_, out_, err_); }

    FakeNetwork net_;
    std::ostringstream out_, err_;
    const Ipv4 kAdapter = ip("169.254.1.1");
    const Ipv4 kMask = ip("255.255.255.0");
};

TEST_F(CliRun, ScanPrintsAdaptersAndAnAlignedTableOfTheTenColumns) {
    EXPECT_EQ(run({"--scan"}), kExitOk);
    const std::string text = out_.str();
    EXPECT_NE(text.find("169.254.1.1  255.255.255.0"), std::string::npos) << text;
    std::istringstream lines(text.substr(text.find("Camera List\n") + 12));
    std::vector<std::string> table;
    for (std::string line; std::getline(lines, line);) {
        table.push_back(line);
    }
    ASSERT_EQ(table.size(), 3U) << text;
    const std::size_t statusColumn = table[0].find("Status");
    ASSERT_NE(statusColumn, std::string::npos);
    EXPECT_EQ(table[1].substr(statusColumn), "Good");
    EXPECT_EQ(table[2].substr(statusColumn), "NoGood");
    EXPECT_EQ(table[1].find("Enabled"), table[0].find("PersistentIP")) << "persistent IP of the Good camera";
    EXPECT_EQ(text.find('\x1b'), std::string::npos)
        << "control characters from a camera never reach the terminal";
}

TEST_F(CliRun, ScanSaysOnceWhenAnotherProgramSharesThePort) {
    net_.portWarning = "another program (other, pid 7) holds UDP port 3956 on 0.0.0.0: replies may reach it";
    EXPECT_EQ(run({"--scan"}), kExitOk);
    const std::string text = out_.str();
    const std::string line = "Warning: " + net_.portWarning + "\n";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "each warning once:\n" << text;
    out_.str("");
    EXPECT_EQ(run({"--scan", "--json"}), kExitOk);
    EXPECT_NE(out_.str().find("\"warnings\": [\"" + net_.portWarning + "\"]"), std::string::npos)
        << out_.str();
}

TEST_F(CliRun, ScanWithoutASharedPortWarnsOfNothing) {
    EXPECT_EQ(run({"--scan"}), kExitOk);
    EXPECT_EQ(out_.str().find("Warning"), std::string::npos) << out_.str();
    out_.str("");
    EXPECT_EQ(run({"--scan", "--json"}), kExitOk);
    EXPECT_NE(out_.str().find("\"warnings\": []"), std::string::npos) << out_.str();
}

TEST_F(CliRun, ScanJsonEscapesCameraText) {
    EXPECT_EQ(run({"--scan", "--json"}), kExitOk);
    const std::string text = out_.str();
    EXPECT_NE(text.find("\"Vendor\": \"Other\\u001b[2J\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"ModelName\": \"M\\\"2\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Status\": \"NoGood\""), std::string::npos);
}

TEST_F(CliRun, WriteRunsTheSequenceAndExitsZeroOnlyOnSuccess) {
    EXPECT_EQ(run({"--write", "169.254.1.20", "--ip", "169.254.1.40", "--mask", "255.255.255.0", "--dhcp"}),
              kExitOk);
    EXPECT_EQ(out_.str(), "Success\n");
    ASSERT_EQ(net_.writes.size(), 7U);
    EXPECT_EQ(net_.writes[1].name, userNameBytes("door")) << "the camera's own name is kept by default";
    EXPECT_EQ(net_.writes[2].value, 6U);
    ASSERT_EQ(net_.forces.size(), 1U);
    EXPECT_EQ(formatMac(net_.forces[0].mac), "000C00000001") << "the MAC comes from the discovery";
    EXPECT_EQ(net_.forces[0].ip, ip("169.254.1.40"));
}

TEST_F(CliRun, WriteDeniedExitsOneWithTheMessage) {
    net_.writeResults = {kStatusAccessDenied};
    EXPECT_EQ(run({"--write", "169.254.1.20", "--ip", "169.254.1.40", "--mask", "255.255.255.0"}),
              kExitFailed);
    EXPECT_EQ(out_.str(), "Access Denied!\n");
    EXPECT_TRUE(net_.forces.empty());
}

TEST_F(CliRun, WriteToACameraNobodySawSendsNoWrite) {
    EXPECT_EQ(run({"--write", "169.254.1.99", "--ip", "169.254.1.40", "--mask", "255.255.255.0"}),
              kExitFailed);
    EXPECT_NE(err_.str().find("169.254.1.99"), std::string::npos);
    EXPECT_TRUE(net_.writes.empty());
}

TEST_F(CliRun, ForceIpSendsTheGivenSettings) {
    EXPECT_EQ(run({"--force-ip", "000c00000002", "169.254.1.31", "255.255.255.0"}), kExitOk);
    ASSERT_EQ(net_.forces.size(), 1U);
    EXPECT_EQ(formatMac(net_.forces[0].mac), "000C00000002");
    EXPECT_EQ(net_.forces[0].ip, ip("169.254.1.31"));
    EXPECT_EQ(net_.forces[0].gateway, 0U);
}

TEST_F(CliRun, ForceIpThatCannotLeaveAnyAdapterIsAFailure) {
    net_.forceIpLeaves = false;
    EXPECT_EQ(run({"--force-ip", "000C00000002", "169.254.1.31", "255.255.255.0"}), kExitFailed);
    EXPECT_EQ(out_.str(), "") << "nothing claims the command was sent";
    EXPECT_NE(err_.str().find("could not be sent"), std::string::npos) << err_.str();
}

TEST(TextEscape, TerminalAndJsonForms) {
    EXPECT_EQ(terminalText("a\x1b[1mb\xe9"), "a?[1mb\xc3\xa9");
    EXPECT_EQ(jsonString("q\"\\\n\xe9"), "\"q\\\"\\\\\\u000a\\u00e9\"");
}

} // namespace
} // namespace wendal
