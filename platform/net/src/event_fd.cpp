// EventFd over eventfd(2).
#include "net/event_fd.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace net {

// Wraps a kernel counter that is readable while non-zero: signal() adds one, and clear() reads it
// back to zero without ever waiting.
EventFd::EventFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void EventFd::signal() const {
    const uint64_t one = 1;
    (void)!::write(fd_.get(), &one, sizeof one);
}

void EventFd::clear() const {
    uint64_t value = 0;
    (void)!::read(fd_.get(), &value, sizeof value);
}

} // namespace net
