// Ctrl-C and SIGTERM as a file descriptor to poll.
#include "interrupt_signal.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace corvan::tool {

InterruptSignal::InterruptSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &set, &previous_) != 0)
        return;
    fd_.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!fd_.valid())
        (void)pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

InterruptSignal::~InterruptSignal() {
    if (!fd_.valid())
        return;
    // A signal taken here has done its work; unblocked while pending, it would end the process before its
    // exit status.
    signalfd_siginfo info{};
    while (::read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    (void)pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool InterruptSignal::raised() const {
    pollfd p{fd_.get(), POLLIN, 0};
    return fd_.valid() && ::poll(&p, 1, 0) == 1;
}

} // namespace corvan::tool
