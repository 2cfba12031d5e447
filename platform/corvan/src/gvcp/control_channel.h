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
    // The tries of one command, and the bounds on the waits a device can extend (SECURITY.md lists them):
    // PENDING_ACK extends a command's wait, counted from its first send, to at most pendingFactor times
    // the longer of the announced time and the per-try time-out, and never past pendingCeiling; a read
    // of several READMEM pieces ends by readFloor plus readPerPiece for each piece.
    struct Timing {
        std::chrono::milliseconds timeout{200}; // per try
        int tries{3};
        int pendingFactor{10};
        std::chrono::milliseconds pendingCeiling{30000};
        std::chrono::milliseconds readFloor{3000};
        std::chrono::milliseconds readPerPiece{20};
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

    // Marks the device lost: every later transaction fails at once with `why` (AccessDenied when control
    // was lost, Timeout when the device stopped answering), without sending anything.
    void markLost(Status why) { lost_.store(static_cast<int32_t>(why), std::memory_order_release); }
    Status lost() const { return static_cast<Status>(lost_.load(std::memory_order_acquire)); }
    // When the device last finished a command of this channel (any caller's; PENDING_ACK does not count).
    std::chrono::steady_clock::time_point lastAnswer() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastAnswer_.load(std::memory_order_relaxed)));
    }

    Endpoint device() const { return device_; }
    uint32_t localAddress() const { return local_.address; }
    // Datagrams that were not the awaited acknowledge (malformed, stale id, wrong answer).
    uint64_t ignoredReplies() const { return ignored_.load(std::memory_order_relaxed); }

    // Use open(); public only for make_unique.
    ControlChannel(UdpSocket socket, Endpoint device, Timing timing);

private:
    using Builder = std::function<gvcp::CommandBuffer(uint16_t requestId)>;
    using PayloadHandler = std::function<Status(const gvcp::Ack&)>;
    using Clock = std::chrono::steady_clock;
    // One command until its acknowledge; `until` ends every wait (PENDING_ACK included) of a caller that
    // has an overall deadline.
    Status transact(const Builder& build, uint16_t answer, const PayloadHandler& onAck,
                    Clock::time_point until = Clock::time_point::max());
    // Aligned, multiple of 4, <= kMaxMemoryChunk.
    Status readMemory(uint32_t address, std::span<uint8_t> out, Clock::time_point until);
    Status writeAligned(uint32_t address, std::span<const uint8_t> data, size_t& done);
    uint16_t nextRequestId();

    UdpSocket socket_;
    Endpoint device_;
    Endpoint local_;
    Timing timing_;
    std::atomic<uint32_t> capabilities_{0};
    std::atomic<uint64_t> ignored_{0};
    std::atomic<int32_t> lost_{0};       // a Status; Success while the device is not lost
    std::atomic<int64_t> lastAnswer_{0}; // steady_clock ticks of the last final acknowledge
    std::mutex transactionMutex_; // guards the socket's receive side and requestId_ during a transaction
    uint16_t requestId_{0};
};

// Maps a GVCP status code to a producer result code (the one place where this happens).
Status statusFromDevice(uint16_t deviceStatus);

} // namespace corvan
