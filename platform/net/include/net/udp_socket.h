// The one IPv4 UDP socket of the kit: binding, broadcast, arrival information (IP_PKTINFO), buffers,
// multicast, sends out of a chosen adapter, and receives with or without a time-out. Results are plain
// (true/false, a datagram status) with errno left as the kernel set it; each user turns them into its own
// errors at its edge.
#pragma once

#include "net/endpoint.h"
#include "wire/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace net {

struct Datagram {
    enum class Status {
        Data,       // a datagram was read
        WouldBlock, // none was waiting (or none came before the time-out)
        Error,      // the socket failed; errno says why
    };
    Status status{Status::WouldBlock};
    size_t size{0};          // bytes stored, at most the buffer's size
    bool truncated{false};   // the datagram was larger than the buffer
    Endpoint source;         // the sender
    uint32_t destination{0}; // the address it was sent to (with packet info on, else 0)
    int interfaceIndex{0};   // the interface it arrived on (with packet info on, else 0)
    [[nodiscard]] bool received() const { return status == Status::Data; }
};

// Owns one descriptor; movable, not copyable. A default-constructed socket holds none (valid() is false).
// Used by one thread at a time; fd() lets a thread poll it together with other descriptors.
class UdpSocket {
public:
    enum class Mode {
        NonBlocking, // sends never wait for buffer room either
        Blocking,    // sends may wait; receives below still never block past their time-out
    };

    UdpSocket() = default;
    // A new close-on-exec socket; valid() is false when the kernel refused one.
    [[nodiscard]] static UdpSocket open(Mode mode = Mode::NonBlocking);

    [[nodiscard]] bool valid() const { return fd_.valid(); }
    [[nodiscard]] int fd() const { return fd_.get(); }

    // `shareAddress`: SO_REUSEADDR, so several sockets may hold one broadcast or multicast port.
    bool bind(const Endpoint& local, bool shareAddress = false);
    bool connect(const Endpoint& peer); // fixes the peer of send() and skips the route lookup per datagram
    bool enableBroadcast();
    bool enablePacketInfo(); // report each datagram's destination address and arrival interface
    bool setSendBuffer(int bytes);
    // Asks for `bytes` of receive buffer (beyond net.core.rmem_max when the process may); returns what the
    // kernel granted, in usable bytes.
    size_t setReceiveBuffer(size_t bytes);
    bool setDoNotFragment(bool on);
    // Multicast leaves through the adapter with this address, and is looped back to local receivers.
    bool setMulticastInterface(uint32_t localAddress);
    bool joinGroup(uint32_t group, uint32_t adapterAddress);
    // With `on` the socket keeps its port but the kernel discards every datagram for it, what was queued
    // included (another reader, a packet-socket ring, takes the traffic); off lets datagrams in again.
    bool dropEverything(bool on);
    // Datagrams the kernel dropped for this socket since it was opened (a full receive buffer).
    [[nodiscard]] uint64_t kernelDrops() const;

    // One datagram; true when the kernel took all of it. A non-zero interfaceIndex sends it out of that
    // interface (IP_PKTINFO) with `source` as its source address (0: the interface's own), which is how a
    // limited broadcast leaves through the adapter it is meant for.
    bool sendTo(const Endpoint& destination, std::span<const uint8_t> bytes, int interfaceIndex = 0,
                uint32_t source = 0) const;
    bool send(std::span<const uint8_t> bytes) const; // to the connected peer

    // Reads one datagram without waiting. An ICMP error reported for an earlier send (a connected socket)
    // is no datagram: WouldBlock.
    [[nodiscard]] Datagram receive(std::span<uint8_t> buffer) const;
    // Waits up to `timeout` for one datagram.
    [[nodiscard]] Datagram receive(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) const;
    // Waits until `deadline` for one datagram; spurious wake-ups are absorbed.
    [[nodiscard]] Datagram receiveBefore(std::span<uint8_t> buffer,
                                         std::chrono::steady_clock::time_point deadline) const;

    [[nodiscard]] Endpoint localEndpoint() const; // 0.0.0.0:0 before the socket is bound or has sent

private:
    explicit UdpSocket(int fd) : fd_(fd) {}
    wire::UniqueFd fd_;
};

} // namespace net
