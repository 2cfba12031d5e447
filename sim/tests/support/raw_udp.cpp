// Test-side UDP socket.
#include "support/raw_udp.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace camsim::test {

uint32_t ipv4(const std::string& dotted) {
    in_addr a{};
    if (inet_pton(AF_INET, dotted.c_str(), &a) != 1) {
        throw std::invalid_argument("bad address " + dotted);
    }
    return ntohl(a.s_addr);
}

std::string dotted(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

void putBe16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void putBe32(Bytes& b, uint32_t v) {
    putBe16(b, static_cast<uint16_t>(v >> 16));
    putBe16(b, static_cast<uint16_t>(v));
}
uint16_t be16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>((b.at(at) << 8) | b.at(at + 1));
}
uint32_t be32(const Bytes& b, size_t at) {
    return (uint32_t{be16(b, at)} << 16) | be16(b, at + 2);
}
uint64_t be64(const Bytes& b, size_t at) {
    return (uint64_t{be32(b, at)} << 32) | be32(b, at + 4);
}

RawUdp::RawUdp(const std::string& bindAddress, uint16_t port, bool broadcast)
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) {
        throw std::runtime_error("socket");
    }
    if (broadcast) {
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ipv4(bindAddress));
    a.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        throw std::runtime_error("bind " + bindAddress);
    }
    // The first request for an arrival time turns the kernel's stamps on, and only for datagrams that come
    // later: ask now, so that lastArrival() never reports a datagram that came first as read just now.
    timespec ignored{};
    (void)::ioctl(fd_, SIOCGSTAMPNS, &ignored);
}

RawUdp::~RawUdp() {
    ::close(fd_);
}

void RawUdp::send(const Peer& to, const Bytes& bytes) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.address);
    a.sin_port = htons(to.port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

std::optional<std::pair<Bytes, Peer>> RawUdp::receive(std::chrono::milliseconds timeout) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return std::nullopt;
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, scratch_->data(), scratch_->size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        return std::nullopt;
    }
    Bytes datagram(scratch_->begin(), scratch_->begin() + n);
    return std::make_pair(std::move(datagram), Peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)});
}

uint16_t RawUdp::port() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

void RawUdp::setReceiveBuffer(int bytes) const {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

} // namespace camsim::test

namespace camsim::test {

void RawUdp::joinGroup(const std::string& group, const std::string& interfaceAddress) const {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(ipv4(group));
    request.imr_interface.s_addr = htonl(ipv4(interfaceAddress));
    if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0) {
        throw std::runtime_error("IP_ADD_MEMBERSHIP " + group);
    }
}

std::chrono::nanoseconds RawUdp::lastArrival() const {
    timespec stamp{};
    if (::ioctl(fd_, SIOCGSTAMPNS, &stamp) != 0) {
        throw std::runtime_error("no arrival time for the last datagram");
    }
    return std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
}

} // namespace camsim::test
