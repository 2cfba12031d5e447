// Ctrl-C (SIGINT) and SIGTERM as a file descriptor to poll, so that a long command ends as its limits would
// end it: frames counted, the device released, the summary printed.
#pragma once

#include <signal.h>
#include <wire/unique_fd.h>

namespace corvan::tool {

// Blocks both signals in the calling thread for its lifetime; threads started meanwhile (the producer's)
// inherit the mask, so the signals wait in fd() instead of ending the process. Make it before the
// producer starts any thread.
class InterruptSignal {
public:
    InterruptSignal();
    ~InterruptSignal();
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    // Readable once a signal came (-1 when the kernel gave no signalfd: signals then act as usual).
    int fd() const { return fd_.get(); }
    bool raised() const;

private:
    sigset_t previous_{};
    wire::UniqueFd fd_;
};

} // namespace corvan::tool
