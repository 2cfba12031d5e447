// EventFd: an owned Linux eventfd, the producer's "platform event" and the acquisition thread's wake-up.
#include "camera/stream/event_fd.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace varda {

EventFd::EventFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventFd::~EventFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

void EventFd::signal() const {
    const std::uint64_t one = 1;
    // A full counter is readable already, which is all a signal has to achieve.
    (void)!::write(fd_, &one, sizeof one);
}

void EventFd::clear() const {
    std::uint64_t value = 0;
    (void)!::read(fd_, &value, sizeof value);
}

} // namespace varda
