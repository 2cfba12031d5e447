// The MTU case in a private network namespace whose loopback carries 1500-byte packets only: a device
// packet size above the MTU gives GC_ERR_INVALID_PARAMETER, one that fits gives a stream.
#include "corvan.h"
#include "support/producer_session.h"

#include <camsim/simulator.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>

namespace corvan {
namespace {

// The order in SetUp matters: the namespace comes first, then its loopback, then the simulated
// camera and the producer session that talks to it over 127.0.0.1.
class SmallMtuNamespace : public testing::Test {
protected:
    void SetUp() override {
        // Only the calling thread moves into the new namespace; threads and child processes
        // started from it later inherit it, so this must come before the `ip` command, the
        // simulator and the session.
        if (::unshare(CLONE_NEWNET) != 0) {
            GTEST_SKIP() << "cannot make a network namespace (needs CAP_SYS_ADMIN): " << std::strerror(errno);
        }
        // The namespace's own loopback: nobody else's packets, and an MTU we may change.
        if (std::system("ip link set lo up mtu 1500 >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "cannot configure loopback in the namespace (ip from iproute2 missing?)";
        }
        camsim::CameraOptions o;
        o.address = "127.0.0.1";
        o.mac = "02C0AA000001";
        o.width = 320;
        o.height = 240;
        o.pixelFormat = "Mono8";
        sim_ = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
        sim_->start();
        session_ = std::make_unique<test::ProducerSession>("127.0.0.1");
        const std::string name = session_->findByMac("02C0AA000001");
        ASSERT_FALSE(name.empty());
        ASSERT_EQ(session_->open(name), GC_ERR_SUCCESS);
    }
    // Runs after a skipped SetUp too, when both pointers are still null and reset does nothing.
    // The session goes first, while its camera is still there.
    void TearDown() override {
        session_.reset();
        sim_.reset();
    }
    std::unique_ptr<camsim::Simulator> sim_;
    std::unique_ptr<test::ProducerSession> session_;
};

struct MtuCase {
    const char* name;
    uint32_t packetSize;
    GC_ERROR expected;
};

class PacketSizeAgainstMtu : public SmallMtuNamespace, public testing::WithParamInterface<MtuCase> {};

TEST_P(PacketSizeAgainstMtu, TooLargeIsTheParameterCase) {
    // The size has to be in the device before the stream is created. It is or-ed below a fixed
    // high bit: 1504 is 0x5E0, so 0x400005E0 is written.
    ASSERT_EQ(test::writeRegister(session_->device, 0x0D04, 0x40000000 | GetParam().packetSize),
              GC_ERR_SUCCESS);
    DS_HANDLE ds = 0;
    EXPECT_EQ(DevCreateDataStream(session_->device, 0, &ds), GetParam().expected);
    // A refused creation leaves the handle at 0 and there is nothing to close.
    if (ds != 0) {
        EXPECT_EQ(DSClose(ds), GC_ERR_SUCCESS);
    }
}

// 1500 equals the MTU set in SetUp and 1504 is the next multiple of four, so the first two cases
// pin the limit from both sides.
INSTANTIATE_TEST_SUITE_P(Sizes, PacketSizeAgainstMtu,
                         testing::Values(MtuCase{"fits_exactly", 1500, GC_ERR_SUCCESS},
                                         MtuCase{"one_word_too_large", 1504, GC_ERR_INVALID_PARAMETER},
                                         MtuCase{"jumbo", 8192, GC_ERR_INVALID_PARAMETER}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace corvan
