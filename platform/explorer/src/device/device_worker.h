// DeviceWorker: the one thread of a node-map session that talks to the device.
#pragma once

#include "wire/mutex.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <stop_token>
#include <thread>

namespace explorer::detail {

// Runs jobs one after another, in the order they were posted, on its own thread, so that a port that
// takes seconds to answer never holds up the GUI thread. A job that loops (a batch of reads) checks the
// stop token between device calls.
//
// Destruction drops the jobs not started and waits for the one that runs: a device call cannot be
// abandoned halfway, but nobody waits for a queue of them. Whatever a job reports back must be posted to
// an object that outlives the worker.
class DeviceWorker {
public:
    using Job = std::function<void(std::stop_token)>;

    DeviceWorker();
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Any thread.
    void post(Job job);

private:
    void run(std::stop_token stop);

    wire::Mutex mutex_; // post() appends to queue_ (any thread), run() takes from the front
    std::condition_variable_any wake_;
    std::deque<Job> queue_ KIT_GUARDED_BY(mutex_);
    std::jthread thread_; // last: starts once the queue exists, and is joined before it goes
};

} // namespace explorer::detail
