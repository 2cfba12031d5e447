// Scripted GVCP device.
#include "support/fake_gvcp_device.h"

#include "wire/byte_io.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvan::test {

FakeGvcpDevice::FakeGvcpDevice(uint32_t address) : address_(address), memory_(0x20000, 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(3956);
    s.sin_addr.s_addr = htonl(address);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot bind fake device");
    }
    // Identity for DISCOVERY and the bootstrap registers.
    setRegister(0x0000, 0x00020000);
    setRegister(0x0008, 0x0000AABB);
    setRegister(0x000C, 0xCC000000 | (address & 0xFFFF));
    setRegister(0x0024, address);
    setRegister(0x0034, 0xFF000000);
    setMemory(0x0048, {'F', 'a', 'k', 'e'});
    setMemory(0x0068, {'P', 'e', 'e', 'r'});
    setMemory(0x00D8, {'S', 'N', '1'});
    setRegister(0x0904, 1);
    setRegister(0x0938, 3000);
    thread_ = std::thread([this] { run(); });
}

FakeGvcpDevice::~FakeGvcpDevice() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

void FakeGvcpDevice::setRegister(uint32_t address, uint32_t value) {
    std::lock_guard lock(mutex_);
    wire::storeBe32(&memory_[address], value);
}

uint32_t FakeGvcpDevice::reg(uint32_t address) const {
    std::lock_guard lock(mutex_);
    return wire::loadBe32(&memory_[address]);
}

void FakeGvcpDevice::setMemory(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + address);
}

std::vector<uint8_t> FakeGvcpDevice::memory(uint32_t address, size_t length) const {
    std::lock_guard lock(mutex_);
    return {memory_.begin() + address, memory_.begin() + address + static_cast<long>(length)};
}

std::vector<uint16_t> FakeGvcpDevice::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void FakeGvcpDevice::run() {
    using Clock = std::chrono::steady_clock;
    std::array<uint8_t, 2048> in{};
    std::array<uint8_t, 2048> out{};
    // keepPendingMs: the latest request's PENDING_ACK, to whom and when it is sent again.
    std::array<uint8_t, 12> pending{};
    sockaddr_in pendingTo{};
    auto pendingAgain = Clock::time_point::max();
    const auto sendPending = [&](const sockaddr_in& to, uint16_t id, int ms) {
        std::memset(pending.data(), 0, pending.size());
        wire::storeBe16(&pending[2], 0x0089);
        wire::storeBe16(&pending[4], 4);
        wire::storeBe16(&pending[6], id);
        wire::storeBe16(&pending[10], static_cast<uint16_t>(ms));
        pendingTo = to;
        ::sendto(fd_, pending.data(), pending.size(), 0, reinterpret_cast<const sockaddr*>(&pendingTo),
                 sizeof pendingTo);
        pendingAgain = Clock::now() + std::chrono::milliseconds(ms * 3 / 4);
    };
    while (!stop_) {
        if (const int ms = keepPendingMs; ms > 0 && Clock::now() >= pendingAgain) {
            sendPending(pendingTo, wire::loadBe16(&pending[6]), ms);
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, keepPendingMs > 0 ? 5 : 20) <= 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd_, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 8 || in[0] != 0x42) {
            continue;
        }
        const uint16_t command = wire::loadBe16(&in[2]);
        const uint16_t length = wire::loadBe16(&in[4]);
        const uint16_t id = wire::loadBe16(&in[6]);
        const uint8_t* payload = &in[8];
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(command);
        }
        if (command == 0x0002 && !answerDiscovery) {
            continue;
        }
        if (command != 0x0002 && dropRequests > 0) {
            --dropRequests;
            continue;
        }
        const auto reply = [&](size_t size) {
            ::sendto(fd_, out.data(), size, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        };
        for (int g = garbageFirst; g > 0; --g) {
            std::memset(out.data(), 0, 12);
            wire::storeBe16(&out[2], 0x0081);
            wire::storeBe16(&out[4], 0x0100); // claims more than it carries
            wire::storeBe16(&out[6], id);
            reply(12);
            wire::storeBe16(&out[4], 4);
            wire::storeBe16(&out[6], static_cast<uint16_t>(id + 100)); // someone else's answer
            reply(12);
        }
        if (const int ms = keepPendingMs; ms > 0 && command != 0x0002) {
            sendPending(from, id, ms);
            continue;
        }
        if (const int forever = alwaysPendingMs; forever > 0 && command != 0x0002) {
            std::memset(out.data(), 0, 12);
            wire::storeBe16(&out[2], 0x0089);
            wire::storeBe16(&out[4], 4);
            wire::storeBe16(&out[6], id);
            wire::storeBe16(&out[10], static_cast<uint16_t>(forever));
            reply(12);
            continue;
        }
        if (const int wait = pendingAckMs.exchange(0); wait > 0) {
            std::memset(out.data(), 0, 12);
            wire::storeBe16(&out[2], 0x0089);
            wire::storeBe16(&out[4], 4);
            wire::storeBe16(&out[6], id);
            wire::storeBe16(&out[10], static_cast<uint16_t>(wait));
            reply(12);
            if (silentAfterPendingAck) {
                dropRequests = 1 << 30;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        uint16_t status = 0;
        size_t size = 8;
        std::lock_guard lock(mutex_);
        switch (command) {
        case 0x0002: // DISCOVERY
            std::copy(memory_.begin(), memory_.begin() + 248, out.begin() + 8);
            size = truncateDiscovery ? 8 + 100 : 8 + 248;
            break;
        case 0x0080: // READREG
            mostRegisters_ = std::max<size_t>(mostRegisters_, length / 4);
            size = 8 + length;
            for (size_t i = 0; i < length / 4; ++i) {
                const uint32_t a = wire::loadBe32(payload + 4 * i);
                if (a > memory_.size() - 4 || a == unreadableAddress) { // INVALID_ADDRESS
                    status = 0x8003;
                    size = 8;
                    break;
                }
                std::memcpy(&out[8 + 4 * i], &memory_[a], 4);
            }
            break;
        case 0x0082: // WRITEREG
            mostRegisters_ = std::max<size_t>(mostRegisters_, length / 8);
            for (size_t i = 0; i < length / 8; ++i) {
                const uint32_t a = wire::loadBe32(payload + 8 * i);
                if (a == deniedAddress) {
                    status = 0x8006;
                    break;
                }
                if (a > memory_.size() - 4) { // INVALID_ADDRESS, as a device answers outside its registers
                    status = 0x8003;
                    break;
                }
                std::memcpy(&memory_[a], payload + 8 * i + 4, 4);
            }
            std::memset(&out[8], 0, 4);
            size = 12;
            break;
        case 0x0084: { // READMEM
            const uint32_t a = wire::loadBe32(payload);
            const uint16_t count = wire::loadBe16(payload + 6);
            largestChunk_ = std::max<size_t>(largestChunk_, count);
            if (a > memory_.size() || count > memory_.size() - a) {
                status = 0x8003;
                size = 8;
                break;
            }
            wire::storeBe32(&out[8], a);
            std::memcpy(&out[12], &memory_[a], count);
            size = 12 + count;
            break;
        }
        case 0x0086: { // WRITEMEM
            const uint32_t a = wire::loadBe32(payload);
            largestChunk_ = std::max<size_t>(largestChunk_, length - 4u);
            if (a > memory_.size() || length - 4u > memory_.size() - a) {
                status = 0x8003;
                size = 8;
                break;
            }
            std::memcpy(&memory_[a], payload + 4, length - 4u);
            std::memset(&out[8], 0, 4);
            size = 12;
            break;
        }
        default:
            status = 0x8001;
            break;
        }
        wire::storeBe16(&out[0], status);
        wire::storeBe16(&out[2], static_cast<uint16_t>(command + 1));
        wire::storeBe16(&out[4], static_cast<uint16_t>(size - 8));
        wire::storeBe16(&out[6], id);
        reply(size);
        // A crowd of cameras answering one broadcast: the same reply with other MACs, back to back.
        for (int copy = 1; command == 0x0002 && copy < discoveryAnswers; ++copy) {
            wire::storeBe32(&out[8 + 0x0C],
                            wire::loadBe32(&memory_[0x000C]) + (static_cast<uint32_t>(copy) << 16));
            reply(size);
        }
    }
}

} // namespace corvan::test
