// Owning eventfd used to wake a thread blocked in poll().
#pragma once

#include "wire/unique_fd.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>

namespace camsim::net {

class EventFd {
public:
    EventFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (!fd_.valid()) {
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
    }
    void signal() const {
        const uint64_t one = 1;
        (void)!::write(fd_.get(), &one, sizeof one);
    }
    void drain() const {
        uint64_t value = 0;
        (void)!::read(fd_.get(), &value, sizeof value);
    }
    int fd() const { return fd_.get(); }

private:
    wire::UniqueFd fd_;
};

} // namespace camsim::net
