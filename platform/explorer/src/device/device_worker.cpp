// DeviceWorker: a queue of jobs and the thread that runs them.
#include "device/device_worker.h"

namespace explorer::detail {

DeviceWorker::DeviceWorker() : thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

DeviceWorker::~DeviceWorker() {
    {
        const wire::MutexLock lock(mutex_);
        queue_.clear();
    }
    thread_.request_stop(); // wakes run(); the jthread joins when it goes, after the job in progress
}

void DeviceWorker::post(Job job) {
    {
        const wire::MutexLock lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void DeviceWorker::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            const wire::MutexLock lock(mutex_);
            // The wait lets go of mutex_ and has it back before each look at the queue.
            const auto pending = [this] {
                mutex_.assertHeld();
                return !queue_.empty();
            };
            if (!wake_.wait(mutex_, stop, pending))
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
