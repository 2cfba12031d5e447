// EventFd: an owned Linux eventfd, the producer's "platform event" and the acquisition thread's wake-up.
#pragma once

namespace varda {

// Non-blocking and close-on-exec. Thread-safe: signal() and poll-waiting may run on different threads.
class EventFd {
public:
    EventFd(); // fd() is -1 when the kernel refused one
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void signal() const;
    void clear() const;

private:
    int fd_;
};

} // namespace varda
