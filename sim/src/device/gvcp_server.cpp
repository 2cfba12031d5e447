// GVCP command handling of the simulated camera: discovery, FORCEIP, register and memory access, privilege,
// PENDING_ACK and retries.
#include "device/gvcp_server.h"

#include "net/endpoint.h"
#include "wire/bootstrap.h"
#include "wire/byte_io.h"

#include <algorithm>
#include <cstdio>

namespace camsim {

using gvcp::AckWriter;
using gvcp::Status;
namespace cmd = gvcp::command;

namespace {

GvcpReply makeReply(const net::Endpoint& to, const AckWriter& ack) {
    const auto bytes = ack.bytes();
    return {to, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

void putText(std::span<uint8_t> field, const std::string& text) {
    std::fill(field.begin(), field.end(), 0);
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

std::string describe(const char* what, const net::Endpoint& source, uint16_t id, Status status) {
    char line[160];
    std::snprintf(line, sizeof line, "%s from %s id %u: %s", what, net::formatEndpoint(source).c_str(), id,
                  std::string(gvcp::statusName(status)).c_str());
    return line;
}

} // namespace

bool GvcpServer::expireHeartbeat(Clock::time_point now) {
    if (model_.heartbeatDisabled() || !model_.privilege().holder()) {
        return false;
    }
    if (model_.privilege().expire(now, model_.heartbeatTimeout())) {
        model_.closeControlChannel();
        return true;
    }
    return false;
}

GvcpResponse GvcpServer::handle(std::span<const uint8_t> datagram, const net::Endpoint& source,
                                Clock::time_point now) {
    const auto header = gvcp::parseCommandHeader(datagram);
    if (!header) {
        return {};
    }
    GvcpResponse response;
    response.changedState = expireHeartbeat(now);
    model_.privilege().heard(source, now);

    const uint16_t ackCode = static_cast<uint16_t>(header->command + 1);
    if (datagram.size() < gvcp::kHeaderSize + header->length) {
        if (header->ackRequired()) {
            response.reply = makeReply(source, AckWriter(Status::InvalidHeader, ackCode, header->requestId));
        }
        response.log = describe("short command", source, header->requestId, Status::InvalidHeader);
        return response;
    }
    const auto payload = datagram.subspan(gvcp::kHeaderSize, header->length);

    const bool retriable = header->command != cmd::Discovery && header->command != cmd::ForceIp &&
                           header->command != cmd::PacketResend && header->requestId != 0;
    if (retriable && lastAck_ && lastAck_->source == source && lastAck_->requestId == header->requestId &&
        lastAck_->command == header->command) {
        // A retry that asks for no acknowledge gets none, as the first sending would have.
        if (header->ackRequired()) {
            response.reply = lastAck_->reply;
        }
        response.log = describe("retry answered again", source, header->requestId, Status::Success);
        return response;
    }

    const bool rogue =
        model_.alwaysPendingMs() > 0 && header->command != cmd::Discovery && header->ackRequired();
    if (rogue && !model_.finishAfterPending()) {
        // The rogue mode: ask for more time, again and again, and never carry the command out.
        AckWriter pending(Status::Success, cmd::PendingAck, header->requestId);
        pending.putBe16(0);
        pending.putBe16(static_cast<uint16_t>(std::min<uint32_t>(model_.alwaysPendingMs(), 0xFFFF)));
        response.pending = makeReply(source, pending);
        response.log = describe("answered only with PENDING_ACK", source, header->requestId, Status::Success);
        return response;
    }

    GvcpResponse result;
    switch (header->command) {
    case cmd::Discovery:
        result = discovery(*header, source);
        break;
    case cmd::ForceIp:
        result = forceIp(*header, payload, source);
        break;
    case cmd::ReadReg:
        result = readRegisters(*header, payload, source);
        break;
    case cmd::WriteReg:
        result = writeRegisters(*header, payload, source, now);
        break;
    case cmd::ReadMem:
        result = readMemory(*header, payload, source);
        break;
    case cmd::WriteMem:
        result = writeMemory(*header, payload, source, now);
        break;
    case cmd::PacketResend:
        result = packetResend(*header, payload, source);
        break;
    default:
        result.reply = makeReply(source, AckWriter(Status::NotImplemented, ackCode, header->requestId));
        result.log = describe("unknown command", source, header->requestId, Status::NotImplemented);
        break;
    }
    if (rogue) {
        // The slow device: announce the time, take it, then answer.
        AckWriter pending(Status::Success, cmd::PendingAck, header->requestId);
        pending.putBe16(0);
        pending.putBe16(static_cast<uint16_t>(std::min<uint32_t>(model_.alwaysPendingMs(), 0xFFFF)));
        result.pending = makeReply(source, pending);
        result.work = std::max(result.work, std::chrono::milliseconds(model_.alwaysPendingMs()));
    }
    result.changedState = result.changedState || response.changedState;
    if (!header->ackRequired()) {
        result.reply.reset();
        result.pending.reset();
    }
    if (result.reply && retriable) {
        lastAck_ = LastAck{source, header->command, header->requestId, *result.reply};
    }
    return result;
}

net::Endpoint GvcpServer::replyTarget(const net::Endpoint& source, bool allowBroadcast,
                                      const NetworkSettings& own) const {
    const bool reachable = source.address != 0 && net::sameSubnet(source.address, own.address, own.mask);
    if (!reachable && allowBroadcast) {
        return {net::kLimitedBroadcast, source.port};
    }
    return source;
}

GvcpResponse GvcpServer::discovery(const gvcp::CommandHeader& h, const net::Endpoint& source) {
    namespace d = gvcp::discovery;
    AckWriter ack(Status::Success, cmd::DiscoveryAck, h.requestId);
    const auto p = ack.payload(d::kPayloadSize);
    uint32_t word = 0;
    const auto reg = [&](uint32_t address) {
        (void)model_.readRegister(address, word);
        return word;
    };
    wire::storeBe32(p, d::kVersion, reg(wire::bootstrap::kVersion));
    wire::storeBe32(p, d::kDeviceMode, reg(wire::bootstrap::kDeviceMode));
    wire::storeBe16(p, d::kMacHigh, static_cast<uint16_t>(reg(wire::bootstrap::kMacHigh)));
    wire::storeBe32(p, d::kMacLow, reg(wire::bootstrap::kMacLow));
    wire::storeBe32(p, d::kIpConfigOptions, reg(wire::bootstrap::kNicCapability));
    wire::storeBe32(p, d::kIpConfigCurrent, reg(wire::bootstrap::kNicConfiguration));
    const NetworkSettings& own = model_.network();
    wire::storeBe32(p, d::kCurrentIp, own.address);
    wire::storeBe32(p, d::kCurrentMask, own.mask);
    wire::storeBe32(p, d::kGateway, own.gateway);
    const DeviceIdentity& id = model_.identity();
    putText(p.subspan(d::kManufacturer, 32), id.vendor);
    putText(p.subspan(d::kModel, 32), id.model);
    putText(p.subspan(d::kDeviceVersion, 32), id.version);
    putText(p.subspan(d::kManufacturerInfo, 48), id.info);
    putText(p.subspan(d::kSerial, 16), id.serial);
    putText(p.subspan(d::kUserName, 16), id.userName);
    GvcpResponse r;
    const bool allowBroadcast = (h.flags & gvcp::flag::AllowBroadcastAck) != 0;
    r.reply = makeReply(replyTarget(source, allowBroadcast, own), ack);
    r.log = describe("DISCOVERY", source, h.requestId, Status::Success);
    return r;
}

GvcpResponse GvcpServer::forceIp(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                 const net::Endpoint& source) {
    GvcpResponse r;
    const auto command = gvcp::parseForceIp(payload);
    if (!command) {
        r.reply = makeReply(source, AckWriter(Status::InvalidParameter, cmd::ForceIpAck, h.requestId));
        r.log = describe("FORCEIP (short)", source, h.requestId, Status::InvalidParameter);
        return r;
    }
    if (command->mac != model_.identity().mac) {
        return r; // meant for another camera: not a word
    }
    // A new address ends the control session: the application reconnects to the new address.
    model_.closeControlChannel();
    r.changedState = true;
    if (command->address == 0) {
        // Restart of the IP configuration; the camera is silent until it has an address again.
        r.moveTo = model_.restartedNetwork(startup_);
        r.log = describe("FORCEIP restart", source, h.requestId, Status::Success);
        return r;
    }
    const NetworkSettings next{command->address, command->mask, command->gateway};
    r.moveTo = next;
    const bool allowBroadcast = (h.flags & gvcp::flag::AllowBroadcastAck) != 0;
    r.reply = makeReply(replyTarget(source, allowBroadcast, next),
                        AckWriter(Status::Success, cmd::ForceIpAck, h.requestId));
    r.log = describe(("FORCEIP to " + net::formatIpv4(next.address)).c_str(), source, h.requestId,
                     Status::Success);
    return r;
}

GvcpResponse GvcpServer::readRegisters(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                       const net::Endpoint& source) {
    GvcpResponse r;
    Status status = Status::Success;
    AckWriter ack(Status::Success, cmd::ReadRegAck, h.requestId);
    const size_t count = payload.size() / 4;
    if (payload.size() % 4 != 0 || count == 0 || count > gvcp::kMaxRegisters) {
        status = Status::InvalidParameter;
    } else if (!model_.privilege().mayRead(source)) {
        status = Status::AccessDenied;
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t value = 0;
            status = model_.readRegister(wire::loadBe32(payload, i * 4), value);
            if (status != Status::Success) {
                break;
            }
            ack.putBe32(value);
        }
    }
    if (status != Status::Success) {
        AckWriter failed(status, cmd::ReadRegAck, h.requestId);
        const auto done = ack.bytes().subspan(gvcp::kHeaderSize);
        failed.putBytes(done); // the values read before the failing register
        r.reply = makeReply(source, failed);
    } else {
        r.reply = makeReply(source, ack);
    }
    r.log = describe("READREG", source, h.requestId, status);
    return r;
}

void GvcpServer::finishWrite(GvcpResponse& r, const gvcp::CommandHeader& h, const net::Endpoint& source,
                             Status status, uint16_t ackCode, uint16_t count) const {
    r.changedState = r.changedState || count > 0;
    AckWriter ack(status, ackCode, h.requestId);
    ack.putBe16(0);
    ack.putBe16(count);
    r.reply = makeReply(source, ack);
    announceLongWork(r, h, source);
}

void GvcpServer::announceLongWork(GvcpResponse& r, const gvcp::CommandHeader& h,
                                  const net::Endpoint& source) const {
    // Work beyond the pending timeout is announced, with its expected duration, when the client asked for it.
    if (r.work > std::chrono::milliseconds(DeviceModel::kPendingTimeoutMs) && model_.pendingAckEnabled()) {
        AckWriter pending(Status::Success, cmd::PendingAck, h.requestId);
        pending.putBe16(0);
        pending.putBe16(static_cast<uint16_t>(std::min<int64_t>(r.work.count(), 0xFFFF)));
        r.pending = makeReply(source, pending);
    }
}

ModelWrite GvcpServer::writeAs(const net::Endpoint& source, uint32_t address, uint32_t value,
                               Clock::time_point now) {
    if (address == wire::bootstrap::kControlChannelPrivilege) {
        const bool held = model_.privilege().holder().has_value();
        const Status s = model_.privilege().write(source, value, now);
        if (s == Status::Success && held && !model_.privilege().holder()) {
            model_.closeControlChannel(); // released: the session's streams end with it
        }
        return {s};
    }
    if (!model_.privilege().mayWrite(source)) {
        return {Status::AccessDenied};
    }
    return model_.writeRegister(address, value);
}

GvcpResponse GvcpServer::writeRegisters(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                        const net::Endpoint& source, Clock::time_point now) {
    GvcpResponse r;
    Status status = Status::Success;
    uint16_t written = 0;
    const size_t count = payload.size() / 8;
    if (payload.size() % 8 != 0 || count == 0 || count > gvcp::kMaxRegisters / 2) {
        status = Status::InvalidParameter;
    } else {
        for (size_t i = 0; i < count; ++i) {
            const ModelWrite w =
                writeAs(source, wire::loadBe32(payload, i * 8), wire::loadBe32(payload, i * 8 + 4), now);
            r.work += w.work;
            if (w.fireTestPacket) {
                r.fireTestPacket = w.fireTestPacket;
            }
            status = w.status;
            if (status != Status::Success) {
                break;
            }
            ++written;
        }
    }
    finishWrite(r, h, source, status, cmd::WriteRegAck, written); // on failure: index of the failing register
    r.log = describe("WRITEREG", source, h.requestId, status);
    return r;
}

GvcpResponse GvcpServer::readMemory(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                    const net::Endpoint& source) {
    GvcpResponse r;
    const auto command = gvcp::parseReadMem(payload);
    Status status = Status::Success;
    std::array<uint8_t, gvcp::kMaxMemoryBlock> data{};
    if (!command || command->count == 0 || command->count > gvcp::kMaxMemoryBlock) {
        status = Status::InvalidParameter;
    } else if (command->address % 4 != 0 || command->count % 4 != 0) {
        status = Status::BadAlignment;
    } else if (!model_.privilege().mayRead(source)) {
        status = Status::AccessDenied;
    } else {
        status = model_.readMemory(command->address, std::span<uint8_t>(data).first(command->count));
    }
    AckWriter ack(status, cmd::ReadMemAck, h.requestId);
    ack.putBe32(command ? command->address : 0);
    if (status == Status::Success) {
        ack.putBytes(std::span<const uint8_t>(data).first(command->count));
    }
    r.reply = makeReply(source, ack);
    r.log = describe("READMEM", source, h.requestId, status);
    return r;
}

GvcpResponse GvcpServer::writeMemory(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                     const net::Endpoint& source, Clock::time_point now) {
    GvcpResponse r;
    Status status = Status::Success;
    uint16_t written = 0;
    if (payload.size() < 8 || payload.size() - 4 > gvcp::kMaxMemoryBlock) {
        status = Status::InvalidParameter;
    } else {
        const uint32_t address = wire::loadBe32(payload, 0);
        const auto data = payload.subspan(4);
        if (address % 4 != 0 || data.size() % 4 != 0) {
            status = Status::BadAlignment;
        } else {
            for (size_t i = 0; i < data.size(); i += 4) {
                const ModelWrite w =
                    writeAs(source, address + static_cast<uint32_t>(i), wire::loadBe32(data, i), now);
                r.work += w.work;
                if (w.fireTestPacket) {
                    r.fireTestPacket = w.fireTestPacket;
                }
                status = w.status;
                if (status != Status::Success) {
                    break;
                }
                written = static_cast<uint16_t>(written + 4);
            }
        }
    }
    finishWrite(r, h, source, status, cmd::WriteMemAck, written); // bytes written
    r.log = describe("WRITEMEM", source, h.requestId, status);
    return r;
}

GvcpResponse GvcpServer::packetResend(const gvcp::CommandHeader& h, std::span<const uint8_t> payload,
                                      const net::Endpoint& source) {
    GvcpResponse r;
    const bool extended = (h.flags & gvcp::flag::ExtendedId) != 0;
    const auto command = gvcp::parsePacketResend(payload, extended);
    Status status = Status::Success;
    if (!command || command->streamChannel >= model_.streamChannelCount() ||
        command->lastPacket < command->firstPacket) {
        status = Status::InvalidParameter;
    } else if (!model_.privilege().mayRead(source)) {
        status = Status::AccessDenied;
    } else {
        r.resend = command;
    }
    // PACKETRESEND has no acknowledge; a refused request is only logged.
    r.log = describe("PACKETRESEND", source, h.requestId, status);
    return r;
}

} // namespace camsim
