// The acquisition thread: a stop reaches a loop that waits on nothing but the wake event, a thread that
// outlives its stop is given up and joined later, a loop that ends by itself leaves a thread to join,
// and a new run does not inherit the last run's wake-up.
#include "camera/stream/acquisition_thread.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace varda {
namespace {

using namespace std::chrono_literals;

// Waits on the wake event alone, far longer than any stop here waits: only the stop callback ends it in
// time.
void waitForWake(const std::stop_token&, const net::EventFd& wake) {
    pollfd wait{wake.fd(), POLLIN, 0};
    (void)::poll(&wait, 1, 20000);
}

TEST(AcquisitionThreadTest, AStopWakesALoopThatWaitsOnTheWakeEventAlone) {
    AcquisitionThread thread;
    thread.start(waitForWake);
    EXPECT_TRUE(thread.running()) << "start returns once the loop runs";

    EXPECT_TRUE(thread.stop(5s));
    EXPECT_FALSE(thread.running());
    EXPECT_FALSE(thread.joinable()) << "an ended thread is joined by its stop";
    EXPECT_FALSE(thread.givenUp());
    EXPECT_FALSE(thread.stop(5s)) << "no thread left to stop";
}

TEST(AcquisitionThreadTest, AThreadThatOutlivesItsStopIsGivenUpAndJoinedLater) {
    std::atomic<bool> release{false};
    std::atomic<bool> stopSeen{false};
    AcquisitionThread thread;
    thread.start([&](const std::stop_token& stop, const net::EventFd&) {
        release.wait(false);
        stopSeen = stop.stop_requested();
    });

    EXPECT_TRUE(thread.stop(50ms)) << "a stop was asked";
    EXPECT_TRUE(thread.givenUp());
    EXPECT_TRUE(thread.running());
    EXPECT_TRUE(thread.joinable());
    EXPECT_FALSE(thread.stop(50ms)) << "a thread given up on is not asked again";
    EXPECT_TRUE(thread.joinable()) << "still running: not joined";

    release = true;
    release.notify_all();
    thread.join();
    EXPECT_FALSE(thread.running());
    EXPECT_FALSE(thread.joinable());
    EXPECT_FALSE(thread.givenUp());
    EXPECT_TRUE(stopSeen) << "the given-up thread still had its stop request";
}

TEST(AcquisitionThreadTest, AGivenUpThreadThatEndedIsJoinedByTheNextStop) {
    std::atomic<bool> release{false};
    AcquisitionThread thread;
    thread.start([&](const std::stop_token&, const net::EventFd&) { release.wait(false); });
    ASSERT_TRUE(thread.stop(20ms));
    ASSERT_TRUE(thread.givenUp());
    release = true;
    release.notify_all();
    while (thread.running())
        std::this_thread::sleep_for(1ms);

    EXPECT_FALSE(thread.stop(20ms));
    EXPECT_FALSE(thread.joinable());
    EXPECT_FALSE(thread.givenUp());
}

TEST(AcquisitionThreadTest, ALoopThatEndsByItselfLeavesAThreadToJoin) {
    AcquisitionThread thread;
    thread.start([](const std::stop_token&, const net::EventFd&) {});
    while (thread.running())
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(thread.joinable());
    thread.join();
    EXPECT_FALSE(thread.joinable());
}

TEST(AcquisitionThreadTest, ANewRunStartsWithTheWakeEventClear) {
    AcquisitionThread thread;
    thread.start(waitForWake);
    ASSERT_TRUE(thread.stop(5s));

    std::atomic<bool> woken{false};
    std::atomic<bool> stopRequested{false};
    thread.start([&](const std::stop_token& stop, const net::EventFd& wake) {
        pollfd wait{wake.fd(), POLLIN, 0};
        woken = ::poll(&wait, 1, 100) > 0;
        stopRequested = stop.stop_requested();
    });
    while (thread.running()) // join() would ask it to stop
        std::this_thread::sleep_for(1ms);
    thread.join();
    EXPECT_FALSE(woken) << "the last run's stop signal was left in the wake event";
    EXPECT_FALSE(stopRequested);
}

TEST(AcquisitionThreadTest, DestroyingStopsAndJoins) {
    std::atomic<bool> ended{false};
    {
        AcquisitionThread thread;
        thread.start([&](const std::stop_token& stop, const net::EventFd& wake) {
            waitForWake(stop, wake);
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace varda
