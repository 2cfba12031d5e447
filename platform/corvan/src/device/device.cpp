// Device: opening, privilege, information, register access and stream creation.
#include "device/device.h"

#include "api/producer_settings.h"
#include "corvan.h"
#include "device/heartbeat.h"
#include "device/packet_size_probe.h"
#include "gvcp/control_channel.h"
#include "gvsp/gvsp_packet.h"
#include "handles/manual_reset_event.h"
#include "net/endpoint.h"
#include "stream/stream.h"
#include "wire/bootstrap.h"
#include "wire/byte_io.h"

#include <algorithm>
#include <array>
#include <time.h>

namespace corvan {

namespace bootstrap = wire::bootstrap;

using namespace std::chrono;

Device::Device(const DiscoveredDevice& record, const NetworkInterface& adapter,
               std::shared_ptr<ControlChannel> channel, std::shared_ptr<ProducerSettings> settings)
    : record_(record), adapter_(adapter), channel_(std::move(channel)), settings_(std::move(settings)) {}

Device::~Device() {
    close();
}

Status Device::open(const DiscoveredDevice& record, const NetworkInterface& adapter, int32_t flags,
                    std::shared_ptr<ProducerSettings> settings, std::shared_ptr<Device>& out) {
    if (flags != 0 && flags != CORVAN_ACCESS_CONTROL) {
        return Status::InvalidParameter;
    }
    std::unique_ptr<ControlChannel> channel;
    if (Status s = ControlChannel::open(adapter.address, {record.answeredFrom, gvcp::kPort}, {}, channel);
        !ok(s)) {
        return s;
    }
    uint32_t capabilities = 0;
    if (Status s = channel->readRegister(bootstrap::kGvcpCapability, capabilities); s == Status::Timeout) {
        return s; // the device does not answer at all
    }
    channel->setCapabilities(capabilities);
    auto device = std::make_shared<Device>(
        record, adapter, std::shared_ptr<ControlChannel>(std::move(channel)), std::move(settings));
    if (flags == CORVAN_ACCESS_CONTROL) {
        (void)device->takeControl(); // refused: still open, for reading and monitoring
    }
    out = std::move(device);
    return Status::Success;
}

Status Device::takeControl() {
    // Another application that holds the device shows in the privilege register: asking it for control
    // then would only be refused, and a watcher writes nothing to a device someone else runs.
    uint32_t privilege = 0;
    if (ok(channel_->readRegister(bootstrap::kControlChannelPrivilege, privilege)) &&
        (privilege & (bootstrap::kPrivilegeControl | bootstrap::kPrivilegeExclusive)) != 0) {
        return Status::AccessDenied;
    }
    if (Status s = channel_->writeRegister(bootstrap::kControlChannelPrivilege, bootstrap::kPrivilegeControl);
        !ok(s)) {
        return s;
    }
    controlHeld_ = true;
    uint32_t timeoutMs = bootstrap::kDefaultHeartbeatTimeoutMs;
    if (!ok(channel_->readRegister(bootstrap::kHeartbeatTimeout, timeoutMs)) || timeoutMs == 0) {
        timeoutMs = bootstrap::kDefaultHeartbeatTimeoutMs;
    }
    // Control is ours now, so whoever the device names as its holder is us, however it sees us (through
    // a NAT, say): the heartbeat tells another application's control from ours by it.
    const std::optional<ControlHolder> us = readControlHolder(*channel_);
    std::lock_guard lock(streamsMutex_);
    // The heartbeat is joined by close() before the device goes, so it may call back into it.
    heartbeat_ = std::make_unique<Heartbeat>(channel_, settings_, milliseconds(timeoutMs), us,
                                             [this](DeviceLoss why) { markLost(why); });
    return Status::Success;
}

void Device::markLost(DeviceLoss why) {
    const bool control = why == DeviceLoss::ControlLost;
    const Status code = control ? Status::AccessDenied : Status::Timeout;
    channel_->markLost(code);
    controlHeld_ = false; // nothing to give back on close
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(streamsMutex_);
        for (const auto& [handle, weak] : streams_) {
            if (auto stream = weak.lock()) {
                streams.push_back(std::move(stream));
            }
        }
    }
    for (const auto& stream : streams) {
        stream->endAcquisition();
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const DeviceEvent event{
        why, code, static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)};
    std::lock_guard lock(eventMutex_);
    lostEvent_ = event;
    for (EventRegistration& r : registrations_) {
        r.pending = event;
        raiseEvent(r.fd);
    }
}

bool Device::lost() const {
    return !ok(channel_->lost());
}

Status Device::registerEvent(int eventFd, uint32_t& eventHandle) {
    auto ref = std::make_shared<EventRef>();
    ref->device = weak_from_this();
    std::lock_guard lock(eventMutex_);
    eventHandle = HandleTable::global().add(ref);
    if (eventHandle == 0) {
        return Status::Error;
    }
    // Readable exactly while an event is pending, also one noticed before registration.
    registrations_.push_back({eventHandle, eventFd, lostEvent_});
    if (lostEvent_) {
        raiseEvent(eventFd);
    } else {
        clearEvent(eventFd);
    }
    return Status::Success;
}

Status Device::unregisterEvent(uint32_t eventHandle) {
    {
        std::lock_guard lock(eventMutex_);
        if (std::erase_if(registrations_, [&](const auto& r) { return r.handle == eventHandle; }) == 0) {
            return Status::InvalidHandle;
        }
    }
    (void)HandleTable::global().remove(eventHandle, ObjectKind::Event);
    return Status::Success;
}

Status Device::takeEvent(uint32_t eventHandle, DeviceEvent& out) {
    std::lock_guard lock(eventMutex_);
    const auto r = std::find_if(registrations_.begin(), registrations_.end(),
                                [&](const auto& each) { return each.handle == eventHandle; });
    if (r == registrations_.end()) {
        return Status::InvalidHandle;
    }
    clearEvent(r->fd);
    if (!r->pending) {
        return Status::NoData;
    }
    out = *r->pending;
    r->pending.reset();
    return Status::Success;
}

void Device::close() {
    std::vector<std::pair<uint32_t, std::weak_ptr<Stream>>> streams;
    std::unique_ptr<Heartbeat> heartbeat;
    {
        std::lock_guard lock(streamsMutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        streams.swap(streams_);
        heartbeat = std::move(heartbeat_);
    }
    for (auto& [handle, weak] : streams) {
        if (const auto stream = weak.lock()) {
            (void)HandleTable::global().remove(handle, ObjectKind::Stream,
                                               stream.get()); // not a newer one in its slot
            stream->close();
        }
    }
    heartbeat.reset(); // joins the heartbeat thread
    std::vector<EventRegistration> registrations;
    {
        std::lock_guard lock(eventMutex_);
        registrations.swap(registrations_);
    }
    for (const EventRegistration& r : registrations) {
        (void)HandleTable::global().remove(r.handle, ObjectKind::Event);
    }
    if (controlHeld_.exchange(false)) {
        (void)channel_->writeRegister(bootstrap::kControlChannelPrivilege, 0);
    }
}

Status Device::info(int32_t id, std::string& text) const {
    if (id == CORVAN_DEV_INFO_ACCESS_STATUS) {
        text = controlHeld_ ? "control" : "read";
        return Status::Success;
    }
    return record_.infoText(id, text) ? Status::Success : Status::InvalidId;
}

Status Device::read(uint64_t address, std::span<uint8_t> out, size_t& done) {
    return channel_->read(address, out, done);
}

Status Device::write(uint64_t address, std::span<const uint8_t> data, size_t& done) {
    const Status s = channel_->write(address, data, done);
    // The heartbeat follows a new heartbeat time-out written through this device.
    const uint64_t reg = bootstrap::kHeartbeatTimeout;
    if (ok(s) && address <= reg && address + data.size() >= reg + 4) {
        const uint32_t timeoutMs = wire::loadBe32(data.data() + (reg - address));
        std::lock_guard lock(streamsMutex_);
        if (heartbeat_ && timeoutMs > 0) {
            heartbeat_->setDeviceTimeout(milliseconds(timeoutMs));
        }
    }
    return s;
}

Status Device::descriptionUrl(std::string& url) {
    std::array<uint8_t, bootstrap::kUrlLength> raw{};
    size_t done = 0;
    if (Status s = channel_->read(bootstrap::kFirstUrl, raw, done); !ok(s)) {
        return s;
    }
    const auto end = std::find(raw.begin(), raw.end(), uint8_t{0});
    url.assign(raw.begin(), end);
    return Status::Success;
}

namespace {
bool isMulticast(uint32_t address) {
    return (address >> 28) == 0xE;
}
// Register writes during stream set-up: a device's INVALID_PARAMETER must not read as the MTU case.
Status setupStatus(Status s) {
    return s == Status::InvalidParameter ? Status::Error : s;
}
} // namespace

Status Device::createStream(uint32_t index, uint32_t& handle) {
    uint32_t channels = 0;
    if (Status s = channel_->readRegister(bootstrap::kNumberOfStreamChannels, channels); !ok(s)) {
        return setupStatus(s);
    }
    if (index >= channels || index >= bootstrap::kMaxStreamChannels) {
        return Status::InvalidId;
    }
    {
        std::lock_guard lock(streamsMutex_);
        if (closed_) {
            return Status::InvalidHandle;
        }
        std::erase_if(streams_, [](const auto& entry) { return entry.second.expired(); });
        for (const auto& [h, weak] : streams_) {
            const auto existing = weak.lock();
            if (existing && existing->channel() == index) {
                return Status::AccessDenied;
            }
        }
        if (std::find(opening_.begin(), opening_.end(), index) != opening_.end()) {
            return Status::AccessDenied; // another thread is setting this channel up
        }
        opening_.push_back(index);
    }
    // Until this call returns, the channel counts as taken; the set-up below runs without the lock.
    struct Reservation {
        Device& device;
        uint32_t index;
        ~Reservation() {
            std::lock_guard lock(device.streamsMutex_);
            std::erase(device.opening_, index);
        }
    } reservation{*this, index};
    uint32_t packetSizeRegister = 0;
    if (Status s = channel_->readRegister(bootstrap::streamChannelRegister(index, bootstrap::kScpsPacketSize),
                                          packetSizeRegister);
        !ok(s)) {
        return setupStatus(s);
    }
    uint32_t packetSize = packetSizeRegister & bootstrap::kPacketSizeMask;
    const bool negotiate = controlHeld_ && settings_->streamSettings().packetSizeNegotiation;
    if (packetSize > adapter_.mtu && !negotiate) {
        return Status::InvalidParameter; // the packets would not fit the adapter: the caller's MTU case
    }
    if (packetSize <= gvsp::kIpUdpOverhead + gvsp::kExtendedHeaderSize) {
        return Status::Error;
    }
    uint32_t destination = 0;
    if (Status s = channel_->readRegister(
            bootstrap::streamChannelRegister(index, bootstrap::kScdaDestination), destination);
        !ok(s)) {
        return setupStatus(s);
    }
    const bool multicast = isMulticast(destination);

    UdpSocket socket;
    uint16_t port = 0;
    if (multicast) {
        if (!controlHeld_) {
            // A monitoring receiver listens on the port the controlling application gave the device.
            uint32_t portRegister = 0;
            if (Status s = channel_->readRegister(
                    bootstrap::streamChannelRegister(index, bootstrap::kScpHostPort), portRegister);
                !ok(s)) {
                return setupStatus(s);
            }
            port = static_cast<uint16_t>(portRegister & 0xFFFF);
            if (port == 0) {
                return Status::AccessDenied;
            }
        }
        if (Status s = UdpSocket::open({destination, port}, socket, true); !ok(s)) {
            return s;
        }
        if (Status s = socket.joinGroup(destination, adapter_.address); !ok(s)) {
            return s;
        }
    } else {
        if (!controlHeld_) {
            return Status::AccessDenied; // only the controlling application may point the stream at itself
        }
        if (Status s = UdpSocket::open({adapter_.address, 0}, socket); !ok(s)) {
            return s;
        }
    }
    port = socket.localEndpoint().port;

    // The device streams here from now on; its test packets tell the packet size that reaches us.
    if (controlHeld_) {
        if (!multicast) {
            if (Status s = channel_->writeRegister(
                    bootstrap::streamChannelRegister(index, bootstrap::kScdaDestination), adapter_.address);
                !ok(s)) {
                return setupStatus(s);
            }
        }
        if (Status s = channel_->writeRegister(
                bootstrap::streamChannelRegister(index, bootstrap::kScpHostPort), port);
            !ok(s)) {
            return setupStatus(s);
        }
    }
    bool packetSizeFound = false;
    if (negotiate) {
        const PacketSizeProbe probe =
            negotiatePacketSize(*channel_, socket, index, record_.answeredFrom, adapter_.mtu);
        packetSize = probe.packetSize;
        packetSizeFound = probe.found;
        if (packetSize > adapter_.mtu) {
            return Status::InvalidParameter; // no test packet told a size that fits the adapter
        }
    }

    Stream::Setup setup;
    setup.channel = index;
    setup.packetSize = packetSize;
    setup.packetSizeFound = packetSizeFound;
    setup.deviceResends = (channel_->capabilities() & bootstrap::kCapPacketResend) != 0;
    setup.deviceAddress = record_.answeredFrom;
    setup.localAddress = adapter_.address;
    setup.ifIndex = adapter_.ifIndex;
    setup.control = channel_;
    setup.controlHeld = controlHeld_;
    setup.settings = settings_;
    auto stream = std::make_shared<Stream>(std::move(setup), std::move(socket));
    handle = HandleTable::global().add(stream);
    if (handle == 0) {
        stream->close();
        return Status::Error;
    }
    {
        std::lock_guard lock(streamsMutex_);
        if (!closed_) {
            streams_.emplace_back(handle, stream);
            return Status::Success;
        }
    }
    // DevClose ran meanwhile on another thread: this stream must not outlive its device.
    (void)HandleTable::global().remove(handle, ObjectKind::Stream);
    stream->close();
    handle = 0;
    return Status::InvalidHandle;
}

} // namespace corvan
