// The device worker runs jobs in order on its own thread, and going away drops the queue but waits for
// the job that runs.
#include "device/device_worker.h"

#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace explorer::detail {
namespace {

TEST(DeviceWorker, RunsJobsInTheOrderPostedOnItsOwnThread) {
    std::mutex mutex; // guards order and threads
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> last;
    {
        DeviceWorker worker;
        for (int i = 0; i < 3; ++i)
            worker.post([&, i](std::stop_token) {
                const std::lock_guard lock(mutex);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        worker.post([&](std::stop_token) { last.set_value(); });
        ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(threads.front(), threads.back()) << "one thread for the session";
}

TEST(DeviceWorker, GoingAwayWaitsForTheRunningJobAndDropsTheQueue) {
    auto worker = std::make_unique<DeviceWorker>();
    std::promise<void> started;
    bool runningFinished = false; // written by the worker before it is joined, read after
    bool queuedRan = false;
    // A device call that only ends when told to stop, as a call to a silent camera ends at its timeout.
    worker->post([&](std::stop_token stop) {
        started.set_value();
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait(lock, stop, [] { return false; });
        runningFinished = true;
    });
    for (int i = 0; i < 10; ++i)
        worker->post([&](std::stop_token) { queuedRan = true; });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    worker.reset();
    EXPECT_TRUE(runningFinished) << "joined after the running job";
    EXPECT_FALSE(queuedRan) << "the queue is dropped";
}

} // namespace
} // namespace explorer::detail
