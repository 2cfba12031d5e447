// RecordingThreads: a thread per slow recording step, reaped as others arrive, joined at the end.
#include "camera/recording/recording_threads.h"

#include <pthread.h>
#include <recorder/recorder.h>

namespace varda {

RecordingThreads& RecordingThreads::instance() {
    static RecordingThreads threads;
    return threads;
}

RecordingThreads::~RecordingThreads() {
    waitForAll();
}

void RecordingThreads::run(std::function<void()> work) {
    std::list<Job> ended;
    {
        const std::lock_guard lock(mutex_);
        // Threads that have ended are joined here (at once: their work is done), not kept until the end.
        for (auto job = jobs_.begin(); job != jobs_.end();) {
            const auto next = std::next(job);
            if (job->done.load(std::memory_order_acquire))
                ended.splice(ended.end(), jobs_, job);
            job = next;
        }
        Job& job = jobs_.emplace_back();
        // Thread entry: owned by this object through the job; ends when its work returns.
        job.thread = std::jthread([&job, work = std::move(work)] {
            pthread_setname_np(pthread_self(), "rec-finish");
            work();
            job.done.store(true, std::memory_order_release);
        });
    }
    ended.clear(); // joins
}

void RecordingThreads::finish(std::unique_ptr<recorder::Recorder> recording) {
    if (!recording)
        return;
    recording->requestStop();
    run([owned = std::shared_ptr<recorder::Recorder>(std::move(recording))]() mutable {
        (void)owned->stop(); // waits for the writer to finish the file
        owned.reset();       // and gives the ring's memory back now
    });
}

void RecordingThreads::waitForAll() {
    // A work may hand in another (a start whose window has gone finishes its recorder): wait for those too.
    for (;;) {
        std::list<Job> all;
        {
            const std::lock_guard lock(mutex_);
            if (jobs_.empty())
                return;
            all.splice(all.end(), jobs_);
        }
        all.clear(); // joins every thread
    }
}

std::size_t RecordingThreads::running() const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Job& job : jobs_)
        count += job.done.load(std::memory_order_acquire) ? 0 : 1;
    return count;
}

} // namespace varda
