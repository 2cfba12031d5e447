// Fuzz target: a datagram on the control channel while the producer waits for one command's acknowledge,
// as the producer reads it, and the payload checks of READREG and READMEM on whatever it accepts.
//
// Input: [request id, 2 bytes][expected acknowledge: 0 READREG, 1 WRITEREG, 2 READMEM, 3 WRITEMEM]
// [READMEM: address, 4 bytes][count, 2 bytes][the datagram].
#include "fuzz_check.h"
#include "gvcp/ack_reader.h"
#include "wire/byte_io.h"

#include <array>
#include <vector>

namespace {

using namespace corvan;

using kitfuzz::require;

constexpr std::array<uint16_t, 4> kAnswers{gvcp::command::ReadRegAck, gvcp::command::WriteRegAck,
                                           gvcp::command::ReadMemAck, gvcp::command::WriteMemAck};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHead = 9;
    if (size < kHead)
        return 0;
    const std::span<const uint8_t> input(data, size);
    const uint16_t id = wire::loadBe16(input, 0);
    const uint16_t answer = kAnswers[input[2] % kAnswers.size()];
    const uint32_t address = wire::loadBe32(input, 3);
    // READMEM asks for whole words, at most the producer's chunk.
    const size_t count = (wire::loadBe16(input, 7) % (gvcp::kMaxMemoryChunk / 4 + 1)) * 4;
    const auto datagram = input.subspan(kHead);

    const AckReading reading = readAck(datagram, id, answer);
    switch (reading.kind) {
    case AckReading::Kind::Stray:
        return 0;
    case AckReading::Kind::Pending:
        require(reading.pending.count() >= 0 && reading.pending.count() <= 0xFFFF,
                "announced time outside its 16-bit field");
        return 0;
    case AckReading::Kind::Final:
        break;
    }
    const gvcp::Ack& ack = reading.ack;
    require(ack.header.ackId == id && ack.header.answer == answer, "another command's acknowledge accepted");
    require(ack.payload.empty() ||
                (ack.payload.data() >= datagram.data() &&
                 ack.payload.data() + ack.payload.size() <= datagram.data() + datagram.size()),
            "payload outside the datagram");
    if (ack.header.status != 0)
        return 0;
    if (answer == gvcp::command::ReadRegAck) {
        uint32_t value = 0;
        if (readRegisterReply(ack, value) == Status::Success)
            require(value == wire::loadBe32(ack.payload.data()), "register value not the payload's");
    } else if (answer == gvcp::command::ReadMemAck) {
        // Exactly the asked size, so that a copy beyond it is a sanitizer report.
        std::vector<uint8_t> out(count);
        if (readMemoryReply(ack, address, out) == Status::Success)
            require(ack.payload.size() == 4 + count, "memory accepted with a length other than asked");
    }
    return 0;
}
