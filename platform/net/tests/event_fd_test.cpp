// The event fd as poll sees it: unreadable until signalled, readable after, unreadable again once cleared.
#include "net/event_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace net {
namespace {

bool readable(const EventFd& event, int timeoutMs = 0) {
    pollfd p{event.fd(), POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

TEST(EventFdTest, IsNonBlockingAndClosedOnExec) {
    const EventFd event;
    ASSERT_TRUE(event.valid());
    EXPECT_NE(::fcntl(event.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(event.fd(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(EventFdTest, SignalMakesReadableAndOneClearUndoesAnyNumberOfSignals) {
    const EventFd event;
    EXPECT_FALSE(readable(event));
    event.signal();
    event.signal();
    EXPECT_TRUE(readable(event));
    event.clear();
    EXPECT_FALSE(readable(event));
    event.clear(); // clearing a clear event neither blocks nor signals
    EXPECT_FALSE(readable(event));
}

TEST(EventFdTest, SignalFromAnotherThreadWakesAPoll) {
    const EventFd event;
    std::jthread signaller([&] { event.signal(); });
    EXPECT_TRUE(readable(event, 10000));
}

TEST(EventFdTest, MovingHandsOverTheDescriptor) {
    EventFd first;
    const int fd = first.fd();
    EventFd second = std::move(first);
    EXPECT_EQ(second.fd(), fd);
    second.signal();
    EXPECT_TRUE(readable(second));
}

} // namespace
} // namespace net
