// Fuzz target: a session of hostile GVCP command datagrams from a few senders against one simulated
// camera's command handling (no sockets), with the rules every acknowledge must keep.
//
// Input: records of [sender and time step][length, 2 bytes][datagram]. The sender byte's low two bits pick
// one of four hosts; the other six bits advance the clock in 100 ms steps, so heartbeats run out too.
#include "device/gvcp_server.h"
#include "fuzz_check.h"
#include "wire/byte_io.h"

#include <array>
#include <span>

namespace {

using namespace camsim;

using kitfuzz::require;

// Two hosts on the camera's subnet, one outside it and one with no address yet.
constexpr uint32_t kCamera = 0xA9FE0105; // 169.254.1.5/16
const std::array<net::Endpoint, 4> kSenders{net::Endpoint{0xA9FE0A0A, 50000},
                                            net::Endpoint{0xA9FE0B0B, 50001}, net::Endpoint{0x0A000001, 3956},
                                            net::Endpoint{0, 68}};

void checkReply(const GvcpReply& reply, const gvcp::CommandHeader& command, bool pending) {
    const auto& bytes = reply.bytes;
    require(bytes.size() >= gvcp::kHeaderSize && bytes.size() <= gvcp::kMaxDatagram,
            "acknowledge outside the datagram limits");
    const auto ack = gvcp::parseAck(bytes);
    require(ack.has_value(), "acknowledge does not parse");
    require(ack->header.length == bytes.size() - gvcp::kHeaderSize, "length field differs from the payload");
    require(ack->header.ackId == command.requestId, "acknowledge id differs from the request id");
    const uint16_t expected =
        pending ? gvcp::command::PendingAck : static_cast<uint16_t>(command.command + 1);
    require(ack->header.answer == expected, "acknowledge code does not answer the command");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DeviceModel model{DeviceIdentity{{0x02, 0x1C, 0x7F, 0x12, 0x34, 0x56}, "V", "M", "1", "", "S", ""},
                      NetworkSettings{kCamera, 0xFFFF0000, 0xA9FE0001},
                      FeatureBank(640, 480, pfnc::Mono8, 30, 1), 1, 3000};
    GvcpServer server{model, NetworkSettings{kCamera, 0xFFFF0000, 0xA9FE0001}};
    GvcpServer::Clock::time_point now{};

    std::span<const uint8_t> input(data, size);
    while (input.size() >= 3) {
        const uint8_t sender = input[0];
        const size_t length = std::min<size_t>(wire::loadBe16(input, 1) & 0x3FF, input.size() - 3);
        const auto datagram = input.subspan(3, length);
        input = input.subspan(3 + length);
        now += std::chrono::milliseconds(100) * (sender >> 2);

        const GvcpResponse response = server.handle(datagram, kSenders[sender & 3], now);
        const auto command = gvcp::parseCommandHeader(datagram);
        if (!command) {
            require(!response.reply && !response.pending, "answer to a datagram that is no command");
            continue;
        }
        if (!command->ackRequired())
            require(!response.reply && !response.pending, "acknowledge to a command that asked for none");
        if (response.reply)
            checkReply(*response.reply, *command, false);
        if (response.pending)
            checkReply(*response.pending, *command, true);
        (void)server.expireHeartbeat(now);
    }
    return 0;
}
