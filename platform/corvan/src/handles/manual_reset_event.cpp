// Raising and clearing a manual-reset eventfd.
#include "handles/manual_reset_event.h"

#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace corvan {

void raiseEvent(int fd) {
    if (fd < 0) {
        return;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 0) {
        const uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
}

void clearEvent(int fd) {
    if (fd < 0) {
        return;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
        uint64_t value = 0;
        (void)!::read(fd, &value, sizeof value);
    }
}

} // namespace corvan
