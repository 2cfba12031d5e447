// A minimal GVSP receiver for the tests: reassembles one block at a time and says which packets are missing.
#pragma once

#include "support/raw_udp.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>

namespace camsim::test {

struct GvspPacket {
    uint16_t status{0};
    uint64_t blockId{0};
    uint8_t format{0}; // 1 leader, 2 trailer, 3 payload
    uint32_t packetId{0};
    bool extended{false};
    Bytes body; // bytes after the header
};

std::optional<GvspPacket> parseGvsp(const Bytes& datagram);

struct ReceivedFrame {
    uint64_t blockId{0};
    bool leaderSeen{false};
    bool trailerSeen{false};
    uint16_t payloadType{0};
    uint64_t timestamp{0};
    uint32_t pixelFormat{0}, width{0}, height{0}, offsetX{0}, offsetY{0};
    uint32_t trailerHeight{0};
    Bytes data;
    std::set<uint32_t> missing; // payload packet ids (and 0 / last for leader and trailer) not received
    int duplicates{0};
    int outOfOrder{0};
    uint32_t payloadPackets{0};
    // The longest any packet read for this frame (or for a block abandoned on the way) waited in the socket:
    // a receiver held off the CPU for longer than its buffer lasts loses packets whatever the sender does.
    std::chrono::nanoseconds longestWait{0};
    bool complete() const { return missing.empty(); }
};

class GvspReceiver {
public:
    static constexpr int kLargeBuffer = 16 << 20;
    static constexpr int kKernelDefaultBuffer = 0; // what a client that sets nothing gets

    explicit GvspReceiver(const std::string& bindAddress = "127.0.0.1", int receiveBuffer = kLargeBuffer);
    uint16_t port() const { return socket_.port(); }
    const RawUdp& socket() const { return socket_; }

    // Receives until the trailer of some block arrives; `payloadSize` and `perPacket` describe the frames
    // the test configured.
    std::optional<ReceivedFrame> nextFrame(std::chrono::milliseconds timeout, size_t payloadSize,
                                           size_t perPacket);
    // Receives packets of `frame`'s block until none is missing or the time is up; returns the other packets'
    // statuses it saw for this block (for PACKET_UNAVAILABLE).
    std::set<uint16_t> complete(ReceivedFrame& frame, std::chrono::milliseconds timeout, size_t perPacket);
    std::optional<GvspPacket> nextPacket(std::chrono::milliseconds timeout);

private:
    void apply(ReceivedFrame& frame, const GvspPacket& p, size_t perPacket, std::set<uint32_t>& seen);
    RawUdp socket_;
};

} // namespace camsim::test
