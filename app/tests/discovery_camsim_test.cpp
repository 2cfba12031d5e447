// Discovery against simulated cameras over loopback through the real producer: the tree, the tips,
// the images of a free and a controlled camera, and the poll noticing a camera that appears.
#include "support/camsim_device.h"
#include "support/holding_helper.h"
#include "support/shell_fixture.h"

#include <QTest>
#include <arpa/inet.h>
#include <camsim/simulator.h>
#include <client/corvan_producer.h>
#include <corvan.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varda::testing {
namespace {

// Cameras of this program live in 127.3.<block>.x; each test has its own block, since the tests of
// this program run in parallel, each in its own process.
camsim::CameraOptions camera(int block, int host, const std::string& model, const std::string& serial) {
    camsim::CameraOptions options;
    options.address = "127.3." + std::to_string(block) + "." + std::to_string(host);
    options.vendor = "Camsim";
    options.model = model;
    options.serial = serial;
    // Every address field differs from its own byte-swapped form, so a swapped field shows.
    char mac[13];
    std::snprintf(mac, sizeof mac, "02CA%02X%02X00%02X", 0x30, block, host);
    options.mac = mac;
    options.gateway = "127.3." + std::to_string(block) + ".254";
    options.width = 64;
    options.height = 48;
    options.fps = 5;
    return options;
}

std::string deviceName(const camsim::CameraOptions& options) {
    return options.vendor + "::" + options.model + "::MAC" + options.mac;
}

// Another application that holds a camera exclusively, speaking GVCP itself: one WRITEREG of 1 to the
// control channel privilege register, from a socket kept open for the test's length.
class ExclusiveHolder {
public:
    ExclusiveHolder() = default;
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;
    ~ExclusiveHolder() {
        if (socket_ >= 0)
            ::close(socket_);
    }

    // True once the camera acknowledged the write with success.
    bool hold(const std::string& address) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (socket_ < 0)
            return false;
        const timeval timeout{1, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in camera{};
        camera.sin_family = AF_INET;
        camera.sin_port = htons(3956);
        ::inet_pton(AF_INET, address.c_str(), &camera.sin_addr);
        // key 0x42, flags 0x01 (acknowledge), WRITEREG_CMD 0x0082, length 8, request id 1;
        // then address 0x00000A00 and value 1 (exclusive access), all big-endian.
        const unsigned char command[] = {0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0x00, 0x01,
                                         0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x01};
        if (::sendto(socket_, command, sizeof command, 0, reinterpret_cast<const sockaddr*>(&camera),
                     sizeof camera) != static_cast<ssize_t>(sizeof command))
            return false;
        unsigned char ack[16] = {};
        // WRITEREG_ACK: status 0 (success), answer 0x0083, length 4, request id 1, index.
        return ::recv(socket_, ack, sizeof ack, 0) >= 8 && ack[0] == 0 && ack[1] == 0 && ack[2] == 0x00 &&
               ack[3] == 0x83 && ack[7] == 0x01;
    }

private:
    int socket_ = -1;
};

class CamsimDiscoveryTest : public ::testing::Test {
protected:
    // Starts the simulator; the producer also asks each camera by unicast, so that the test does not
    // depend on loopback broadcast reaching every address. Skips only when an address is taken; any
    // other failure to start fails the test (start() throws through).
    void start(std::vector<camsim::CameraOptions> cameras) {
        std::string addresses;
        for (const auto& options : cameras)
            addresses += (addresses.empty() ? "" : ",") + options.address;
        extraAddresses_ = addresses;
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", addresses.c_str(), 1);
        simulator_.emplace(std::move(cameras));
        try {
            simulator_->start();
        } catch (const camsim::AddressInUse& error) {
            VARDA_CAMSIM_CANNOT_START(std::string("a camera's address is taken by a parallel test: ") +
                                      error.what());
        }
    }
    // Adds the addresses of a later simulator to the unicast list, as the producer reads it anew.
    void alsoAsk(const std::string& address) {
        extraAddresses_ += "," + address;
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", extraAddresses_.c_str(), 1);
    }
    CVardaSoftwareDlg& window() {
        if (!dlg_)
            dlg_ = std::make_unique<CVardaSoftwareDlg>(producer_, boxes_, false);
        return *dlg_;
    }
    QTreeWidgetItem* findItem(const std::string& text) const {
        const auto found =
            dlg_->tree().findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::optional<camsim::Simulator> simulator_;
    std::string extraAddresses_;
    client::CorvanProducer producer_;
    RecordingMessageBoxes boxes_;
    std::unique_ptr<CVardaSoftwareDlg> dlg_;
};

TEST_F(CamsimDiscoveryTest, ListsTheCamerasUnderTheLoopbackInterfaceWithTipsAndImages) {
    const auto free = camera(1, 1, "Model One", "SERIAL-ONE");
    const auto held = camera(1, 2, "Model Two", "SERIAL-TWO");
    start({free, held});
    if (IsSkipped())
        return;
    HoldingHelper other;
    ASSERT_TRUE(other.hold(held.address)) << "the helper could not take control of " << held.address;

    window().DiscoverDevices();
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text.toStdString();

    QTreeWidgetItem* freeItem = findItem(deviceName(free));
    QTreeWidgetItem* heldItem = findItem(deviceName(held));
    ASSERT_NE(freeItem, nullptr) << deviceName(free);
    ASSERT_NE(heldItem, nullptr) << deviceName(held);

    // computer > "GigE Vision" > "lo 127.0.0.1/8" > device
    const QTreeWidgetItem* interfaceItem = freeItem->parent();
    ASSERT_NE(interfaceItem, nullptr);
    EXPECT_TRUE(interfaceItem->text(0).startsWith(QStringLiteral("lo ")))
        << interfaceItem->text(0).toStdString();
    EXPECT_EQ(DeviceTree::image(interfaceItem), TreeImage::Interface);
    ASSERT_NE(interfaceItem->parent(), nullptr);
    EXPECT_EQ(interfaceItem->parent()->text(0), QStringLiteral("GigE Vision"));
    EXPECT_EQ(DeviceTree::image(interfaceItem->parent()), TreeImage::InterfaceGroup);
    EXPECT_EQ(interfaceItem->parent()->parent(), dlg_->tree().topLevelItem(0));

    EXPECT_EQ(DeviceTree::image(freeItem), TreeImage::DeviceAvailable);
    EXPECT_EQ(DeviceTree::image(heldItem), TreeImage::DeviceControlledElsewhere);
    ASSERT_TRUE(DeviceTree::record(heldItem).has_value()) << "a controlled device keeps its record";
    EXPECT_EQ(DeviceTree::record(freeItem)->interfaceName,
              "GigE Vision\\" + interfaceItem->text(0).toStdString());

    const std::string tip = dlg_->tree().tip(freeItem).toStdString();
    const std::string expectedStart = deviceName(free) + "\n\nVendor: Camsim\nModel: Model One\nVersion: ";
    EXPECT_EQ(tip.substr(0, expectedStart.size()), expectedStart) << tip;
    EXPECT_NE(tip.find("\nID: SERIAL-ONE\nIP: 127.3.1.1\nXML: "), std::string::npos) << tip;
    EXPECT_NE(dlg_->tree().tip(heldItem).toStdString().find("\nID: SERIAL-TWO\n"), std::string::npos);
}

TEST_F(CamsimDiscoveryTest, CameraIsFreeAgainOnceTheHelperStops) {
    const auto released = camera(4, 1, "Released", "RELEASED-1");
    start({released});
    if (IsSkipped())
        return;
    HoldingHelper other;
    ASSERT_TRUE(other.hold(released.address));
    window().DiscoverDevices();
    QTreeWidgetItem* item = findItem(deviceName(released));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(DeviceTree::image(item), TreeImage::DeviceControlledElsewhere);

    EXPECT_EQ(other.stop(), 0) << "the helper ends cleanly on SIGTERM";
    dlg_->DiscoverDevices();
    item = findItem(deviceName(released));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(DeviceTree::image(item), TreeImage::DeviceAvailable)
        << "the helper released control on its way out";
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(CamsimDiscoveryTest, CameraHeldExclusivelyCannotBeOpened) {
    auto exclusive = camera(3, 1, "Locked", "LOCKED-1");
    exclusive.heartbeatTimeoutMs = 60000; // the holder sends no heartbeat during the test
    start({exclusive});
    if (IsSkipped())
        return;
    ExclusiveHolder other;
    ASSERT_TRUE(other.hold(exclusive.address));

    window().DiscoverDevices();
    EXPECT_TRUE(boxes_.boxes.empty());
    QTreeWidgetItem* item = findItem(deviceName(exclusive));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(DeviceTree::image(item), TreeImage::DeviceNotAccessible);
    EXPECT_FALSE(DeviceTree::record(item).has_value());
}

TEST_F(CamsimDiscoveryTest, PollRebuildsTheTreeSoonAfterACameraAppears) {
    const auto first = camera(2, 1, "Early", "EARLY-1");
    start({first});
    if (IsSkipped())
        return;
    window().DiscoverDevices();
    ASSERT_NE(findItem(deviceName(first)), nullptr);
    ASSERT_TRUE(dlg_->pollTimer().isActive());

    const auto late = camera(2, 2, "Late", "LATE-1");
    alsoAsk(late.address);
    camsim::Simulator lateSimulator({late});
    try {
        lateSimulator.start();
    } catch (const camsim::AddressInUse& error) {
        VARDA_CAMSIM_CANNOT_START(std::string("the late camera's address is taken by a parallel test: ") +
                                  error.what());
    }
    // The poll runs every 5 s and each discovery waits a fixed window for UDP answers; on a loaded host an
    // answer can miss one window, so the camera must show up within two polls and the rebuild after them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return findItem(deviceName(late)) != nullptr; }, 15000))
        << "the poll runs every 5 s; the new camera did not show up within two polls";
    EXPECT_NE(findItem(deviceName(first)), nullptr);
    EXPECT_TRUE(boxes_.boxes.empty());
}

} // namespace
} // namespace varda::testing
