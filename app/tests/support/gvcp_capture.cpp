// GvcpCapture: a packet socket on lo, IPv4 and UDP headers read by hand, GVCP command headers kept.
#include "support/gvcp_capture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wire/gvcp_header.h>

namespace varda::testing {

GvcpCapture::GvcpCapture(const std::string& cameraAddress) {
    in_addr address{};
    if (::inet_pton(AF_INET, cameraAddress.c_str(), &address) != 1) {
        unavailable_ = "not an IPv4 address: " + cameraAddress;
        return;
    }
    camera_ = address.s_addr;
    fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (fd_ < 0) {
        unavailable_ = std::string("no packet socket (CAP_NET_RAW is needed): ") + std::strerror(errno);
        return;
    }
    // Only UDP datagrams to the GVCP port reach the socket: the kernel drops the stream's packets, which
    // would otherwise fill the socket's buffer on a busy machine and crowd out the commands looked for.
    // The socket starts at the IP header (SOCK_DGRAM).
    sock_filter code[] = {
        {BPF_LD | BPF_B | BPF_ABS, 0, 0, 9},                  // IP protocol
        {BPF_JMP | BPF_JEQ | BPF_K, 0, 5, IPPROTO_UDP},       // not UDP: drop
        {BPF_LD | BPF_H | BPF_ABS, 0, 0, 6},                  // flags and fragment offset
        {BPF_JMP | BPF_JSET | BPF_K, 3, 0, 0x1FFF},           // a later fragment: drop
        {BPF_LDX | BPF_B | BPF_MSH, 0, 0, 0},                 // X = IP header length
        {BPF_LD | BPF_H | BPF_IND, 0, 0, 2},                  // UDP destination port
        {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, wire::gvcp::kPort}, // not GVCP: drop
        {BPF_RET | BPF_K, 0, 0, 0xFFFF},
        {BPF_RET | BPF_K, 0, 0, 0},
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    const int buffer = 4 << 20;
    if (::setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0) {
        unavailable_ = std::string("cannot filter the capture: ") + std::strerror(errno);
        return;
    }
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_IP);
    where.sll_ifindex = static_cast<int>(::if_nametoindex("lo"));
    if (where.sll_ifindex == 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        unavailable_ = std::string("cannot capture on lo: ") + std::strerror(errno);
        return;
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

GvcpCapture::~GvcpCapture() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<CapturedCommand> GvcpCapture::commands() const {
    const std::lock_guard lock(mutex_);
    return commands_;
}

// Wakes every 20 ms to look at the stop token: the capture ends within that of the destructor.
void GvcpCapture::run(std::stop_token stop) {
    unsigned char packet[2048];
    while (!stop.stop_requested()) {
        pollfd readable{fd_, POLLIN, 0};
        if (::poll(&readable, 1, 20) != 1)
            continue;
        const ssize_t got = ::recv(fd_, packet, sizeof packet, MSG_DONTWAIT);
        if (got < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_UDP)
            continue;
        const std::size_t ipHeader = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
        if (static_cast<std::size_t>(got) < ipHeader + 8 + wire::gvcp::kHeaderSize)
            continue;
        std::uint32_t destination = 0;
        std::memcpy(&destination, packet + 16, 4);
        const unsigned char* udp = packet + ipHeader;
        const auto sourcePort = static_cast<std::uint16_t>((udp[0] << 8) | udp[1]);
        const auto destinationPort = static_cast<std::uint16_t>((udp[2] << 8) | udp[3]);
        const unsigned char* gvcp = udp + 8;
        if (destination != camera_ || destinationPort != wire::gvcp::kPort || gvcp[0] != wire::gvcp::kKey)
            continue;
        // A WRITEREG's first register address or a WRITEMEM's address: the first word after the header.
        std::uint32_t address = 0;
        if (static_cast<std::size_t>(got) >= ipHeader + 8 + wire::gvcp::kHeaderSize + 4)
            address = (std::uint32_t{gvcp[8]} << 24) | (std::uint32_t{gvcp[9]} << 16) |
                      (std::uint32_t{gvcp[10]} << 8) | gvcp[11];
        const std::lock_guard lock(mutex_);
        commands_.push_back({sourcePort, static_cast<std::uint16_t>((gvcp[2] << 8) | gvcp[3]), address});
    }
}

} // namespace varda::testing
