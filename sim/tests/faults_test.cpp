// Faults of the whole camera: off the network for a while and back (by plan and on request), and the
// rogue PENDING_ACK modes.
#include "support/camera_fixture.h"
#include "support/gvcp_client.h"

#include <camsim/simulator.h>
#include <gtest/gtest.h>
#include <thread>

namespace camsim::test {
namespace {

using namespace std::chrono_literals;

TEST(Faults, ThePausePlanDropsTheCameraOffTheNetworkAndBringsItBack) {
    CameraOptions o;
    o.pauseAfterMs = 300;
    o.pauseForMs = 600;
    o.heartbeatTimeoutMs = 200; // the command-line floor: expires while the camera is away
    const RunningCamera camera = startCamera(o);
    GvcpClient a(camera.address);
    ASSERT_TRUE(a.takeControl());
    std::this_thread::sleep_for(450ms);
    EXPECT_FALSE(a.command(0x0080, {0, 0, 0x0A, 0}, 0x01, 150ms)) << "answered while off the network";
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(a.readValue(0x0A00), 0u) << "back, without our control: it expired meanwhile";
}

TEST(Faults, OfflineOnRequestStopsTheStreamToo) {
    const RunningCamera camera = startCamera({});
    GvcpClient a(camera.address);
    camera.simulator->setOffline(0, true);
    EXPECT_FALSE(a.readReg(0x0000));
    camera.simulator->setOffline(0, false);
    EXPECT_EQ(GvcpClient::status(a.readReg(0x0000)), 0);
}

TEST(Faults, TheRogueModeAnswersOnlyWithPendingAck) {
    const RunningCamera camera = startCamera({});
    GvcpClient a(camera.address);
    camera.simulator->setAlwaysPending(0, 50);
    EXPECT_FALSE(a.command(0x0080, {0, 0, 0, 0}, 0x01, 400ms));
    EXPECT_GE(a.pendingAcksSeen(), 1);
    camera.simulator->setAlwaysPending(0, 50, true);
    const auto slow = a.readReg(0x0000);
    EXPECT_EQ(GvcpClient::status(slow), 0) << "the slow device answers after its announced time";
    EXPECT_GE(a.pendingAcksSeen(), 2);
    camera.simulator->setAlwaysPending(0, 0);
    EXPECT_EQ(GvcpClient::status(a.readReg(0x0000)), 0);
}

} // namespace
} // namespace camsim::test
