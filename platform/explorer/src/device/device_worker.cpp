// DeviceWorker: a queue of jobs and the thread that runs them.
#include "device/device_worker.h"

namespace explorer::detail {

DeviceWorker::DeviceWorker() : thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

DeviceWorker::~DeviceWorker() {
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
    }
    thread_.request_stop(); // wakes run(); the jthread joins when it goes, after the job in progress
}

void DeviceWorker::post(Job job) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DeviceWorker::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }))
                return; // stop requested
            if (stop.stop_requested())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job(stop);
    }
}

} // namespace explorer::detail
