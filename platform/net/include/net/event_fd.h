// An owned Linux eventfd: wakes a thread blocked in poll(), and is what a client polls for a signal.
#pragma once

#include "wire/unique_fd.h"

namespace net {

// Non-blocking and close-on-exec. Thread-safe: signal(), clear() and poll-waiting on fd() may run on
// different threads. Movable, not copyable.
class EventFd {
public:
    EventFd(); // valid() is false when the kernel refused one (errno says why)

    [[nodiscard]] bool valid() const { return fd_.valid(); }
    [[nodiscard]] int fd() const { return fd_.get(); }
    // Makes fd() readable; a counter that is full is readable already, which is all a signal must achieve.
    void signal() const;
    // Makes fd() unreadable until the next signal().
    void clear() const;

private:
    wire::UniqueFd fd_;
};

} // namespace net
