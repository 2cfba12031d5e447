// Heartbeat thread.
#include "device/heartbeat.h"

#include "api/producer_settings.h"
#include "gvcp/control_channel.h"
#include "wire/bootstrap.h"

#include <algorithm>
#include <pthread.h>

namespace corvan {

namespace bootstrap = wire::bootstrap;

Heartbeat::Heartbeat(std::shared_ptr<ControlChannel> channel,
                     std::shared_ptr<const ProducerSettings> settings,
                     std::chrono::milliseconds deviceTimeout)
    : channel_(std::move(channel)), settings_(std::move(settings)),
      intervalMs_(intervalFor(deviceTimeout).count()) {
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
        intervalMs_.store(intervalFor(timeout).count(), std::memory_order_relaxed);
    }
    wake_.notify_all(); // a shorter interval takes effect now, not after the old one
}

Heartbeat::~Heartbeat() {
    thread_.request_stop();
    wake_.notify_all();
}

void Heartbeat::run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            const int64_t interval = intervalMs_.load(std::memory_order_relaxed);
            // Woken early by a new interval: start the wait again with it.
            if (wake_.wait_for(lock, stop, std::chrono::milliseconds(interval),
                               [&] { return intervalMs_.load(std::memory_order_relaxed) != interval; })) {
                continue;
            }
        }
        if (stop.stop_requested()) {
            break;
        }
        if (settings_->heartbeatEnabled()) {
            uint32_t value = 0;
            (void)channel_->readRegister(bootstrap::kControlChannelPrivilege, value);
            beats_.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

} // namespace corvan
