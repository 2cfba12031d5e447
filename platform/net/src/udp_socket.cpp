// UdpSocket over the POSIX calls.
#include "net/udp_socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

namespace net {

namespace {

// Wraps one UDP descriptor: option setters, sends that take a datagram whole or fail, and three
// layers of receive. receiveBefore() repeats the timed receive() until its deadline, the timed one
// polls and then calls the plain receive(), and only that one reads a datagram and fills in the
// result. Endpoints are host order and are converted just before or after each system call. The
// object keeps nothing but the descriptor, so options, filters and drop counts live in the kernel.
bool setInt(int fd, int level, int name, int value) {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

} // namespace

UdpSocket UdpSocket::open(Mode mode) {
    const int flags = SOCK_DGRAM | SOCK_CLOEXEC | (mode == Mode::NonBlocking ? SOCK_NONBLOCK : 0);
    return UdpSocket(::socket(AF_INET, flags, IPPROTO_UDP));
}

bool UdpSocket::bind(const Endpoint& local, bool shareAddress) {
    // SO_REUSEADDR is looked at when the port is claimed, so it has to be set before the bind.
    if (shareAddress && !setInt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, 1)) {
        return false;
    }
    const sockaddr_in address = toSockaddr(local);
    return ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UdpSocket::connect(const Endpoint& peer) {
    const sockaddr_in address = toSockaddr(peer);
    return ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UdpSocket::enableBroadcast() {
    return setInt(fd_.get(), SOL_SOCKET, SO_BROADCAST, 1);
}

bool UdpSocket::enablePacketInfo() {
    return setInt(fd_.get(), IPPROTO_IP, IP_PKTINFO, 1);
}

bool UdpSocket::setSendBuffer(int bytes) {
    return setInt(fd_.get(), SOL_SOCKET, SO_SNDBUF, bytes);
}

size_t UdpSocket::setReceiveBuffer(size_t bytes) {
    // The option takes an int, so a larger request is clamped to the biggest one.
    const int wanted = static_cast<int>(std::min<size_t>(bytes, 0x7FFFFFFF));
    // SO_RCVBUFFORCE passes rmem_max when we may (CAP_NET_ADMIN); otherwise the capped request stands.
    if (!setInt(fd_.get(), SOL_SOCKET, SO_RCVBUFFORCE, wanted)) {
        (void)setInt(fd_.get(), SOL_SOCKET, SO_RCVBUF, wanted);
    }
    // Read back rather than assumed, since SO_RCVBUF lowers a request above the limit without
    // reporting an error.
    int granted = 0;
    socklen_t length = sizeof granted;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0) {
        return 0;
    }
    // A grant of 1 MiB, for example, is reported as 2097152 and returned as 1048576.
    return static_cast<size_t>(granted) / 2; // the kernel reports twice the usable size
}

bool UdpSocket::setDoNotFragment(bool on) {
    // With IP_PMTUDISC_DO a datagram larger than the path MTU fails with EMSGSIZE instead of being
    // fragmented.
    return setInt(fd_.get(), IPPROTO_IP, IP_MTU_DISCOVER, on ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT);
}

bool UdpSocket::setMulticastInterface(uint32_t localAddress) {
    in_addr address{};
    address.s_addr = htonl(localAddress);
    return ::setsockopt(fd_.get(), IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0 &&
           setInt(fd_.get(), IPPROTO_IP, IP_MULTICAST_LOOP, 1);
}

bool UdpSocket::joinGroup(uint32_t group, uint32_t adapterAddress) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = htonl(group);
    request.imr_interface.s_addr = htonl(adapterAddress);
    return ::setsockopt(fd_.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

bool UdpSocket::dropEverything(bool on) {
    if (!on) {
        // The kernel refuses an option shorter than an int (EINVAL), even for this one that reads none.
        return setInt(fd_.get(), SOL_SOCKET, SO_DETACH_FILTER, 0) || errno == ENOENT;
    }
    // A filter's return value is the number of bytes to keep, so this one-instruction program
    // discards each datagram.
    sock_filter dropAll = BPF_STMT(BPF_RET | BPF_K, 0);
    const sock_fprog program{1, &dropAll};
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
        return false;
    }
    // Draining comes after the filter is attached; the other way round, datagrams could still be
    // queued between the last read and the filter. The buffer may be small because the rest of a
    // datagram is thrown away with it.
    std::array<uint8_t, 64> discard{};
    // An empty datagram reads as 0, so only a negative result ends the loop. MSG_DONTWAIT makes an
    // empty queue end it on a blocking socket too.
    while (::recv(fd_.get(), discard.data(), discard.size(), MSG_DONTWAIT | MSG_TRUNC) >= 0) {
    }
    return true;
}

uint64_t UdpSocket::kernelDrops() const {
    std::array<uint32_t, SK_MEMINFO_VARS> info{};
    socklen_t length = sizeof info;
    // The kernel sets length to the bytes it filled in. The drop counter is entry 8 of 32-bit
    // values, so more than 32 bytes must have come back for it to be there.
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_MEMINFO, info.data(), &length) != 0 ||
        length <= SK_MEMINFO_DROPS * sizeof(uint32_t)) {
        return 0;
    }
    return info[SK_MEMINFO_DROPS];
}

bool UdpSocket::sendTo(const Endpoint& destination, std::span<const uint8_t> bytes, int interfaceIndex,
                       uint32_t source) const {
    sockaddr_in address = toSockaddr(destination);
    // iovec has no const form; sendmsg() only reads through this pointer.
    iovec vector{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    // Aligned for cmsghdr because the CMSG macros access the bytes through that type. It is
    // attached only when an interface is given, so without one `source` has no effect and routing
    // picks the way out.
    alignas(cmsghdr) std::array<uint8_t, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    if (interfaceIndex > 0) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        // CMSG_FIRSTHDR works from msg_control and msg_controllen, so both must be set before
        // this.
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = interfaceIndex;
        info.ipi_spec_dst.s_addr = htonl(source);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    ssize_t sent = -1;
    do {
        // MSG_NOSIGNAL turns a possible SIGPIPE into an ordinary error. A signal arriving before
        // anything was sent only leads to another try.
        sent = ::sendmsg(fd_.get(), &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // An empty datagram counts as sent: 0 equals 0, while a failure is -1.
    return sent == static_cast<ssize_t>(bytes.size());
}

bool UdpSocket::send(std::span<const uint8_t> bytes) const {
    ssize_t sent = -1;
    do {
        sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(bytes.size());
}

Datagram UdpSocket::receive(std::span<uint8_t> buffer) const {
    Datagram result;
    sockaddr_in from{};
    iovec vector{buffer.data(), buffer.size()};
    alignas(cmsghdr) std::array<uint8_t, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ssize_t received = -1;
    do {
        // MSG_DONTWAIT holds for this call alone, so a socket opened as Blocking does not wait
        // here either.
        received = ::recvmsg(fd_.get(), &message, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        // ECONNREFUSED is the late report of an ICMP port-unreachable for an earlier send. Reading
        // it clears it, so the next call can deliver data.
        const bool nothing = errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED;
        result.status = nothing ? Datagram::Status::WouldBlock : Datagram::Status::Error;
        return result;
    }
    result.status = Datagram::Status::Data;
    // MSG_TRUNC was not passed in, so this is the stored byte count and never exceeds the buffer.
    // Zero is a valid size: status, not size, tells whether a datagram came.
    result.size = static_cast<size_t>(received);
    result.truncated = (message.msg_flags & MSG_TRUNC) != 0;
    result.source = fromSockaddr(from);
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            // Copied out with memcpy so that the payload's alignment does not matter.
            std::memcpy(&info, CMSG_DATA(header), sizeof info);
            // ipi_addr is the destination in the packet's header, so a broadcast or multicast
            // address shows up here as it was sent.
            result.destination = ntohl(info.ipi_addr.s_addr);
            result.interfaceIndex = info.ipi_ifindex;
        }
    }
    return result;
}

Datagram UdpSocket::receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) const {
    pollfd readable{fd_.get(), POLLIN, 0};
    // poll() takes a negative time-out as "wait forever", so negative values are raised to 0,
    // which checks once and returns.
    const int ready =
        ::poll(&readable, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0)));
    if (ready < 0 && errno != EINTR) {
        Datagram failed;
        failed.status = Datagram::Status::Error;
        return failed;
    }
    // Covers the time-out and an interrupted poll alike: both give the default result, WouldBlock,
    // so an interruption can end the wait early.
    if (ready <= 0) {
        return {};
    }
    return receive(buffer);
}

Datagram UdpSocket::receiveBefore(std::span<uint8_t> buffer,
                                  std::chrono::steady_clock::time_point deadline) const {
    while (true) {
        // Truncates to whole milliseconds: with 0.9 ms left the count is 0 and the wait is over.
        // Computing it anew each round keeps repeated wake-ups from stretching the total.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return {};
        }
        const Datagram datagram = receive(buffer, left);
        // WouldBlock may mean an interrupted poll, a pending ICMP error or a real time-out; the
        // check at the top of the loop tells them apart.
        if (datagram.status != Datagram::Status::WouldBlock) {
            return datagram;
        }
    }
}

Endpoint UdpSocket::localEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return {};
    }
    return fromSockaddr(address);
}

} // namespace net
