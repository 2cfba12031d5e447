// Sockets, control thread and FORCEIP moves of one simulated camera.
#include "device/camera.h"

#include "host/address_assigner.h"
#include "host/socket_errors.h"
#include "wire/bootstrap.h"
#include "wire/mac_address.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <system_error>

namespace camsim {

namespace {
constexpr int kPollMs = 50; // bounds how late an overdue heartbeat is noticed
constexpr size_t kReceiveBuffer = 2048;
} // namespace

Camera::Camera(CameraSetup setup)
    : setup_(std::move(setup)), model_(setup_.identity, setup_.network,
                                       FeatureBank(setup_.sensorWidth, setup_.sensorHeight,
                                                   setup_.pixelFormat, setup_.fps, setup_.streams),
                                       setup_.streams, setup_.heartbeatTimeoutMs),
      server_(model_, setup_.network) {
    model_.setDescription(setup_.description, setup_.firstUrl);
    model_.setLinkSpeed(setup_.link.speedMbit);
    if (setup_.alwaysPendingMs > 0)
        model_.setAlwaysPending(setup_.alwaysPendingMs, false);
    else
        model_.setAlwaysPending(setup_.slowMs, true);
}

Camera::~Camera() {
    stop();
}

// Reads the network settings without the lock: only the control thread (this caller, or start() before it
// runs) changes them.
void Camera::log(const std::string& line) const {
    if (setup_.verbose) {
        std::fprintf(stderr, "camsim %s: %s\n", net::formatIpv4(model_.network().address).c_str(),
                     line.c_str());
    }
}

void Camera::openSockets(const NetworkSettings& network) {
    net::UdpSocket unicast = host::openSocket();
    host::orThrow(unicast.bind({network.address, gvcp::kPort}), "bind");
    host::orThrow(unicast.enableBroadcast(), "SO_BROADCAST");
    std::vector<net::UdpSocket> broadcasts;
    std::vector<uint32_t> addresses{net::kLimitedBroadcast};
    if (network.mask != 0xFFFFFFFF && network.mask != 0) {
        addresses.push_back(network.address | ~network.mask); // subnet-directed, 127.255.255.255 on loopback
    }
    for (const uint32_t address : addresses) {
        try {
            net::UdpSocket b = host::openSocket();
            host::orThrow(b.enablePacketInfo(), "IP_PKTINFO");
            host::orThrow(b.bind({address, gvcp::kPort}, true), "bind");
            broadcasts.push_back(std::move(b));
        } catch (const std::system_error&) {
            // Not a broadcast address of this host (yet): discovery still works by the limited broadcast.
        }
    }
    unicast_ = std::move(unicast);
    broadcasts_ = std::move(broadcasts);
}

void Camera::start() {
    if (running_) {
        return;
    }
    const uint32_t address = setup_.network.address;
    interface_ = net::findAdapterFor(address);
    if (!interface_) {
        throw std::runtime_error(setup_.label + ": " + net::formatIpv4(address) +
                                 " is not an address of this host");
    }
    try {
        openSockets({address, interface_->netmask, setup_.network.gateway});
    } catch (const std::system_error& e) {
        const std::string why =
            setup_.label + ": cannot bind " + net::formatIpv4(address) + ":3956: " + e.code().message();
        if (e.code() == std::errc::address_in_use) {
            throw AddressInUse(why);
        }
        throw std::runtime_error(why);
    }
    {
        std::lock_guard lock(mutex_);
        NetworkSettings network{address, interface_->netmask, setup_.network.gateway};
        model_.setNetwork(network);
        server_.setStartupNetwork(network);
        setup_.network = network;
        StreamEngine::Log streamLog;
        if (setup_.verbose) {
            // Called with the state lock held: the address is read without locking again.
            streamLog = [this](const std::string& line) {
                std::fprintf(stderr, "camsim %s: %s\n", net::formatIpv4(model_.network().address).c_str(),
                             line.c_str());
            };
        }
        engine_ = std::make_unique<StreamEngine>(mutex_, changed_, model_, setup_.faults, setup_.link,
                                                 std::move(streamLog));
    }
    engine_->start();
    startedAt_ = std::chrono::steady_clock::now();
    pauseStage_ = 0;
    control_ = std::jthread([this](const std::stop_token& stop) { controlLoop(stop); });
    running_ = true;
}

void Camera::stop() {
    if (!running_) {
        return;
    }
    control_.request_stop();
    wake_.signal();
    control_.join();
    engine_->stop();
    unicast_.reset();
    broadcasts_.clear();
    if (addedAddress_ != 0 && interface_) {
        (void)host::removeAddress(static_cast<unsigned>(interface_->index), addedAddress_, addedMask_);
        addedAddress_ = 0;
    }
    running_ = false;
}

void Camera::controlLoop(const std::stop_token& stop) {
    std::vector<pollfd> fds;
    while (!stop.stop_requested()) {
        fds.clear();
        fds.push_back({wake_.fd(), POLLIN, 0});
        fds.push_back({unicast_->fd(), POLLIN, 0});
        for (const auto& b : broadcasts_) {
            fds.push_back({b.fd(), POLLIN, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), kPollMs);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            wake_.clear();
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            receiveAll(*unicast_, false, stop);
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // receiveAll may have moved the camera and replaced the sockets: only read what still exists.
            if ((fds[i].revents & POLLIN) != 0 && i - 2 < broadcasts_.size() &&
                broadcasts_[i - 2].fd() == fds[i].fd) {
                receiveAll(broadcasts_[i - 2], true, stop);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        followPausePlan(now);
        std::lock_guard lock(mutex_);
        if (server_.expireHeartbeat(now)) {
            engine_->wake();
            changed_.notify_all();
            log("heartbeat timeout: control channel closed");
        }
    }
}

bool Camera::acceptsBroadcast(uint32_t destination) const {
    if (destination == net::kLimitedBroadcast) {
        return true;
    }
    const NetworkSettings& n = model_.network();
    return n.mask != 0xFFFFFFFF && destination == (n.address | ~n.mask);
}

void Camera::receiveAll(const net::UdpSocket& socket, bool broadcastSocket, const std::stop_token& stop) {
    std::array<uint8_t, kReceiveBuffer> buffer{};
    const int fd = socket.fd();
    while (true) {
        // FORCEIP replaces the sockets: stop reading from one that was closed.
        if (fd != socket.fd()) {
            return;
        }
        const net::Datagram datagram = socket.receive(buffer);
        if (!datagram.received()) {
            return;
        }
        if (datagram.truncated) {
            continue;
        }
        GvcpResponse response;
        {
            std::lock_guard lock(mutex_);
            if (model_.offline()) {
                continue; // off the network: the command never arrived
            }
            if (broadcastSocket && !acceptsBroadcast(datagram.destination)) {
                continue;
            }
            response = server_.handle(std::span<const uint8_t>(buffer).first(datagram.size), datagram.source,
                                      std::chrono::steady_clock::now());
            if (response.resend) {
                engine_->queueResend(*response.resend);
            }
            if (response.fireTestPacket) {
                engine_->queueTestPacket(*response.fireTestPacket);
            }
            if (response.changedState) {
                engine_->wake();
            }
        }
        changed_.notify_all();
        if (!response.log.empty()) {
            log(response.log);
        }
        if (response.pending) {
            send(*response.pending);
        }
        if (response.work.count() > 0) {
            // The device is busy: later commands wait in the socket, as on a camera's single control channel.
            // A stop ends the wait at once.
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, stop, response.work, [] { return false; });
        }
        if (response.moveTo) {
            if (!moveTo(*response.moveTo)) {
                continue; // the camera keeps its address and does not acknowledge
            }
            if (broadcastSocket || fd != socket.fd()) {
                if (response.reply) {
                    send(*response.reply);
                }
                return; // the sockets were replaced
            }
        }
        if (response.reply) {
            send(*response.reply);
        }
    }
}

void Camera::send(const GvcpReply& reply) const {
    if (unicast_ && !unicast_->sendTo(reply.to, reply.bytes)) {
        log("reply to " + net::formatEndpoint(reply.to) + " not sent");
    }
}

bool Camera::moveTo(const NetworkSettings& next) {
    const NetworkSettings current = [&] {
        std::lock_guard lock(mutex_);
        return model_.network();
    }();
    NetworkSettings target = next;
    if (target.mask == 0) {
        target.mask = current.mask;
    }
    if (target.address != current.address) {
        try {
            openSockets(target);
        } catch (const std::system_error& e) {
            // Only an address this host does not have yet is put on the interface, as the camera's own stack
            // would, and only where the camera was allowed to change its host's addresses; one that another
            // camera uses is a conflict, and loopback has every 127.x address already.
            if (e.code() != std::errc::address_not_available || !setup_.assignAddresses || !interface_ ||
                interface_->loopback) {
                log("cannot move to " + net::formatIpv4(target.address) + ": " + e.code().message());
                return false;
            }
            if (const std::string failure =
                    host::addAddress(static_cast<unsigned>(interface_->index), target.address, target.mask);
                !failure.empty()) {
                log("cannot move to " + net::formatIpv4(target.address) + ": " + failure);
                return false;
            }
            try {
                openSockets(target);
            } catch (const std::system_error& again) {
                (void)host::removeAddress(static_cast<unsigned>(interface_->index), target.address,
                                          target.mask);
                log("cannot bind " + net::formatIpv4(target.address) + ": " + again.code().message());
                return false;
            }
            if (addedAddress_ != 0) {
                (void)host::removeAddress(static_cast<unsigned>(interface_->index), addedAddress_,
                                          addedMask_);
            }
            addedAddress_ = target.address;
            addedMask_ = target.mask;
        }
    }
    std::lock_guard lock(mutex_);
    model_.setNetwork(target);
    engine_->wake();
    changed_.notify_all();
    return true;
}

void Camera::followPausePlan(std::chrono::steady_clock::time_point now) {
    if (setup_.pauseAfterMs == 0 || pauseStage_ == 2) {
        return;
    }
    const auto pauseAt = startedAt_ + std::chrono::milliseconds(setup_.pauseAfterMs);
    if (pauseStage_ == 0 && now >= pauseAt) {
        pauseStage_ = 1;
        setOffline(true);
        log("off the network for " + std::to_string(setup_.pauseForMs) + " ms");
    } else if (pauseStage_ == 1 && now >= pauseAt + std::chrono::milliseconds(setup_.pauseForMs)) {
        pauseStage_ = 2;
        setOffline(false);
        log("back on the network");
    }
}

void Camera::setOffline(bool offline) {
    {
        std::lock_guard lock(mutex_);
        model_.setOffline(offline);
        if (engine_) {
            engine_->wake();
        }
    }
    changed_.notify_all();
}

void Camera::setAlwaysPending(uint32_t announcedMs, bool thenFinish) {
    std::lock_guard lock(mutex_);
    model_.setAlwaysPending(announcedMs, thenFinish);
}

CameraInfo Camera::info() const {
    std::lock_guard lock(mutex_);
    return {net::formatIpv4(model_.network().address), wire::formatMac(model_.identity().mac),
            model_.identity().serial};
}

gvcp::Status Camera::readRegister(uint32_t address, uint32_t& value) const {
    std::lock_guard lock(mutex_);
    return model_.readRegister(address, value);
}

gvcp::Status Camera::writeRegister(uint32_t address, uint32_t value) {
    std::lock_guard lock(mutex_);
    const ModelWrite w = model_.writeRegister(address, value);
    if (engine_) {
        engine_->wake();
        if (w.fireTestPacket) {
            engine_->queueTestPacket(*w.fireTestPacket);
        }
    }
    changed_.notify_all();
    return w.status;
}

gvcp::Status Camera::readMemory(uint32_t address, std::span<uint8_t> out) const {
    std::lock_guard lock(mutex_);
    return model_.readMemory(address, out);
}

std::string Camera::firstUrl() const {
    std::lock_guard lock(mutex_);
    return model_.firstUrl();
}

StreamCounters Camera::counters(unsigned channel) const {
    if (!engine_) {
        return {};
    }
    return engine_->counters(channel);
}

} // namespace camsim
