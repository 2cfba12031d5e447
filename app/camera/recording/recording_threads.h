// RecordingThreads: the threads that start and finish recordings, joined before the program ends.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace recorder {
class Recorder;
}

namespace varda {

// One per program (instance()). A camera window hands its slow recording work here (reading the
// features, making the file, waiting for the writer to finish it), so that the GUI thread never waits for
// the network or the disk, and a window may close while its file is still being finished. Every thread
// runs its work to the end; the destructor (at the program's end) and waitForAll() join them all, so no
// recording is left unfinished. Any thread may call every function.
class RecordingThreads {
public:
    static RecordingThreads& instance();

    RecordingThreads() = default;
    ~RecordingThreads();
    RecordingThreads(const RecordingThreads&) = delete;
    RecordingThreads& operator=(const RecordingThreads&) = delete;

    // Runs work on a thread of its own.
    void run(std::function<void()> work);
    // Stops the recording (it takes no more frames) and lets its writer finish the file on a thread of
    // its own; the recorder goes with that thread.
    void finish(std::unique_ptr<recorder::Recorder> recording);
    // Waits until every work handed in so far has ended.
    void waitForAll();
    // Works handed in that have not ended yet.
    std::size_t running() const;

private:
    struct Job {
        std::atomic<bool> done{false}; // set by the job's thread as its last step
        std::jthread thread;
    };

    mutable std::mutex mutex_; // guards jobs_ (not the jobs' threads, which are joined outside it)
    std::list<Job> jobs_;
};

} // namespace varda
