// The description of a slow camera through the real producer: every piece answered only after a 200 ms
// PENDING_ACK. A stop requested meanwhile ends the read after the piece at work; unstopped, the read ends
// by its overall deadline instead of the minutes its pieces would take.
#include "client/corvan_producer.h"
#include "client/description_reader.h"
#include "client/producer_calls.h"
#include "support/loopback_camera.h"

#include <camsim/simulator.h>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <unistd.h>

namespace client {
namespace {

using namespace std::chrono;

constexpr int kPendingMs = 200;

class SlowDescription : public ::testing::Test {
protected:
    void SetUp() override {
        address_ = testing::testAddress(20); // apart from this room's other camsim tests
        testing::discoverOnly(address_);
        camsim::CameraOptions options;
        options.address = address_;
        std::string whyNot;
        camera_ = testing::startSmallCamera(options, whyNot);
        if (!camera_)
            GTEST_SKIP() << whyNot;
        ASSERT_EQ(calls_.TLOpen(producer_), kGcSuccess);
        const auto name = interfaceName(calls_, producer_, 0);
        ASSERT_TRUE(name.ok());
        ASSERT_EQ(calls_.TLOpenInterface(producer_, name.value.c_str(), iface_), kGcSuccess);
        ASSERT_EQ(calls_.TLOpenDevice(iface_, address_.c_str(), 0, device_), kGcSuccess);
        // Slow from here on: each command is carried out 200 ms after its PENDING_ACK.
        camera_->setAlwaysPending(0, kPendingMs, true);
    }
    void TearDown() override {
        if (camera_)
            camera_->setAlwaysPending(0, 0);
        if (producer_ != 0) {
            EXPECT_EQ(calls_.TLClose(producer_), kGcSuccess);
        }
    }
    // Pieces of the camera's description, from its URL.
    std::uint64_t pieces() const {
        const std::string url = camera_->descriptionUrl(0);
        const auto length = std::stoull(url.substr(url.rfind(';') + 1), nullptr, 16);
        return (length + kDescriptionPieceBytes - 1) / kDescriptionPieceBytes;
    }

    std::string address_;
    std::unique_ptr<camsim::Simulator> camera_;
    CorvanProducer calls_;
    GcHandle producer_ = 0;
    GcHandle iface_ = 0;
    GcHandle device_ = 0;
};

TEST_F(SlowDescription, AStopEndsTheReadAfterThePieceAtWork) {
    std::stop_source cancel;
    const auto start = steady_clock::now();
    std::jthread user([&] {
        std::this_thread::sleep_for(milliseconds(600)); // the URL is read, then some pieces
        cancel.request_stop();
    });
    const DescriptionText read =
        readDescription(calls_, device_, DescriptionOwner::Device, cancel.get_token());
    const auto ended = steady_clock::now() - start;
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->failure, DescriptionFailure::Cancelled);
    // One piece at work when the stop came: its 200 ms and the tries' slack, no more.
    EXPECT_LT(ended, milliseconds(600 + 2 * kPendingMs + 400));
}

TEST_F(SlowDescription, AnUnstoppedReadEndsByItsOverallDeadline) {
    const std::uint64_t n = pieces();
    const auto deadline = kDescriptionReadFloor + kDescriptionReadPerPiece * static_cast<std::int64_t>(n);
    ASSERT_GT(milliseconds(kPendingMs) * static_cast<std::int64_t>(n), 2 * deadline)
        << "the case shows the deadline";
    const auto start = steady_clock::now();
    const DescriptionText read = readDescription(calls_, device_, DescriptionOwner::Device);
    const auto ended = steady_clock::now() - start;
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->failure, DescriptionFailure::RegisterRead);
    EXPECT_EQ(read.error->code, kGcTimeout);
    EXPECT_GE(ended, deadline - milliseconds(kPendingMs));
    EXPECT_LT(ended, deadline + milliseconds(3 * kPendingMs + 500));
}

} // namespace
} // namespace client
