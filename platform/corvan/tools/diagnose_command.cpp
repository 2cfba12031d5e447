// diagnose: what on this host keeps frames from arriving: which receive path streams take, socket buffer
// limits, the kernel's receive errors, MTU and reverse-path filtering per interface, and for a device the
// largest packet that arrives.
#include "commands.h"
#include "tool_session.h"

#include <algorithm>
#include <client/producer_calls.h>
#include <cstdio>
#include <fstream>
#include <net/adapters.h>
#include <net/endpoint.h>
#include <net/udp_socket.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>
#include <wire/bootstrap.h>

namespace corvan::tool {

namespace {

constexpr size_t kWantedReceiveBuffer = 64u << 20; // what a stream socket asks for

long readLong(const std::string& path) {
    std::ifstream in(path);
    long value = -1;
    in >> value;
    return value;
}

// "Udp:" counters from /proc/net/snmp by name.
long udpCounter(const std::string& name) {
    std::ifstream in("/proc/net/snmp");
    std::string header;
    std::string values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Udp: ", 0) == 0) {
            if (header.empty())
                header = line;
            else
                values = line;
        }
    }
    std::istringstream h(header);
    std::istringstream v(values);
    std::string key;
    std::string value;
    while (h >> key && v >> value) {
        if (key == name)
            return std::stol(value);
    }
    return -1;
}

struct InterfaceParts {
    std::string ifName;
    uint32_t address{0};
};

// "GigE Vision\<ifname> <ip>/<prefix>"
InterfaceParts splitInterfaceName(const std::string& name) {
    InterfaceParts p;
    const size_t slash = name.find('\\');
    const size_t space = name.find(' ', slash);
    const size_t prefix = name.find('/', space);
    if (slash == std::string::npos || space == std::string::npos || prefix == std::string::npos)
        return p;
    p.ifName = name.substr(slash + 1, space - slash - 1);
    p.address = net::parseIpv4(std::string_view(name).substr(space + 1, prefix - space - 1)).value_or(0);
    return p;
}

int mtuOf(const std::string& ifName) {
    const auto mtu = net::interfaceMtu(ifName);
    return mtu ? static_cast<int>(*mtu) : -1;
}

constexpr uint64_t kRingPermittedRegister = 0x0030; // StreamRingPermitted of the producer

// Which receive path a stream of this process takes with StreamReceivePath Auto, and how to get the ring.
void reportReceivePath(TL_HANDLE tl) {
    if (readRegister(tl, kRingPermittedRegister) == 1) {
        std::printf("stream receive path: ring (packet-socket ring; this process holds CAP_NET_RAW)\n");
        return;
    }
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::printf("stream receive path: socket (recvmmsg; the packet-socket ring costs less CPU per frame but\n"
                "  needs CAP_NET_RAW). Grant it to the program that streams, e.g.\n"
                "    sudo setcap cap_net_raw+ep %s\n",
                n > 0 ? self : "<program>");
}

// One discovery on the interface: the cameras that answered and the replies the kernel dropped on our
// own discovery socket (not the host's counters, which other programs' sockets share).
void reportDiscovery(TL_HANDLE tl, const std::string& name) {
    IF_HANDLE iface = 0;
    uint32_t devices = 0;
    uint64_t drops = 0;
    uint32_t size = sizeof drops;
    if (TLOpenInterface(tl, name.c_str(), &iface) != GC_ERR_SUCCESS) {
        return;
    }
    if (TLGetNumDevices(iface, &devices) == GC_ERR_SUCCESS &&
        IFGetInfo(iface, CORVAN_IF_INFO_DISCOVERY_DROPS, nullptr, &drops, &size) == GC_ERR_SUCCESS) {
        std::printf("  discovery: %u devices answered, %llu replies dropped by the kernel on our socket%s\n",
                    devices, static_cast<unsigned long long>(drops),
                    drops != 0 ? " (raise net.core.rmem_max: devices are missing)" : "");
    }
    (void)TLCloseInterface(iface);
}

void reportHost(TL_HANDLE tl) {
    reportReceivePath(tl);
    const long rmemMax = readLong("/proc/sys/net/core/rmem_max");
    // Asked the way a stream socket asks, so the grant is what a stream of this process gets.
    const size_t granted = net::UdpSocket::open().setReceiveBuffer(kWantedReceiveBuffer);
    std::printf("socket receive buffer: asked %zu KiB, granted %zu KiB (net.core.rmem_max = %ld bytes)\n",
                kWantedReceiveBuffer / 1024, granted / 1024, rmemMax);
    if (granted < kWantedReceiveBuffer) {
        std::printf("  rmem_max caps every stream socket; raise it for fast cameras:\n"
                    "    sudo sysctl -w net.core.rmem_max=%zu   (persist in /etc/sysctl.d/)\n",
                    kWantedReceiveBuffer);
    }
    std::printf("kernel UDP receive errors, whole host: RcvbufErrors %ld, InErrors %ld (buffer overruns drop "
                "packets)\n",
                udpCounter("RcvbufErrors"), udpCounter("InErrors"));
    uint32_t count = 0;
    check(TLGetNumInterfaces(tl, &count), "TLGetNumInterfaces");
    const long rpAll = readLong("/proc/sys/net/ipv4/conf/all/rp_filter");
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = interfaceName(tl, i);
        const InterfaceParts p = splitInterfaceName(name);
        const long rp = readLong("/proc/sys/net/ipv4/conf/" + p.ifName + "/rp_filter");
        const long effective = std::max(rp, rpAll);
        std::printf("%s: MTU %d, rp_filter %ld%s\n", name.c_str(), mtuOf(p.ifName), effective,
                    effective == 1
                        ? " (strict: replies from cameras on another subnet are dropped; use 2 or 0)"
                        : "");
        reportDiscovery(tl, name);
    }
}

// The largest packet of the device's stream channel 0 that reaches us, as the producer finds it when a
// stream opens: from the largest size the interface carries (at most 16384) down, by test packets.
void reportLargestPacket(ToolSession& session, const std::string& key) {
    const DEV_HANDLE d = session.open(key, CORVAN_ACCESS_CONTROL);
    const InterfaceParts p = splitInterfaceName(session.interfaceOfDevice());
    using namespace wire::bootstrap;
    const uint32_t address = streamChannelRegister(0, kScpsPacketSize);
    const uint32_t saved = readRegister(d, address) & (kPacketSizeDoNotFragment | kPacketSizeMask);
    const int mtu = mtuOf(p.ifName);
    const uint32_t tried = std::min<uint32_t>(16384, mtu > 0 ? static_cast<uint32_t>(mtu) : 1500) & ~3u;
    writeRegister(d, address, (saved & kPacketSizeDoNotFragment) | tried);
    DS_HANDLE ds = 0;
    const GC_ERROR created = DevCreateDataStream(d, 0, &ds);
    uint64_t largest = 0;
    uint64_t found = 0;
    if (created == GC_ERR_SUCCESS) {
        uint32_t size = sizeof largest;
        (void)DSGetStreamInfo(ds, CORVAN_STREAM_INFO_PACKET_SIZE, nullptr, &largest, &size);
        size = sizeof found;
        (void)DSGetStreamInfo(ds, CORVAN_STREAM_INFO_PACKET_SIZE_FOUND, nullptr, &found, &size);
        (void)DSClose(ds);
    }
    writeRegister(d, address, saved);
    if (found == 0) {
        std::printf("%s: no test packet arrived (does the device send them? is a firewall in the way?)\n",
                    key.c_str());
    } else {
        std::printf(
            "%s: largest test packet that arrives: %llu bytes (interface MTU %d); set the device's packet "
            "size"
            " (GevSCPSPacketSize) to at most this. Streams opened by this producer find it by themselves\n"
            "  (StreamPacketSizeNegotiation).\n",
            key.c_str(), static_cast<unsigned long long>(largest), mtu);
    }
}

} // namespace

int runDiagnose(const Args& args) {
    if (args.size() > 1) {
        throw std::invalid_argument("diagnose takes at most one DEVICE");
    }
    ToolSession session;
    reportHost(session.producer());
    if (args.size() == 1) {
        reportLargestPacket(session, args[0]);
    }
    return 0;
}

} // namespace corvan::tool
