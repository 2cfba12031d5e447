// varda-hold-device's command line: usage on request or on bad use, before any producer is opened.
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace varda {
namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the program with arguments; stdout only, unless the arguments redirect more.
ProgramRun holdDevice(const std::string& arguments) {
    const std::string command = std::string(VARDA_HOLD_DEVICE) + " " + arguments;
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 1024> chunk{};
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        run.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct UsageCase {
    const char* name;
    const char* arguments;
    int status;
    bool usageOnStdout;
};

class HoldDeviceUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(HoldDeviceUsageTest, PrintsUsageInsteadOfOpeningADevice) {
    const ProgramRun run = holdDevice(GetParam().arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.output;
    EXPECT_EQ(run.output.rfind("usage: varda-hold-device [--multicast GROUP[:PORT]] IP", 0) == 0,
              GetParam().usageOnStdout)
        << run.output;
    EXPECT_EQ(run.output.find("holding"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HoldDeviceUsageTest,
    ::testing::Values(UsageCase{"Help", "--help", 0, true}, UsageCase{"ShortHelp", "-h", 0, true},
                      UsageCase{"NoArguments", "2>/dev/null", 2, false},
                      UsageCase{"UnknownOption", "--frobnicate 2>&1", 2, true},
                      UsageCase{"TooMany", "1 2 3 2>&1", 2, true},
                      UsageCase{"UnicastGroup", "--multicast 10.1.2.3 1.2.3.4 2>&1", 2, false},
                      UsageCase{"PortOutOfRange", "--multicast 239.1.1.1:70000 1.2.3.4 2>&1", 2, false},
                      UsageCase{"GroupWithoutCamera", "--multicast 239.1.1.1 2>&1", 2, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace varda
