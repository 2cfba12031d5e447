// Finding a camera by MAC through the real producer, against simulated cameras on loopback: found under
// the address it answers from, found again after it restarted under another address, spelled any way,
// not found when absent, and found without being opened.
#include "client/corvan_producer.h"
#include "client/device_finder.h"
#include "client/producer_calls.h"
#include "support/loopback_camera.h"

#include <camsim/simulator.h>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace client {
namespace {

using namespace std::chrono;

constexpr const char* kMac = "02C0DE0700AB";

// This room's cameras live in 127.7.<pid-derived>.x, so that parallel test processes stay apart.
using testing::testAddress;

class DeviceFinder : public ::testing::Test {
protected:
    void SetUp() override {
        testing::discoverOnly(testAddress(1) + "," + testAddress(2));
        ASSERT_EQ(calls_.TLOpen(producer_), kGcSuccess);
    }
    void TearDown() override {
        camera_.reset();
        if (producer_ != 0) {
            EXPECT_EQ(calls_.TLClose(producer_), kGcSuccess);
        }
    }
    void startCamera(unsigned host) {
        camsim::CameraOptions options;
        options.address = testAddress(host);
        options.mac = kMac;
        std::string whyNot;
        camera_ = testing::startSmallCamera(options, whyNot);
        if (!camera_)
            GTEST_SKIP() << whyNot;
    }

    CorvanProducer calls_;
    GcHandle producer_ = 0;
    std::unique_ptr<camsim::Simulator> camera_;
};

struct Spelling {
    const char* what;
    const char* mac;
};

void PrintTo(const Spelling& s, std::ostream* out) {
    *out << s.what;
}

class FoundAsSpelled : public DeviceFinder, public ::testing::WithParamInterface<Spelling> {};

TEST_P(FoundAsSpelled, NamesTheInterfaceDeviceAndAddress) {
    startCamera(1);
    const auto found = findDeviceByMac(calls_, producer_, GetParam().mac);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->ipAddress, testAddress(1));
    EXPECT_TRUE(found->deviceName.ends_with(std::string("::MAC") + kMac)) << found->deviceName;
    EXPECT_EQ(found->interfaceName.rfind("GigE Vision\\lo ", 0), 0u) << found->interfaceName;
}

INSTANTIATE_TEST_SUITE_P(Spellings, FoundAsSpelled,
                         ::testing::Values(Spelling{"upper", "02C0DE0700AB"},
                                           Spelling{"lower", "02c0de0700ab"},
                                           Spelling{"colons", "02:c0:DE:07:00:aB"},
                                           Spelling{"dashes", "02-C0-DE-07-00-AB"}));

TEST_F(DeviceFinder, FindsTheCameraUnderItsNewAddressAfterARestart) {
    startCamera(1);
    const auto before = findDeviceByMac(calls_, producer_, kMac);
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->ipAddress, testAddress(1));

    camera_.reset(); // off, as a power cycle; back with an address from DHCP
    startCamera(2);
    // A discovery younger than one second is reused: a caller asking once a second sees the new address at
    // its next call at the latest.
    std::optional<FoundDevice> after;
    for (const auto until = steady_clock::now() + seconds(5); steady_clock::now() < until;) {
        after = findDeviceByMac(calls_, producer_, kMac);
        if (after && after->ipAddress == testAddress(2))
            break;
        std::this_thread::sleep_for(milliseconds(250));
    }
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->ipAddress, testAddress(2));

    // What it found opens, and the opened device is the camera at its new address.
    GcHandle iface = 0;
    ASSERT_EQ(calls_.TLOpenInterface(producer_, after->interfaceName.c_str(), iface), kGcSuccess);
    GcHandle device = 0;
    ASSERT_EQ(calls_.TLOpenDevice(iface, after->deviceName.c_str(), 0, device), kGcSuccess);
    const auto ip = infoText(calls_, device, DeviceInfo::IpAddress);
    EXPECT_EQ(ip.value, testAddress(2));
    EXPECT_EQ(calls_.DevClose(device), kGcSuccess);
    EXPECT_EQ(calls_.TLCloseInterface(iface), kGcSuccess);
}

TEST_F(DeviceFinder, AnAbsentCameraIsNotFound) {
    startCamera(1);
    EXPECT_EQ(findDeviceByMac(calls_, producer_, "02C0DE0700AC"), std::nullopt);
    camera_.reset();
    // The discovery of the call above may still be reused; the camera is gone from the next one.
    std::this_thread::sleep_for(milliseconds(1100));
    EXPECT_EQ(findDeviceByMac(calls_, producer_, kMac), std::nullopt);
}

// A camera that answers nothing but DISCOVERY (every other command gets PENDING_ACK without end) is found
// all the same: opening it or reading a register would fail.
TEST_F(DeviceFinder, FindsWithoutOpeningTheDevice) {
    startCamera(1);
    camera_->setAlwaysPending(0, 5000);
    const auto found = findDeviceByMac(calls_, producer_, kMac);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->ipAddress, testAddress(1));
}

TEST_F(DeviceFinder, AFailedProducerCallIsReportedWithItsCode) {
    GcHandle closed = 0;
    ASSERT_EQ(calls_.TLOpen(closed), kGcSuccess);
    ASSERT_EQ(calls_.TLClose(closed), kGcSuccess);
    try {
        (void)findDeviceByMac(calls_, closed, kMac);
        FAIL() << "a closed producer handle gave no error";
    } catch (const ProducerCallError& e) {
        EXPECT_EQ(e.code(), -2); // GC_ERR_INVALID_HANDLE
        EXPECT_STREQ(e.what(), "TLGetNumInterfaces: GC_ERR_INVALID_HANDLE");
    }
}

TEST_F(DeviceFinder, TextThatIsNoMacAddressIsRefused) {
    EXPECT_THROW((void)findDeviceByMac(calls_, producer_, "02C0DE0700"), std::invalid_argument);
    EXPECT_THROW((void)findDeviceByMac(calls_, producer_, "camera-1"), std::invalid_argument);
}

} // namespace
} // namespace client
