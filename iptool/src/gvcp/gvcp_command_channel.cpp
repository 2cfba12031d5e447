// Write commands and the acknowledge poll: first read at once, then up to 100 more 10 ms apart; an answer
// counts only when it was read after at most 3 waits.
#include "gvcp/gvcp_command_channel.h"

#include <array>

namespace wendal {

namespace {

constexpr int kMaxWaits = 101;  // the first read and 100 further reads found nothing
constexpr int kTimelyWaits = 3; // an acknowledge read after more waits is late
constexpr std::size_t kAckReadSize = 28;

} // namespace

GvcpCommandChannel::GvcpCommandChannel(PollWaiter& waiter, std::uint16_t cameraPort)
    : waiter_(waiter), cameraPort_(cameraPort) {}

ResultCode GvcpCommandChannel::WriteReg(Ipv4 camera, std::uint32_t address, std::uint32_t value,
                                        RequestIdCounter& ids) {
    const std::uint16_t reqId = ids.take();
    const auto command = gvcp::buildWriteRegCmd(reqId, address, value);
    gvcp::WriteAck ack;
    return exchange(camera, command, reqId, ack);
}

ResultCode GvcpCommandChannel::WriteMem(Ipv4 camera, const gvcp::UserNameBytes& name, RequestIdCounter& ids,
                                        std::uint32_t* payloadWord) {
    const std::uint16_t reqId = ids.take();
    const auto command = gvcp::buildWriteMemCmd(reqId, name);
    gvcp::WriteAck ack;
    const ResultCode result = exchange(camera, command, reqId, ack);
    if (result != kSuccess && payloadWord != nullptr) {
        *payloadWord = ack.firstPayloadWord;
    }
    return result;
}

ResultCode GvcpCommandChannel::exchange(Ipv4 camera, std::span<const std::uint8_t> command,
                                        std::uint16_t reqId, gvcp::WriteAck& ack) {
    // A failed send is not reported by itself: it surfaces as no answer.
    static_cast<void>(socket_.sendTo(Endpoint{camera, cameraPort_}, command));
    if (const ResultCode received = ReceiveAck(camera, ack); received != kSuccess) {
        return received;
    }
    if (ack.ackId != reqId) {
        return ERR_ACK_ID;
    }
    return ack.status;
}

ResultCode GvcpCommandChannel::ReceiveAck(Ipv4 camera, gvcp::WriteAck& ack) {
    ack = {};
    std::array<std::uint8_t, kAckReadSize> buffer{};
    int waits = 0;
    for (;;) {
        const Datagram datagram = socket_.receive(buffer);
        if (datagram.status == Datagram::Status::Data) {
            if (datagram.source != Endpoint{camera, cameraPort_}) {
                continue; // not from the camera we asked: never taken as its answer
            }
            if (datagram.truncated) {
                return ERR_RECEIVE;
            }
            ack = gvcp::parseWriteAck(std::span(buffer).first(datagram.size));
            return waits <= kTimelyWaits ? kSuccess : ERR_NO_ANSWER;
        }
        if (datagram.status == Datagram::Status::Error) {
            return ERR_RECEIVE;
        }
        waiter_.wait();
        if (++waits == kMaxWaits) {
            return ERR_NO_ANSWER;
        }
    }
}

} // namespace wendal
