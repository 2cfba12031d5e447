// ProgramThreads: threads for slow work that may outlast its window, joined before the program ends.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace varda {

// One per program (instance()). A window hands its slow work here (reading a camera's features, making
// or finishing a recording's file, asking a file system, writing a series' last files), so that the GUI
// thread never waits for the network or the disk, and a window may close while its work still runs.
// Every thread runs its work to the end; the destructor (at the program's end) and waitForAll() join
// them all, so nothing handed in is left unfinished. Any thread may call every function.
class ProgramThreads {
public:
    static ProgramThreads& instance();

    ProgramThreads() = default;
    ~ProgramThreads();
    ProgramThreads(const ProgramThreads&) = delete;
    ProgramThreads& operator=(const ProgramThreads&) = delete;

    // Runs work on a thread of its own named name (at most 15 characters).
    void run(const char* name, std::function<void()> work);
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
