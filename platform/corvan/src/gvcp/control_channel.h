// The GVCP control channel to one device: request/acknowledge with retries, PENDING_ACK, request-id
// matching, and register/memory access split into protocol-sized pieces as the device's capabilities allow.
//
// Thread-safe: the user-interface thread, acquisition threads and the heartbeat thread share one channel;
// transactionMutex_ serialises whole transactions, so acknowledges are never taken by the wrong caller.
#pragma once

#include "gvcp/gvcp_packet.h"
#include "gvcp/udp_socket.h"
#include "handles/status.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

namespace corvan {

class ControlChannel {
public:
    struct Timing {
        std::chrono::milliseconds timeout{200}; // per try
        int tries{3};
    };

    // Opens a socket on `localAddress` that talks to deviceAddress:3956 only.
    [[nodiscard]] static Status open(uint32_t localAddress, Endpoint device, Timing timing,
                                     std::unique_ptr<ControlChannel>& out);

    // GVCP capability register (0x0934) as read from the device; decides which commands are used.
    void setCapabilities(uint32_t capabilities) {
        capabilities_.store(capabilities, std::memory_order_relaxed);
    }
    uint32_t capabilities() const { return capabilities_.load(std::memory_order_relaxed); }

    Status readRegister(uint32_t address, uint32_t& value);
    Status writeRegister(uint32_t address, uint32_t value);
    // Any address and length: READREG for one aligned register, READMEM otherwise. `done` receives the bytes
    // transferred before a failure.
    Status read(uint64_t address, std::span<uint8_t> out, size_t& done);
    Status write(uint64_t address, std::span<const uint8_t> data, size_t& done);

    Endpoint device() const { return device_; }
    uint32_t localAddress() const { return local_.address; }
    // Datagrams that were not the awaited acknowledge (malformed, stale id, wrong answer).
    uint64_t ignoredReplies() const { return ignored_.load(std::memory_order_relaxed); }

    // Use open(); public only for make_unique.
    ControlChannel(UdpSocket socket, Endpoint device, Timing timing);

private:
    using Builder = std::function<gvcp::CommandBuffer(uint16_t requestId)>;
    using PayloadHandler = std::function<Status(const gvcp::Ack&)>;
    Status transact(const Builder& build, uint16_t answer, const PayloadHandler& onAck);
    Status readMemory(uint32_t address, std::span<uint8_t> out); // aligned, multiple of 4, <= kMaxMemoryChunk
    Status writeAligned(uint32_t address, std::span<const uint8_t> data, size_t& done);
    uint16_t nextRequestId();

    UdpSocket socket_;
    Endpoint device_;
    Endpoint local_;
    Timing timing_;
    std::atomic<uint32_t> capabilities_{0};
    std::atomic<uint64_t> ignored_{0};
    std::mutex transactionMutex_; // guards the socket's receive side and requestId_ during a transaction
    uint16_t requestId_{0};
};

// Maps a GVCP status code to a producer result code (the one place where this happens).
Status statusFromDevice(uint16_t deviceStatus);

} // namespace corvan
