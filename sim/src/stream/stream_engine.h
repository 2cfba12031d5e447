// The camera's stream thread: paces frames by the frame rate or by triggers, sends them on every open
// stream channel, and serves resend requests and test packets in between.
//
// Thread: started by start(), owned by the camera, stopped by stop() (stop token; the condition variable
// wakes with it). State shared with the control thread (the device model and the request queues below) is
// guarded by the camera's state mutex, which is passed in.
#pragma once

#include "device/device_model.h"
#include "gvcp/gvcp_packet.h"
#include "stream/channel_sender.h"
#include "stream/fault_injector.h"
#include "stream/link_pacer.h"

#include <camsim/simulator.h>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace camsim {

class StreamEngine {
public:
    // Call with the state mutex held or before any thread runs.
    // `log` (may be empty) receives one line when a channel opens or closes; it runs on the stream thread.
    using Log = std::function<void(const std::string&)>;
    StreamEngine(std::mutex& stateMutex, std::condition_variable_any& changed, DeviceModel& model,
                 const FaultInjector& faults, const StreamLink& link, Log log = {});
    ~StreamEngine() { stop(); }
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    void start();
    void stop();

    // Requests from the control thread; call with the state mutex held, then notify the condition variable.
    void queueResend(const gvcp::PacketResendCommand& request) {
        resendQueue_.push_back(request);
        ++wakeups_;
    }
    void queueTestPacket(unsigned channel) {
        testQueue_.push_back(channel);
        ++wakeups_;
    }
    void wake() { ++wakeups_; }

    StreamCounters counters(unsigned channel) const;

private:
    void run(const std::stop_token& stop);

    std::mutex& mutex_;
    std::condition_variable_any& changed_;
    DeviceModel& model_;
    Log log_;
    LinkPacer pacer_;                                     // the camera's one link: stream thread only
    std::vector<std::unique_ptr<ChannelSender>> senders_; // used by the stream thread only

    // Guarded by mutex_.
    std::vector<gvcp::PacketResendCommand> resendQueue_;
    std::vector<unsigned> testQueue_;
    uint64_t wakeups_{0};

    std::jthread thread_; // last: stops first
};

} // namespace camsim
