// Heartbeat thread.
#include "device/heartbeat.h"

#include "api/producer_settings.h"
#include "gvcp/control_channel.h"
#include "wire/bootstrap.h"

#include <algorithm>
#include <pthread.h>

namespace corvan {

namespace bootstrap = wire::bootstrap;
using namespace std::chrono;

namespace {
// Pause between the tries of a failed beat: the read itself waits its tries' time-outs already.
constexpr milliseconds kRetryPause{50};
// Answers in a row saying control is gone before it counts as gone (one may be a stray of a switch-over).
constexpr int kRefusalsForLoss = 2;
} // namespace

std::optional<ControlHolder> readControlHolder(ControlChannel& channel) {
    uint32_t port = 0;
    uint32_t address = 0;
    if (!ok(channel.readRegister(bootstrap::kPrimaryApplicationPort, port)) ||
        !ok(channel.readRegister(bootstrap::kPrimaryApplicationIp, address))) {
        return std::nullopt;
    }
    return ControlHolder{address, static_cast<uint16_t>(port & 0xFFFF)};
}

Heartbeat::Heartbeat(std::shared_ptr<ControlChannel> channel,
                     std::shared_ptr<const ProducerSettings> settings,
                     std::chrono::milliseconds deviceTimeout, std::optional<ControlHolder> us,
                     LostHandler onLost)
    : channel_(std::move(channel)), settings_(std::move(settings)), us_(us), onLost_(std::move(onLost)),
      timeoutMs_(deviceTimeout.count()), intervalMs_(intervalFor(deviceTimeout).count()) {
    thread_ = std::jthread([this](std::stop_token stop) {
        ::pthread_setname_np(::pthread_self(), "corvan-beat");
        run(stop);
    });
}

std::chrono::milliseconds Heartbeat::intervalFor(std::chrono::milliseconds timeout) {
    return std::max<std::chrono::milliseconds>(timeout / 3, std::chrono::milliseconds(50));
}

void Heartbeat::setDeviceTimeout(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_); // so the beat cannot miss the change between its check and its wait
        timeoutMs_.store(timeout.count(), std::memory_order_relaxed);
        intervalMs_.store(intervalFor(timeout).count(), std::memory_order_relaxed);
    }
    wake_.notify_all(); // a shorter interval takes effect now, not after the old one
}

Heartbeat::~Heartbeat() {
    thread_.request_stop();
    wake_.notify_all();
}

bool Heartbeat::waitFor(const std::stop_token& stop, milliseconds interval) {
    std::unique_lock lock(mutex_);
    const int64_t current = intervalMs_.load(std::memory_order_relaxed);
    // Woken early by a new interval: the caller beats at once and then waits the new one.
    (void)wake_.wait_for(lock, stop, interval,
                         [&] { return intervalMs_.load(std::memory_order_relaxed) != current; });
    return !stop.stop_requested();
}

bool Heartbeat::heldByAnother() {
    if (!us_) {
        return false;
    }
    // A read that fails tells nothing: the privilege just answered, and the next beat asks again.
    const std::optional<ControlHolder> holder = readControlHolder(*channel_);
    return holder && *holder != *us_;
}

void Heartbeat::run(const std::stop_token& stop) {
    auto lastGood = steady_clock::now();
    int refusals = 0;
    bool retrying = false;
    while (
        waitFor(stop, retrying ? kRetryPause : milliseconds(intervalMs_.load(std::memory_order_relaxed)))) {
        if (!settings_->heartbeatEnabled()) {
            // The device keeps no clock on us while beats are off: the time-out counts from when they resume.
            lastGood = steady_clock::now();
            retrying = false;
            continue;
        }
        uint32_t value = 0;
        const Status s = channel_->readRegister(bootstrap::kControlChannelPrivilege, value);
        beats_.fetch_add(1, std::memory_order_relaxed);
        const uint32_t held = bootstrap::kPrivilegeControl | bootstrap::kPrivilegeExclusive;
        if (ok(s) && (value & held) != 0 && !heldByAnother()) {
            lastGood = steady_clock::now();
            refusals = 0;
            retrying = false;
            continue;
        }
        retrying = true;
        if (ok(s) || s == Status::AccessDenied) {
            // The device answers, and says control is not ours (released, expired, or it was restarted),
            // or is another application's.
            if (++refusals >= kRefusalsForLoss) {
                onLost_(DeviceLoss::ControlLost);
                return;
            }
            continue;
        }
        refusals = 0;
        // No answer (time-out, or the port is closed): the device drops us once its time-out has passed
        // since it last heard from us, so until then the beat is tried again.
        const auto heard = std::max(lastGood, channel_->lastAnswer());
        if (steady_clock::now() - heard >= milliseconds(timeoutMs_.load(std::memory_order_relaxed))) {
            onLost_(DeviceLoss::NotAnswering);
            return;
        }
    }
}

} // namespace corvan
