// The producer's edge over the shared UDP socket (net::UdpSocket): the same socket and calls, their
// results as the producer's Status. Sends may wait for buffer room; receives wait no longer than asked.
#pragma once

#include "handles/status.h"
#include "net/udp_socket.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace corvan {

using net::Endpoint;

class UdpSocket {
public:
    UdpSocket() = default;
    // Opens a datagram socket bound to `local` (port 0: any). `reuseAddress` lets several receivers share a
    // multicast group's port. Fails with Status::Error.
    [[nodiscard]] static Status open(Endpoint local, UdpSocket& out, bool reuseAddress = false) {
        net::UdpSocket socket = net::UdpSocket::open(net::UdpSocket::Mode::Blocking);
        if (!socket.valid() || !socket.bind(local, reuseAddress)) {
            return Status::Error;
        }
        out.socket_ = std::move(socket);
        return Status::Success;
    }
    // Joins a multicast group on the adapter with address `adapterAddress`.
    Status joinGroup(uint32_t group, uint32_t adapterAddress) {
        return result(socket_.joinGroup(group, adapterAddress));
    }
    Status connect(Endpoint remote) { return result(socket_.connect(remote)); }
    Status enableBroadcast() { return result(socket_.enableBroadcast()); }
    Status sendTo(Endpoint remote, std::span<const uint8_t> data) const {
        return result(socket_.sendTo(remote, data));
    }
    // Sends out of the adapter with this index, so a limited broadcast leaves where it is meant to.
    Status sendToVia(Endpoint remote, std::span<const uint8_t> data, int ifIndex) const {
        return result(socket_.sendTo(remote, data, ifIndex));
    }
    Status send(std::span<const uint8_t> data) const { return result(socket_.send(data)); }
    // Waits up to `timeout` for one datagram; Status::Timeout when none came. `from` receives the sender.
    Status receive(std::span<uint8_t> buffer, size_t& length, Endpoint& from,
                   std::chrono::milliseconds timeout) const {
        return taken(socket_.receive(buffer, timeout), length, from);
    }
    // Waits until `deadline` for one datagram (spurious wake-ups absorbed); Status::Timeout at the deadline.
    Status receiveBefore(std::span<uint8_t> buffer, size_t& length, Endpoint& from,
                         std::chrono::steady_clock::time_point deadline) const {
        return taken(socket_.receiveBefore(buffer, deadline), length, from);
    }
    // With `on`, the kernel discards every datagram for the socket's port (what was queued too): another
    // reader, a packet-socket ring, takes the traffic.
    Status dropEverything(bool on) { return result(socket_.dropEverything(on)); }
    // What the kernel granted of the `bytes` asked for.
    size_t setReceiveBuffer(size_t bytes) { return socket_.setReceiveBuffer(bytes); }
    uint64_t kernelDrops() const { return socket_.kernelDrops(); }

    Endpoint localEndpoint() const { return socket_.localEndpoint(); }
    int fd() const { return socket_.fd(); }
    bool valid() const { return socket_.valid(); }

private:
    static Status result(bool done) { return done ? Status::Success : Status::Error; }
    static Status taken(const net::Datagram& datagram, size_t& length, Endpoint& from) {
        switch (datagram.status) {
        case net::Datagram::Status::Data:
            length = datagram.size;
            from = datagram.source;
            return Status::Success;
        case net::Datagram::Status::WouldBlock:
            return Status::Timeout;
        case net::Datagram::Status::Error:
            break;
        }
        return Status::Error;
    }

    net::UdpSocket socket_;
};

} // namespace corvan
