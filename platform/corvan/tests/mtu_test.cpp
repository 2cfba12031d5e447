// The MTU case in a private network namespace whose loopback carries 1500-byte packets only: with packet
// size negotiation off, a device packet size above the MTU gives GC_ERR_INVALID_PARAMETER and one that
// fits gives a stream; with it on (the default), the device's test packets find the size that fits.
#include "corvan.h"
#include "support/grabber.h"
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
    bool negotiation;
    GC_ERROR expected;
    uint32_t streamed; // the packet size the stream was set up with and the device holds afterwards
};

class PacketSizeAgainstMtu : public SmallMtuNamespace, public testing::WithParamInterface<MtuCase> {};

TEST_P(PacketSizeAgainstMtu, TooLargeIsTheParameterCaseUnlessTestPacketsFindOne) {
    const uint32_t negotiation = GetParam().negotiation ? 1 : 0;
    uint32_t size = 4;
    const uint32_t big = __builtin_bswap32(negotiation);
    ASSERT_EQ(GCWriteData(session_->tl, 0x0034, &big, &size), GC_ERR_SUCCESS)
        << "StreamPacketSizeNegotiation";
    ASSERT_EQ(test::writeRegister(session_->device, 0x0D04, 0x40000000 | GetParam().packetSize),
              GC_ERR_SUCCESS);
    DS_HANDLE ds = 0;
    EXPECT_EQ(DevCreateDataStream(session_->device, 0, &ds), GetParam().expected);
    if (ds != 0) {
        EXPECT_EQ(test::streamInfo(ds, CORVAN_STREAM_INFO_PACKET_SIZE), GetParam().streamed);
        EXPECT_EQ(test::streamInfo(ds, CORVAN_STREAM_INFO_PACKET_SIZE_FOUND), negotiation);
        uint32_t held = 0;
        ASSERT_EQ(test::readRegister(session_->device, 0x0D04, held), GC_ERR_SUCCESS);
        EXPECT_EQ(held & 0xFFFF, GetParam().streamed);
        EXPECT_EQ(held & 0x40000000u, 0x40000000u) << "the device's do-not-fragment bit stays";
        EXPECT_EQ(DSClose(ds), GC_ERR_SUCCESS);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PacketSizeAgainstMtu,
    testing::Values(MtuCase{"fits_exactly", 1500, false, GC_ERR_SUCCESS, 1500},
                    MtuCase{"one_word_too_large", 1504, false, GC_ERR_INVALID_PARAMETER, 0},
                    MtuCase{"jumbo", 8192, false, GC_ERR_INVALID_PARAMETER, 0},
                    MtuCase{"negotiated_fits_exactly", 1500, true, GC_ERR_SUCCESS, 1500},
                    MtuCase{"negotiated_one_word_too_large", 1504, true, GC_ERR_SUCCESS, 1500},
                    MtuCase{"negotiated_jumbo", 8192, true, GC_ERR_SUCCESS, 1500},
                    MtuCase{"negotiated_smaller_stays", 1200, true, GC_ERR_SUCCESS, 1200}),
    [](const auto& c) { return std::string(c.param.name); });

// A switch without jumbo frames between camera and host: the adapter carries 9000 bytes, the path 1400.
// The device's 8192-byte packets would never arrive; the test packets find 1400 by bisection.
TEST_F(SmallMtuNamespace, TestPacketsFindTheLargestSizeThatCrossesThePath) {
    session_.reset();
    sim_.reset();
    ASSERT_EQ(std::system("ip link set lo mtu 9000 >/dev/null 2>&1"), 0);
    camsim::CameraOptions o;
    o.address = "127.0.0.1";
    o.mac = "02C0AA000002";
    o.width = 320;
    o.height = 240;
    o.pixelFormat = "Mono8";
    o.pathMtu = 1400;
    sim_ = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
    sim_->start();
    session_ = std::make_unique<test::ProducerSession>("127.0.0.1");
    const std::string name = session_->findByMac("02C0AA000002");
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(session_->open(name), GC_ERR_SUCCESS);
    ASSERT_EQ(test::writeRegister(session_->device, 0x0D04, 8192), GC_ERR_SUCCESS);

    test::Grabber g(session_->device, 0, 4, 320 * 240);
    ASSERT_EQ(g.created, GC_ERR_SUCCESS);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKET_SIZE), 1400u);
    EXPECT_EQ(test::streamInfo(g.ds, CORVAN_STREAM_INFO_PACKET_SIZE_FOUND), 1u);
    uint32_t held = 0;
    ASSERT_EQ(test::readRegister(session_->device, 0x0D04, held), GC_ERR_SUCCESS);
    EXPECT_EQ(held & 0xFFFF, 1400u);
    g.queueAll();
    g.start();
    for (int i = 0; i < 3; ++i) {
        const auto f = g.next();
        ASSERT_TRUE(f) << "frame " << i << " at the size found";
        EXPECT_EQ(f->incomplete, 0u);
        g.requeue(*f);
    }
}

} // namespace
} // namespace corvan
