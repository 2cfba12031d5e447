// Discovery over loopback: the reply layout clients parse, and broadcasts answered by every camera.
#include "support/camera_fixture.h"
#include "support/gvcp_client.h"

#include <gtest/gtest.h>
#include <map>

namespace camsim::test {
namespace {

using namespace std::chrono_literals;

std::string text(const Bytes& b, size_t at, size_t size) {
    std::string s(b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(at + size));
    return s.substr(0, s.find('\0'));
}

TEST(Discovery, ReplyCarriesTheDeviceAtTheStandardOffsets) {
    CameraOptions o;
    o.vendor = "DALO";
    o.model = "Model One";
    o.serial = "SN123";
    o.userName = "left camera";
    // No field reads the same in either byte order, so a swapped one shows.
    o.mac = "02:5A:3C:91:E4:7B";
    o.gateway = "127.1.2.254";
    const RunningCamera camera = startCamera(o);
    RawUdp socket;
    socket.send({ipv4(camera.address), 3956}, Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34});
    const auto reply = socket.receive(1000ms);
    ASSERT_TRUE(reply);
    const Bytes& d = reply->first;
    EXPECT_EQ(reply->second.address, ipv4(camera.address));
    EXPECT_EQ(reply->second.port, 3956);
    ASSERT_EQ(d.size(), 256u);
    EXPECT_EQ(be32(d, 0), 0x00000003u);
    EXPECT_EQ(be16(d, 4), 248);
    EXPECT_EQ(be16(d, 6), 0x1234);
    EXPECT_EQ(be32(d, 8), 0x00020000u); // GigE Vision 2.0
    char mac[13];
    std::snprintf(mac, sizeof mac, "%02X%02X%02X%02X%02X%02X", d[18], d[19], d[20], d[21], d[22], d[23]);
    EXPECT_STREQ(mac, "025A3C91E47B");
    EXPECT_EQ(d[31], 0x06); // link-local and DHCP, not persistent
    EXPECT_EQ(be32(d, 44), ipv4(camera.address));
    EXPECT_EQ(be32(d, 60), 0xFF000000u);
    EXPECT_EQ(be32(d, 76), ipv4("127.1.2.254"));
    EXPECT_EQ(text(d, 80, 32), "DALO");
    EXPECT_EQ(text(d, 112, 32), "Model One");
    EXPECT_EQ(text(d, 224, 16), "SN123");
    EXPECT_EQ(text(d, 240, 16), "left camera");
}

TEST(Discovery, CommandWithoutAcknowledgeFlagGetsNoReply) {
    const RunningCamera camera = startCamera({});
    RawUdp socket;
    socket.send({ipv4(camera.address), 3956}, Bytes{0x42, 0x10, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    EXPECT_FALSE(socket.receive(200ms));
}

// Limited and subnet-directed broadcasts both reach every camera of the subnet.
class BroadcastDiscovery : public ::testing::TestWithParam<const char*> {};

TEST_P(BroadcastDiscovery, IsAnsweredByEachCameraFromItsOwnAddress) {
    std::vector<CameraOptions> options(2);
    options[0].address = addressForCurrentTest(1);
    options[1].address = addressForCurrentTest(2);
    Simulator simulator(options);
    try {
        simulator.start();
    } catch (const AddressInUse& e) {
        GTEST_SKIP() << "a loopback address is taken by a parallel test: " << e.what();
    }
    // Broadcasts leave through the interface of the socket's own address: loopback here.
    RawUdp socket(addressForCurrentTest(3), 0, true);
    socket.send({ipv4(GetParam()), 3956}, Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07});
    std::map<uint32_t, std::string> answered; // source address -> MAC seen in the reply
    for (auto reply = socket.receive(1000ms); reply; reply = socket.receive(300ms)) {
        const Bytes& d = reply->first;
        if (d.size() == 256 && be32(d, 0) == 3) {
            char mac[13];
            std::snprintf(mac, sizeof mac, "%02X%02X%02X%02X%02X%02X", d[18], d[19], d[20], d[21], d[22],
                          d[23]);
            answered[reply->second.address] = mac;
            EXPECT_EQ(reply->second.port, 3956);
        }
    }
    for (size_t i = 0; i < 2; ++i) {
        const CameraInfo info = simulator.camera(i);
        ASSERT_TRUE(answered.contains(ipv4(info.address))) << info.address;
        EXPECT_EQ(answered[ipv4(info.address)], info.mac);
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, BroadcastDiscovery,
                         ::testing::Values("255.255.255.255", "127.255.255.255"), [](const auto& c) {
                             return std::string(c.index == 0 ? "Limited" : "SubnetDirected");
                         });

} // namespace
} // namespace camsim::test
