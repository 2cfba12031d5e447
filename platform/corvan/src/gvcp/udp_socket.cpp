// UDP socket helpers over the POSIX calls.
#include "gvcp/udp_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

namespace corvan {

sockaddr_in toSockaddr(Endpoint e) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(e.address);
    s.sin_port = htons(e.port);
    return s;
}

Endpoint fromSockaddr(const sockaddr_in& s) {
    return {ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)};
}

std::string formatIp(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool parseIp(const std::string& text, uint32_t& address) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
        return false;
    }
    address = ntohl(a.s_addr);
    return true;
}

Status UdpSocket::open(Endpoint local, UdpSocket& out, bool reuseAddress) {
    wire::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return Status::Error;
    }
    if (reuseAddress) {
        const int on = 1;
        (void)::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    const sockaddr_in s = toSockaddr(local);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&s), sizeof s) != 0) {
        return Status::Error;
    }
    out.fd_ = std::move(fd);
    return Status::Success;
}

Status UdpSocket::joinGroup(uint32_t group, uint32_t adapterAddress) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(adapterAddress);
    return ::setsockopt(fd_.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0
               ? Status::Success
               : Status::Error;
}

Status UdpSocket::connect(Endpoint remote) {
    const sockaddr_in s = toSockaddr(remote);
    return ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&s), sizeof s) == 0 ? Status::Success
                                                                                      : Status::Error;
}

Status UdpSocket::enableBroadcast() {
    const int on = 1;
    return ::setsockopt(fd_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? Status::Success
                                                                                  : Status::Error;
}

Status UdpSocket::sendTo(Endpoint remote, std::span<const uint8_t> data) const {
    const sockaddr_in s = toSockaddr(remote);
    const ssize_t n = ::sendto(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&s), sizeof s);
    return n == static_cast<ssize_t>(data.size()) ? Status::Success : Status::Error;
}

Status UdpSocket::sendToVia(Endpoint remote, std::span<const uint8_t> data, int ifIndex) const {
    sockaddr_in s = toSockaddr(remote);
    iovec iov{const_cast<uint8_t*>(data.data()), data.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &s;
    msg.msg_namelen = sizeof s;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = ifIndex;
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    const ssize_t n = ::sendmsg(fd_.get(), &msg, MSG_NOSIGNAL);
    return n == static_cast<ssize_t>(data.size()) ? Status::Success : Status::Error;
}

Status UdpSocket::send(std::span<const uint8_t> data) const {
    const ssize_t n = ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
    return n == static_cast<ssize_t>(data.size()) ? Status::Success : Status::Error;
}

Status UdpSocket::receive(std::span<uint8_t> buffer, size_t& length, Endpoint& from,
                          std::chrono::milliseconds timeout) const {
    pollfd p{fd_.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count() < 0 ? 0 : timeout.count()));
    if (ready == 0) {
        return Status::Timeout;
    }
    if (ready < 0) {
        return errno == EINTR ? Status::Timeout : Status::Error;
    }
    sockaddr_in s{};
    socklen_t len = sizeof s;
    const ssize_t n = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&s), &len);
    if (n < 0) {
        // ECONNREFUSED: an ICMP port-unreachable for an earlier send on a connected socket; no datagram.
        return (errno == EAGAIN || errno == EINTR || errno == ECONNREFUSED) ? Status::Timeout : Status::Error;
    }
    length = static_cast<size_t>(n);
    from = fromSockaddr(s);
    return Status::Success;
}

Status UdpSocket::receiveBefore(std::span<uint8_t> buffer, size_t& length, Endpoint& from,
                                std::chrono::steady_clock::time_point deadline) const {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return Status::Timeout;
        }
        const Status r = receive(buffer, length, from, left);
        if (r != Status::Timeout) {
            return r;
        }
    }
}

Endpoint UdpSocket::localEndpoint() const {
    sockaddr_in s{};
    socklen_t len = sizeof s;
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&s), &len);
    return fromSockaddr(s);
}

Status UdpSocket::dropEverything(bool on) {
    if (!on) {
        if (::setsockopt(fd_.get(), SOL_SOCKET, SO_DETACH_FILTER, nullptr, 0) != 0 && errno != ENOENT) {
            return Status::Error;
        }
        return Status::Success;
    }
    sock_filter dropAll = BPF_STMT(BPF_RET | BPF_K, 0);
    const sock_fprog program{1, &dropAll};
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        return Status::Error;
    }
    std::array<uint8_t, 64> discard{};
    while (::recv(fd_.get(), discard.data(), discard.size(), MSG_DONTWAIT | MSG_TRUNC) >= 0) {
    }
    return Status::Success;
}

size_t UdpSocket::setReceiveBuffer(size_t bytes) {
    const int wanted = static_cast<int>(std::min<size_t>(bytes, 0x7FFFFFFF));
    // SO_RCVBUFFORCE passes rmem_max when we may (CAP_NET_ADMIN); otherwise the capped request stands.
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        (void)::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
    int granted = 0;
    socklen_t len = sizeof granted;
    ::getsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &granted, &len);
    return static_cast<size_t>(granted) / 2; // the kernel reports twice the usable size
}

uint64_t UdpSocket::kernelDrops() const {
    std::array<uint32_t, SK_MEMINFO_VARS> info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_MEMINFO, info.data(), &len) != 0 ||
        len <= SK_MEMINFO_DROPS * sizeof(uint32_t)) {
        return 0;
    }
    return info[SK_MEMINFO_DROPS];
}

} // namespace corvan
