// The command socket of one IP configuration dialog: WRITEREG/WRITEMEM over UDP and their acknowledges.
#pragma once

#include "gvcp/command_channel.h"
#include "gvcp/poll_waiter.h"
#include "gvcp/udp_socket.h"

namespace wendal {

// Owns one UDP socket for the life of the dialog; GUI thread only. The system picks the local port at the
// first send, and acknowledges are read on that same socket. Only datagrams from (camera, port) count as
// acknowledges; anything else arriving on the socket is dropped unread.
class GvcpCommandChannel final : public CommandChannel {
public:
    explicit GvcpCommandChannel(PollWaiter& waiter, std::uint16_t cameraPort = gvcp::kPort);

    ResultCode WriteReg(Ipv4 camera, std::uint32_t address, std::uint32_t value,
                        RequestIdCounter& ids) override;
    ResultCode WriteMem(Ipv4 camera, const gvcp::UserNameBytes& name, RequestIdCounter& ids,
                        std::uint32_t* payloadWord = nullptr) override;

    // Reads one acknowledge from `camera`: 0 (ack holds the words), ERR_NO_ANSWER or ERR_RECEIVE.
    ResultCode ReceiveAck(Ipv4 camera, gvcp::WriteAck& ack);

    // The socket's local address: 0.0.0.0:0 until the first send makes the system pick a port.
    [[nodiscard]] Endpoint localEndpoint() const { return socket_.localEndpoint(); }

private:
    ResultCode exchange(Ipv4 camera, std::span<const std::uint8_t> command, std::uint16_t reqId,
                        gvcp::WriteAck& ack);

    PollWaiter& waiter_;
    std::uint16_t cameraPort_;
    UdpSocket socket_ = UdpSocket::open();
};

} // namespace wendal
