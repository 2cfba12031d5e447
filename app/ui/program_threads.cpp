// ProgramThreads: a thread per slow work, reaped as others arrive, joined at the end.
#include "ui/program_threads.h"

#include <pthread.h>

namespace varda {

ProgramThreads& ProgramThreads::instance() {
    static ProgramThreads threads;
    return threads;
}

ProgramThreads::~ProgramThreads() {
    waitForAll();
}

void ProgramThreads::run(const char* name, std::function<void()> work) {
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
        job.thread = std::jthread([&job, name, work = std::move(work)] {
            pthread_setname_np(pthread_self(), name);
            work();
            job.done.store(true, std::memory_order_release);
        });
    }
    ended.clear(); // joins
}

void ProgramThreads::waitForAll() {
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

std::size_t ProgramThreads::running() const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Job& job : jobs_)
        count += job.done.load(std::memory_order_acquire) ? 0 : 1;
    return count;
}

} // namespace varda
