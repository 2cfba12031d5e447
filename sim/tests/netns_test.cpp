// FORCEIP on a real (non-loopback) interface: inside a network namespace of its own, with link-local
// addresses, the camera really moves to the new address on its interface and gives it back on stop.
#include "support/gvcp_client.h"
#include "support/gvsp_receiver.h"
#include "support/namespace_child.h"

#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace camsim::test {
namespace {

using namespace std::chrono_literals;

bool addressOnInterface(const std::string& address) {
    const std::string command = "ip -4 -o addr show dev sim0 | grep -q ' " + address + "/'";
    return std::system(command.c_str()) == 0;
}

bool answers(const std::string& from, const std::string& address) {
    RawUdp socket(from);
    socket.send({ipv4(address), 3956}, Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    const auto reply = socket.receive(300ms);
    return reply && be32(reply->first, 44) == ipv4(address);
}

// In the child: a fresh network namespace with a veth pair, sim0 holding two link-local addresses. The
// reason when the host allows no namespace or no veth pair.
std::optional<std::string> makeVethWithTwoAddresses() {
    if (auto why = enterNamespaceWithLoopback()) {
        return why;
    }
    if (std::system("ip link add sim0 type veth peer name sim1") != 0) {
        return "cannot create a veth pair here";
    }
    if (std::system("ip link set sim0 up && ip link set sim1 up && ip addr add 169.254.10.5/16 dev sim0 && "
                    "ip addr add 169.254.10.6/16 dev sim0") != 0) {
        throw std::runtime_error("cannot configure the veth pair");
    }
    return std::nullopt;
}

// Broadcasts a FORCEIP to 169.254.20.7/16 for the camera with `mac` from 169.254.10.6.
std::optional<std::pair<Bytes, Peer>> forceIpTo169_254_20_7(const std::string& mac, RawUdp& sender) {
    Bytes command{0x42, 0x11, 0x00, 0x04, 0x00, 0x38, 0x00, 0x09};
    command.resize(64, 0);
    for (size_t i = 0; i < 6; ++i)
        command[10 + i] = static_cast<uint8_t>(std::stoul(mac.substr(i * 2, 2), nullptr, 16));
    const uint8_t address[4] = {169, 254, 20, 7}, mask[4] = {255, 255, 0, 0};
    std::copy(address, address + 4, command.begin() + 28);
    std::copy(mask, mask + 4, command.begin() + 44);
    sender.send({0xFFFFFFFF, 3956}, command);
    return sender.receive(1000ms);
}

ChildOutcome moveInNamespace() {
    if (auto why = makeVethWithTwoAddresses()) {
        return ChildOutcome::skipped(*why);
    }
    CameraOptions o;
    o.address = "169.254.10.5";
    o.assignAddresses = true;
    Simulator simulator({o});
    simulator.start();
    REQUIRE(answers("169.254.10.6", "169.254.10.5"));
    RawUdp sender("169.254.10.6", 0, true);
    const auto ack = forceIpTo169_254_20_7(simulator.camera(0).mac, sender);
    REQUIRE(ack && be16(ack->first, 2) == 0x0005);
    REQUIRE(ack->second.address == ipv4("169.254.20.7"));
    REQUIRE(simulator.camera(0).address == "169.254.20.7");
    REQUIRE(addressOnInterface("169.254.20.7"));
    REQUIRE(answers("169.254.10.6", "169.254.20.7"));
    REQUIRE(!answers("169.254.10.6", "169.254.10.5"));
    simulator.stop();
    REQUIRE(!addressOnInterface("169.254.20.7")); // the address the camera added itself is gone
    REQUIRE(addressOnInterface("169.254.10.5"));  // the one it was given stays
    return ChildOutcome::passed();
}

// Without leave to change its host's addresses the camera refuses a move to an address the host lacks: no
// acknowledge, no new address on the interface, still answering where it was.
ChildOutcome moveRefusedWithoutLeave() {
    if (auto why = makeVethWithTwoAddresses()) {
        return ChildOutcome::skipped(*why);
    }
    CameraOptions o;
    o.address = "169.254.10.5";
    Simulator simulator({o});
    simulator.start();
    RawUdp sender("169.254.10.6", 0, true);
    REQUIRE(!forceIpTo169_254_20_7(simulator.camera(0).mac, sender));
    REQUIRE(simulator.camera(0).address == "169.254.10.5");
    REQUIRE(!addressOnInterface("169.254.20.7"));
    REQUIRE(answers("169.254.10.6", "169.254.10.5"));
    return ChildOutcome::passed();
}

// Multicast stays inside a namespace that has nothing but loopback: the camera streams to a group and a
// member of the group gets every byte.
ChildOutcome multicastInNamespace() {
    if (auto why = enterNamespaceWithLoopback()) {
        return ChildOutcome::skipped(*why);
    }
    CameraOptions o;
    o.address = "127.0.0.1";
    o.width = 128;
    o.height = 32;
    o.pixelFormat = "Mono8";
    Simulator simulator({o});
    simulator.start();
    GvspReceiver receiver("239.255.10.1");
    receiver.socket().joinGroup("239.255.10.1", "127.0.0.1");
    GvcpClient client("127.0.0.1");
    REQUIRE(client.takeControl());
    REQUIRE(GvcpClient::status(client.writeReg(0x0D18, ipv4("239.255.10.1"))) == 0);
    REQUIRE(GvcpClient::status(client.writeReg(0x0D00, receiver.port())) == 0);
    REQUIRE(GvcpClient::status(client.writeReg(Simulator::FeatureAddresses::kAcquisitionStart, 1)) == 0);
    auto frame = receiver.nextFrame(2000ms, 128 * 32, 1500 - 28 - 8);
    REQUIRE(frame && frame->complete());
    REQUIRE(!findPatternMismatch({pfnc::Mono8, 128, 32}, frame->blockId, frame->data));
    return ChildOutcome::passed();
}

// A path whose MTU is below the packet size: the kernel fragments the packets (and a sender asked for
// segmentation offload gives it up), so frames still arrive whole.
ChildOutcome smallMtuInNamespace(bool offload) {
    if (auto why = enterNamespaceWithLoopback()) {
        return ChildOutcome::skipped(*why);
    }
    if (std::system("ip link set lo mtu 1500") != 0) {
        throw std::runtime_error("cannot set the loopback MTU");
    }
    CameraOptions o;
    o.offload = offload;
    o.address = "127.0.0.1";
    o.width = 256;
    o.height = 64;
    o.pixelFormat = "Mono8";
    Simulator simulator({o});
    simulator.start();
    GvspReceiver receiver("127.0.0.1");
    GvcpClient client("127.0.0.1");
    REQUIRE(client.takeControl());
    REQUIRE(GvcpClient::status(client.writeReg(0x0D04, 8192)) == 0);
    REQUIRE(GvcpClient::status(client.writeReg(0x0D18, ipv4("127.0.0.1"))) == 0);
    REQUIRE(GvcpClient::status(client.writeReg(0x0D00, receiver.port())) == 0);
    REQUIRE(GvcpClient::status(client.writeReg(Simulator::FeatureAddresses::kAcquisitionStart, 1)) == 0);
    auto frame = receiver.nextFrame(2000ms, 256 * 64, 8192 - 28 - 8);
    REQUIRE(frame && frame->complete());
    REQUIRE(!findPatternMismatch({pfnc::Mono8, 256, 64}, frame->blockId, frame->data));
    return ChildOutcome::passed();
}

TEST(StreamNamespace, MulticastReachesAGroupMember) {
    runInChild(multicastInNamespace);
}

TEST(StreamNamespace, PacketsLargerThanThePathAreFragmented) {
    runInChild([] { return smallMtuInNamespace(false); });
}

TEST(StreamNamespace, OffloadGivesWayToAPathSmallerThanThePackets) {
    runInChild([] { return smallMtuInNamespace(true); });
}

TEST(ForceIpNamespace, MovesTheCameraOnItsInterface) {
    runInChild(moveInNamespace);
}

TEST(ForceIpNamespace, RefusesToChangeTheHostsAddressesWithoutLeave) {
    runInChild(moveRefusedWithoutLeave);
}

} // namespace
} // namespace camsim::test
