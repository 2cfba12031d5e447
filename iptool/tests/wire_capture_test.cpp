// Every command the tool sends, through the code paths that send it, recorded by a UDP peer on loopback and
// compared byte for byte with captures kept in captures/commands.hex. The captures were taken from the
// tool as it shipped; a change of the packet code must leave them as they are.
#include "gvcp/discovery.h"
#include "gvcp/force_ip.h"
#include "gvcp/gvcp_command_channel.h"
#include "support/recording_peer.h"
#include "support/scripted_waiter.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

#ifndef WENDAL_CAPTURES
#error "WENDAL_CAPTURES must name the captures file"
#endif

namespace wendal {
namespace {

using test::RecordingPeer;
using test::ScriptedWaiter;
using Bytes = std::vector<std::uint8_t>;

std::string hexOf(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// "name hex" per line; '#' starts a comment line.
std::map<std::string, std::string> loadCaptures() {
    std::map<std::string, std::string> captures;
    std::ifstream file(WENDAL_CAPTURES);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        std::string hex;
        fields >> name >> hex;
        captures[name] = hex;
    }
    return captures;
}

// Sends one command to `peer` the way the tool does.
using Send = std::function<void(RecordingPeer& peer, ScriptedWaiter& waiter)>;

struct CaptureCase {
    const char* name;
    Send send;
};

[[maybe_unused]] void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

Send discovery(std::uint16_t firstId) {
    return [=](RecordingPeer& peer, ScriptedWaiter& waiter) {
        RequestIdCounter ids = RequestIdCounter::startingAt(firstId);
        DiscoveryEndpoints endpoints;
        endpoints.bind = Endpoint{RecordingPeer::loopbackFor(3), 0};
        endpoints.destination = Endpoint{peer.ip(), peer.port()};
        static_cast<void>(DiscoverOnAdapter(endpoints, ids, waiter));
    };
}

Send forceIp(std::uint16_t firstId, MacAddress mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway) {
    return [=](RecordingPeer& peer, ScriptedWaiter& waiter) {
        RequestIdCounter ids = RequestIdCounter::startingAt(firstId);
        const BroadcastOutlet outlet{Endpoint{peer.ip(), peer.port()}, 0, 0};
        static_cast<void>(ForceIP(mac, ip, mask, gateway, ids, std::span(&outlet, 1), waiter));
    };
}

Send writeReg(std::uint16_t firstId, std::uint32_t address, std::uint32_t value) {
    return [=](RecordingPeer& peer, ScriptedWaiter& waiter) {
        RequestIdCounter ids = RequestIdCounter::startingAt(firstId);
        GvcpCommandChannel channel(waiter, peer.port());
        static_cast<void>(channel.WriteReg(peer.ip(), address, value, ids));
    };
}

Send writeMem(std::uint16_t firstId, std::string_view text) {
    return [=](RecordingPeer& peer, ScriptedWaiter& waiter) {
        RequestIdCounter ids = RequestIdCounter::startingAt(firstId);
        gvcp::UserNameBytes name{};
        std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
        GvcpCommandChannel channel(waiter, peer.port());
        static_cast<void>(channel.WriteMem(peer.ip(), name, ids));
    };
}

class WireCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(WireCapture, CommandMatchesItsCaptureByteForByte) {
    static const std::map<std::string, std::string> captures = loadCaptures();
    RecordingPeer peer;
    if (!peer.ready()) {
        GTEST_SKIP() << "cannot bind a UDP socket on 127.4.0.0/16 loopback";
    }
    ScriptedWaiter waiter;
    GetParam().send(peer, waiter);
    peer.drain();
    ASSERT_EQ(peer.all().size(), 1U) << "one datagram per command";
    const auto capture = captures.find(GetParam().name);
    ASSERT_NE(capture, captures.end())
        << "no capture named " << GetParam().name << "; sent " << hexOf(peer.all()[0].bytes);
    EXPECT_EQ(hexOf(peer.all()[0].bytes), capture->second);
}

const MacAddress kMac{0x00, 0x0C, 0xDF, 0x11, 0x22, 0x33};
const MacAddress kHighMac{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54};

INSTANTIATE_TEST_SUITE_P(
    Commands, WireCapture,
    ::testing::Values(CaptureCase{"discovery_first", discovery(1)},
                      CaptureCase{"discovery_0102", discovery(0x0102)},
                      CaptureCase{"discovery_ffff", discovery(0xFFFF)},
                      CaptureCase{"forceip_linklocal", forceIp(7, kMac, 0xA9FE0105, 0xFFFF0000, 0xA9FE0001)},
                      CaptureCase{"forceip_high_bytes",
                                  forceIp(0xFEDC, kHighMac, 0xFEFDFCFB, 0xFFFFFFF8, 0xFAF9F8F7)},
                      CaptureCase{"forceip_restart", forceIp(0x8000, kMac, 0, 0, 0)},
                      CaptureCase{"writereg_persistent_ip", writeReg(1, 0x064C, 0xA9FE0114)},
                      CaptureCase{"writereg_privilege", writeReg(0xFFFF, 0x0A00, 2)},
                      CaptureCase{"writereg_release", writeReg(0x1234, 0x0A00, 0)},
                      CaptureCase{"writereg_ip_config", writeReg(0x00FF, 0x0014, 0x80000005)},
                      CaptureCase{"writemem_short_name", writeMem(9, "cam")},
                      CaptureCase{"writemem_full_name", writeMem(0xABCD, "0123456789abcdef")},
                      CaptureCase{"writemem_latin1", writeMem(2, "\xE9t\xE9\xFF")},
                      CaptureCase{"writemem_empty", writeMem(3, "")}),
    [](const ::testing::TestParamInfo<CaptureCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace wendal
