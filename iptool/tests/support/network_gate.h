// Holds each exchange of a FakeNetwork (a discovery, a register write) until the test lets it go, so that a
// test can look at a window while its commands are under way.
#pragma once

#include <QTest>
#include <condition_variable>
#include <mutex>

namespace wendal::test {

// pass() runs on the window's worker thread (as FakeNetwork::onDiscover or onWrite); everything else on the
// test's GUI thread, which keeps processing Qt events while it waits. Open until hold() is called.
class NetworkGate {
public:
    // From now on every exchange waits in pass() until released; arrivals count from here.
    void hold() {
        const std::lock_guard lock(mutex_);
        open_ = false;
        arrived_ = 0;
        released_ = 0;
    }

    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        const int ticket = arrived_;
        changed_.wait(lock, [&] { return open_ || released_ >= ticket; });
    }

    // Waits, with events flowing, until `count` exchanges have arrived since hold().
    [[nodiscard]] bool waitForArrivals(int count) {
        return QTest::qWaitFor([&] { return arrivals() >= count; }, 5000);
    }
    [[nodiscard]] int arrivals() const {
        const std::lock_guard lock(mutex_);
        return arrived_;
    }

    // Lets the oldest waiting exchange go on.
    void releaseOne() {
        const std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    // Lets every exchange through, now and later.
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_; // guards the three counters below
    std::condition_variable changed_;
    bool open_ = true;
    int arrived_ = 0;
    int released_ = 0;
};

} // namespace wendal::test
