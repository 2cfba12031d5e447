// A scripted GVCP device on loopback for control-channel and discovery tests: answers DISCOVERY, READREG,
// WRITEREG, READMEM and WRITEMEM from a byte-addressed memory, and misbehaves on request (dropped
// requests, PENDING_ACK, garbage before the answer, error status for an address).
//
// Thread: one receive thread owned by the object; the knobs are atomics or guarded by mutex_.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace corvan::test {

class FakeGvcpDevice {
public:
    explicit FakeGvcpDevice(uint32_t address);
    ~FakeGvcpDevice();

    uint32_t address() const { return address_; }
    void setRegister(uint32_t address, uint32_t value);
    uint32_t reg(uint32_t address) const;
    void setMemory(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> memory(uint32_t address, size_t length) const;

    std::atomic<int> dropRequests{0}; // ignore this many next requests
    std::atomic<int> pendingAckMs{0}; // answer the next request with PENDING_ACK first, then after this delay
    std::atomic<bool> silentAfterPendingAck{false}; // after that PENDING_ACK, answer nothing any more
    std::atomic<int> alwaysPendingMs{0}; // answer every request but DISCOVERY with PENDING_ACK of this only
    // As alwaysPendingMs, and before that time is up the PENDING_ACK of the latest request comes again (at
    // 3/4 of it): a device that keeps asking for more time and never finishes.
    std::atomic<int> keepPendingMs{0};
    std::atomic<int> garbageFirst{0}; // send this many malformed / foreign-id datagrams before each answer
    std::atomic<uint32_t> deniedAddress{0xFFFFFFFF};     // writes here answer ACCESS_DENIED
    std::atomic<uint32_t> unreadableAddress{0xFFFFFFFF}; // reads here answer INVALID_ADDRESS
    std::atomic<bool> answerDiscovery{true};
    std::atomic<bool> truncateDiscovery{false}; // answer DISCOVERY with a payload too short to be one
    std::atomic<int> discoveryAnswers{1}; // answer DISCOVERY this many times at once, each with its own MAC

    // Command codes received, in order.
    std::vector<uint16_t> commands() const;
    // Largest READMEM count / WRITEMEM length / registers per message seen.
    size_t largestChunk() const { return largestChunk_.load(); }
    size_t mostRegisters() const { return mostRegisters_.load(); }

private:
    void run();

    uint32_t address_;
    int fd_{-1};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_; // guards memory_ and commands_
    std::vector<uint8_t> memory_;
    std::vector<uint16_t> commands_;
    std::atomic<size_t> largestChunk_{0};
    std::atomic<size_t> mostRegisters_{0};
    std::thread thread_;
};

} // namespace corvan::test
