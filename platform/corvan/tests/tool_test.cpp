// corvan-tool as a user runs it, against an in-process simulated camera: exit status and output.
#include "support/tool_fixture.h"

#include <array>
#include <camsim/simulator.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvan {
namespace {

using test::runTool;
using test::ToolRun;
using test::ToolTest;

TEST_F(ToolTest, GrabCheckVerifiesEveryFrameAndSucceeds) {
    const ToolRun r = runTool("grab " + mac_ + " --count 5 --check");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t verified = 0;
    for (size_t at = r.output.find("verified"); at != std::string::npos;
         at = r.output.find("verified", at + 1)) {
        ++verified;
    }
    EXPECT_EQ(verified, 5u) << r.output;
    EXPECT_NE(r.output.find("PacketsMissing"), std::string::npos);
}

TEST_F(ToolTest, XmlPrintsTheUnzippedDescription) {
    const ToolRun r = runTool("xml " + test::dotted(address_));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.substr(0, 200), sim_->description(0).substr(0, 200));
}

TEST_F(ToolTest, ListShowsAddressAndMac) {
    const ToolRun r = runTool("list");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("IP " + test::dotted(address_) + "  MAC " + mac_), std::string::npos) << r.output;
}

TEST_F(ToolTest, WriteThenReadARegister) {
    ASSERT_EQ(runTool("write " + mac_ + " 0x10000100 64").status, 0); // Width
    const ToolRun r = runTool("read " + mac_ + " 0x10000100");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("10000100: 00 00 00 40"), std::string::npos) << r.output;
}

TEST_F(ToolTest, DiagnoseReportsBuffersAndTheLargestPacketThatArrives) {
    const ToolRun r = runTool("diagnose " + mac_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("net.core.rmem_max"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RcvbufErrors"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("GigE Vision\\lo 127.0.0.1/8: MTU 65536"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("replies dropped by the kernel on our socket"), std::string::npos) << r.output;
    // The simulated camera's largest packet size; loopback carries it.
    EXPECT_NE(r.output.find("largest test packet that arrives: 16384 bytes"), std::string::npos) << r.output;
}

// diagnose names the receive path streams take, and without CAP_NET_RAW how to grant it.
struct PathCase {
    const char* name;
    bool dropCapability;
    const char* expected;
};

class DiagnosePath : public ToolTest, public testing::WithParamInterface<PathCase> {};

TEST_P(DiagnosePath, SaysWhichReceivePathRunsAndHowToGetTheRing) {
    const bool holdsNetRaw = [] {
        const int fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            ::close(fd);
        }
        return fd >= 0;
    }();
    if (!GetParam().dropCapability && !holdsNetRaw) {
        GTEST_SKIP() << "this test process lacks CAP_NET_RAW, so the tool cannot have it either";
    }
    ToolRun r;
    bool dropped = true;
    // The bounding set is per thread and inherited by the tool: without CAP_NET_RAW in it, even a
    // root tool runs without the capability.
    std::thread([&] {
        if (GetParam().dropCapability && holdsNetRaw) {
            dropped = ::prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0) == 0;
        }
        if (dropped) {
            r = runTool("diagnose");
        }
    }).join();
    if (!dropped) {
        GTEST_SKIP() << "cannot drop CAP_NET_RAW from the bounding set here (no CAP_SETPCAP)";
    }
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(GetParam().expected), std::string::npos) << r.output;
    if (GetParam().dropCapability) {
        EXPECT_NE(r.output.find(std::string("sudo setcap cap_net_raw+ep ") + CORVAN_TOOL_PATH),
                  std::string::npos)
            << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Capability, DiagnosePath,
                         testing::Values(PathCase{"held", false, "stream receive path: ring"},
                                         PathCase{"missing", true, "stream receive path: socket"}),
                         [](const auto& c) { return std::string(c.param.name); });

class LossyToolTest : public ToolTest {
protected:
    void SetUp() override {
        lossPermille_ = 30;
        ToolTest::SetUp();
    }
};

TEST_F(LossyToolTest, GrabFailsWhenFramesStayIncomplete) {
    const ToolRun r = runTool("grab " + mac_ + " --count 10 --no-resend");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("INCOMPLETE"), std::string::npos) << r.output;
    const ToolRun recovered = runTool("grab " + mac_ + " --count 10 --check");
    EXPECT_EQ(recovered.status, 0) << recovered.output;
}

struct BadUse {
    const char* name;
    const char* arguments;
    int status;
};

class ToolErrors : public ToolTest, public testing::WithParamInterface<BadUse> {};

TEST_P(ToolErrors, BadUseExitsWithItsStatus) {
    const ToolRun r = runTool(GetParam().arguments);
    EXPECT_EQ(r.status, GetParam().status) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolErrors,
                         testing::Values(BadUse{"no_command", "", 2},
                                         BadUse{"unknown_command", "frobnicate", 2},
                                         BadUse{"bad_address", "read 127.0.0.1 zz", 2},
                                         BadUse{"unknown_device", "info 02FFFFFFFFFF", 1},
                                         BadUse{"grab_without_device", "grab --count 3", 2}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace corvan
