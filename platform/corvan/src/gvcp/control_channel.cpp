// Control channel transactions and the splitting of register and memory accesses.
#include "gvcp/control_channel.h"

#include "gvcp/ack_reader.h"
#include "wire/bootstrap.h"
#include "wire/byte_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace corvan {

namespace bootstrap = wire::bootstrap;

using namespace std::chrono;
namespace command = gvcp::command;

Status statusFromDevice(uint16_t deviceStatus) {
    switch (static_cast<gvcp::Status>(deviceStatus)) {
    case gvcp::Status::Success:
        return Status::Success;
    case gvcp::Status::InvalidAddress:
    case gvcp::Status::BadAlignment:
        return Status::InvalidAddress;
    case gvcp::Status::AccessDenied:
    case gvcp::Status::WriteProtect:
        return Status::AccessDenied;
    case gvcp::Status::InvalidParameter:
        return Status::InvalidParameter;
    default:
        return Status::Error;
    }
}

ControlChannel::ControlChannel(UdpSocket socket, Endpoint device, Timing timing)
    : socket_(std::move(socket)), device_(device), timing_(timing) {
    local_ = socket_.localEndpoint();
}

Status ControlChannel::open(uint32_t localAddress, Endpoint device, Timing timing,
                            std::unique_ptr<ControlChannel>& out) {
    UdpSocket socket;
    if (Status s = UdpSocket::open({localAddress, 0}, socket); !ok(s)) {
        return s;
    }
    if (Status s = socket.connect(device); !ok(s)) {
        return s;
    }
    out = std::make_unique<ControlChannel>(std::move(socket), device, timing);
    return Status::Success;
}

uint16_t ControlChannel::nextRequestId() {
    requestId_ = static_cast<uint16_t>(requestId_ + 1);
    if (requestId_ == 0) {
        requestId_ = 1; // 0 is reserved by the protocol
    }
    return requestId_;
}

Status ControlChannel::transact(const Builder& build, uint16_t answer, const PayloadHandler& onAck,
                                Clock::time_point until) {
    if (Status why = lost(); !ok(why)) {
        return why;
    }
    std::lock_guard lock(transactionMutex_);
    if (Status why = lost(); !ok(why)) {
        return why; // marked lost while this caller waited for the channel
    }
    const uint16_t id = nextRequestId();
    const gvcp::CommandBuffer command = build(id);
    if (command.size == 0) {
        return Status::InvalidParameter;
    }
    std::array<uint8_t, 1500> reply{};
    const auto start = Clock::now();
    // Set by the first PENDING_ACK: however often the device asks for more time, the command ends here.
    auto pendingLimit = Clock::time_point::max();
    Status failure = Status::Timeout;
    for (int attempt = 0; attempt < timing_.tries; ++attempt) {
        auto deadline = std::min({Clock::now() + timing_.timeout, pendingLimit, until});
        if (Status s = socket_.send(command.view()); !ok(s)) {
            // A refused send (a firewall's EPERM, ENOBUFS) may pass: wait out this try, then send again.
            failure = s;
            std::this_thread::sleep_until(deadline);
            if (Clock::now() >= until) {
                return Status::Timeout;
            }
            continue;
        }
        failure = Status::Timeout;
        while (true) {
            size_t length = 0;
            Endpoint from;
            const Status r = socket_.receiveBefore(reply, length, from, deadline);
            if (r == Status::Timeout) {
                break; // next try
            }
            if (!ok(r)) {
                return r;
            }
            const AckReading reading = readAck({reply.data(), length}, id, answer);
            if (reading.kind == AckReading::Kind::Stray) {
                ignored_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (reading.kind == AckReading::Kind::Pending) {
                // The device needs longer: wait what it announces, plus one time-out of slack, before
                // retrying; but not past the bound on the whole command.
                const auto bound = std::min<Clock::duration>(timing_.pendingFactor *
                                                                 std::max(reading.pending, timing_.timeout),
                                                             timing_.pendingCeiling);
                pendingLimit = std::min(pendingLimit, start + bound);
                deadline = std::min({Clock::now() + reading.pending + timing_.timeout, pendingLimit, until});
                continue;
            }
            // Only a final answer shows the device at work: one that asks for time forever is not answering.
            lastAnswer_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            if (reading.ack.header.status != 0) {
                return statusFromDevice(reading.ack.header.status);
            }
            return onAck(reading.ack);
        }
        // No try may start after the bound. A try that waited up to the bound ended it, even when the
        // clock reads a little short of it (waits end on whole milliseconds).
        if (deadline == pendingLimit || deadline == until || Clock::now() >= pendingLimit ||
            Clock::now() >= until) {
            return Status::Timeout;
        }
    }
    return failure;
}

Status ControlChannel::readRegister(uint32_t address, uint32_t& value) {
    const uint32_t addresses[1] = {address};
    return transact([&](uint16_t id) { return gvcp::makeReadReg(id, addresses); }, command::ReadRegAck,
                    [&](const gvcp::Ack& ack) { return readRegisterReply(ack, value); });
}

Status ControlChannel::writeRegister(uint32_t address, uint32_t value) {
    const uint32_t addresses[1] = {address};
    const uint32_t values[1] = {value};
    return transact([&](uint16_t id) { return gvcp::makeWriteReg(id, addresses, values); },
                    command::WriteRegAck, [](const gvcp::Ack&) { return Status::Success; });
}

Status ControlChannel::readMemory(uint32_t address, std::span<uint8_t> out, Clock::time_point until) {
    return transact(
        [&](uint16_t id) { return gvcp::makeReadMem(id, address, static_cast<uint16_t>(out.size())); },
        command::ReadMemAck, [&](const gvcp::Ack& ack) { return readMemoryReply(ack, address, out); }, until);
}

namespace {
bool validRange(uint64_t address, size_t length) {
    return address <= 0xFFFFFFFFull && length <= 0xFFFFFFFFull - address + 1;
}
} // namespace

Status ControlChannel::read(uint64_t address, std::span<uint8_t> out, size_t& done) {
    done = 0;
    if (out.empty()) {
        return Status::Success;
    }
    if (!validRange(address, out.size())) {
        return Status::InvalidAddress;
    }
    const auto start = static_cast<uint32_t>(address);
    if (start % 4 == 0 && out.size() == 4) {
        uint32_t value = 0;
        if (Status s = readRegister(start, value); !ok(s)) {
            return s;
        }
        wire::storeBe32(out.data(), value);
        done = 4;
        return Status::Success;
    }
    // READMEM works on whole words: read the covering aligned range piece by piece and copy what was asked.
    const uint64_t end = address + out.size();
    uint64_t cursor = address & ~uint64_t{3};
    std::array<uint8_t, gvcp::kMaxMemoryChunk> chunk{};
    const uint64_t alignedEnd = (end + 3) & ~uint64_t{3};
    // A long read (a description) has one deadline in proportion to its size, so that a device that
    // stretches every piece cannot hold the caller for pieces times the per-command bound.
    const uint64_t pieces = (alignedEnd - cursor + gvcp::kMaxMemoryChunk - 1) / gvcp::kMaxMemoryChunk;
    const auto until =
        pieces > 1 ? Clock::now() + timing_.readFloor + timing_.readPerPiece * static_cast<int64_t>(pieces)
                   : Clock::time_point::max();
    while (cursor < end) {
        const auto count =
            static_cast<size_t>(std::min<uint64_t>(gvcp::kMaxMemoryChunk, alignedEnd - cursor));
        if (Status s = readMemory(static_cast<uint32_t>(cursor), {chunk.data(), count}, until); !ok(s)) {
            return s;
        }
        const uint64_t from = std::max(cursor, address);
        const uint64_t to = std::min(cursor + count, end);
        std::memcpy(out.data() + (from - address), chunk.data() + (from - cursor),
                    static_cast<size_t>(to - from));
        done += static_cast<size_t>(to - from);
        cursor += count;
    }
    return Status::Success;
}

Status ControlChannel::writeAligned(uint32_t address, std::span<const uint8_t> data, size_t& done) {
    const uint32_t caps = capabilities();
    if (data.size() > 4 && (caps & bootstrap::kCapWriteMem) != 0) {
        for (size_t offset = 0; offset < data.size(); offset += gvcp::kMaxMemoryChunk) {
            const auto piece =
                data.subspan(offset, std::min<size_t>(gvcp::kMaxMemoryChunk, data.size() - offset));
            const uint32_t at = address + static_cast<uint32_t>(offset);
            Status s = transact([&](uint16_t id) { return gvcp::makeWriteMem(id, at, piece); },
                                command::WriteMemAck, [](const gvcp::Ack&) { return Status::Success; });
            if (!ok(s)) {
                return s;
            }
            done += piece.size();
        }
        return Status::Success;
    }
    // WRITEREG: one register per message unless the device takes several.
    const size_t perMessage = (caps & bootstrap::kCapConcatenation) != 0 ? gvcp::kMaxRegistersPerMessage : 1;
    std::array<uint32_t, gvcp::kMaxRegistersPerMessage> addresses{};
    std::array<uint32_t, gvcp::kMaxRegistersPerMessage> values{};
    for (size_t offset = 0; offset < data.size();) {
        const size_t n = std::min(perMessage, (data.size() - offset) / 4);
        for (size_t i = 0; i < n; ++i) {
            addresses[i] = address + static_cast<uint32_t>(offset + 4 * i);
            values[i] = wire::loadBe32(data.data() + offset + 4 * i);
        }
        Status s = transact(
            [&](uint16_t id) {
                return gvcp::makeWriteReg(id, std::span(addresses).first(n), std::span(values).first(n));
            },
            command::WriteRegAck, [](const gvcp::Ack&) { return Status::Success; });
        if (!ok(s)) {
            return s;
        }
        offset += 4 * n;
        done += 4 * n;
    }
    return Status::Success;
}

Status ControlChannel::write(uint64_t address, std::span<const uint8_t> data, size_t& done) {
    done = 0;
    if (data.empty()) {
        return Status::Success;
    }
    if (!validRange(address, data.size())) {
        return Status::InvalidAddress;
    }
    if (address % 4 == 0 && data.size() % 4 == 0) {
        return writeAligned(static_cast<uint32_t>(address), data, done);
    }
    // Unaligned: registers are whole words, so read the partly covered words, patch them and write back.
    const uint64_t first = address & ~uint64_t{3};
    const uint64_t last = (address + data.size() + 3) & ~uint64_t{3};
    std::vector<uint8_t> words(static_cast<size_t>(last - first));
    size_t readDone = 0;
    if (Status s = read(first, {words.data(), 4}, readDone); !ok(s)) {
        return s;
    }
    if (last - first > 4) {
        if (Status s = read(last - 4, {words.data() + words.size() - 4, 4}, readDone); !ok(s)) {
            return s;
        }
    }
    std::memcpy(words.data() + (address - first), data.data(), data.size());
    size_t written = 0;
    const Status s = writeAligned(static_cast<uint32_t>(first), words, written);
    done = ok(s) ? data.size() : 0;
    return s;
}

} // namespace corvan
