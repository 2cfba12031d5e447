// Frame pacing and the stream thread's loop.
#include "stream/stream_engine.h"

#include <chrono>

namespace camsim {

using Clock = std::chrono::steady_clock;

StreamEngine::StreamEngine(std::mutex& stateMutex, std::condition_variable_any& changed, DeviceModel& model,
                           const FaultInjector& faults, const StreamLink& link, Log log)
    : mutex_(stateMutex), changed_(changed), model_(model), log_(std::move(log)), pacer_(link.speedMbit) {
    for (unsigned c = 0; c < model_.streamChannelCount(); ++c) {
        senders_.push_back(std::make_unique<ChannelSender>(model_.network().address, faults, pacer_,
                                                           link.offload, link.pathMtu));
        model_.channel(c).sourcePort = senders_.back()->sourcePort();
    }
    resendQueue_.reserve(64);
    testQueue_.reserve(8);
}

void StreamEngine::start() {
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

void StreamEngine::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        changed_.notify_all();
        thread_.join();
    }
}

StreamCounters StreamEngine::counters(unsigned channel) const {
    const ChannelCounters& c = senders_.at(channel)->counters();
    return {c.blocks.load(std::memory_order_relaxed), c.packets.load(std::memory_order_relaxed),
            c.resentPackets.load(std::memory_order_relaxed), c.unavailable.load(std::memory_order_relaxed),
            c.droppedPackets.load(std::memory_order_relaxed)};
}

void StreamEngine::run(const std::stop_token& stop) {
    LinkPacer::sharpenTimers();
    pacer_.stopOn(stop);
    const size_t channels = senders_.size();
    std::vector<gvcp::PacketResendCommand> resends;
    std::vector<unsigned> tests;
    resends.reserve(64);
    tests.reserve(8);
    std::vector<StreamJob> jobs(channels);
    std::vector<bool> open(channels, false);
    std::vector<bool> wasOpen(channels, false);
    Clock::time_point nextFrame{};

    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        resends.swap(resendQueue_);
        tests.swap(testQueue_);
        FeatureBank& features = model_.features();
        const auto now = Clock::now();
        bool anyOpen = false;
        for (unsigned c = 0; c < channels; ++c) {
            const StreamChannelRegisters& r = model_.channel(c);
            open[c] = r.open();
            if (open[c] && !wasOpen[c]) {
                senders_[c]->restartBlockIds(); // a newly opened channel starts its blocks at 1
            }
            if (open[c] != wasOpen[c] && log_) {
                log_("stream channel " + std::to_string(c) +
                     (open[c] ? " open to " +
                                    net::formatEndpoint({r.destination, static_cast<uint16_t>(r.hostPort)})
                              : " closed"));
            }
            wasOpen[c] = open[c];
            anyOpen = anyOpen || open[c];
            StreamJob& job = jobs[c];
            job.sourceAddress = model_.network().address;
            job.destination = {r.destination, static_cast<uint16_t>(r.hostPort)};
            job.packetSize = r.packetSize & 0xFFFF;
            job.doNotFragment = (r.packetSize & 0x40000000) != 0;
            job.delayNs = r.delay;
            job.extendedIds = model_.extendedIds();
            job.geometry = features.geometry();
        }
        const bool offline = model_.offline(); // frames still pass, into the void of a pulled cable
        const bool running = features.acquiring() && anyOpen && !features.waitingForStartTrigger();
        bool frameDue = false;
        if (running) {
            if (features.frameTriggered()) {
                frameDue = features.triggerPending();
            } else {
                if (nextFrame == Clock::time_point{}) {
                    nextFrame = now;
                }
                frameDue = now >= nextFrame;
            }
        } else if (!features.acquiring()) {
            nextFrame = {};
        }
        if (frameDue) {
            features.consumeFrame();
            const uint64_t timestamp = model_.timestampNow();
            for (auto& job : jobs) {
                job.timestamp = timestamp;
            }
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / features.frameRate()));
            nextFrame += period;
            if (nextFrame < now) {
                nextFrame = now; // the link cannot keep up: send back to back, never in a burst to catch up
            }
        }
        if (resends.empty() && tests.empty() && !frameDue) {
            const uint64_t seen = wakeups_;
            const auto woken = [&] { return wakeups_ != seen; };
            if (running && !features.frameTriggered()) {
                changed_.wait_until(lock, stop, nextFrame, woken);
            } else {
                changed_.wait(lock, stop, woken);
            }
            continue;
        }

        lock.unlock();
        if (offline) {
            tests.clear();
            resends.clear();
        }
        for (const unsigned c : tests) {
            if (c < channels && jobs[c].destination.address != 0 && jobs[c].destination.port != 0) {
                senders_[c]->sendTestPacket(jobs[c]);
            }
        }
        for (const auto& request : resends) {
            if (request.streamChannel < channels && open[request.streamChannel]) {
                senders_[request.streamChannel]->resend(request, jobs[request.streamChannel]);
            }
        }
        if (frameDue && !offline) {
            for (unsigned c = 0; c < channels; ++c) {
                if (open[c]) {
                    senders_[c]->sendFrame(jobs[c]);
                    senders_[c]->prepareNext(jobs[c]);
                }
            }
        }
        resends.clear();
        tests.clear();
        lock.lock();
        for (unsigned c = 0; c < channels; ++c) {
            model_.channel(c).sourcePort = senders_[c]->sourcePort();
        }
    }
}

} // namespace camsim
