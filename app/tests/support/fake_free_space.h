// FakeFreeSpace: a file system whose free space a test sets, and which can hold the asking thread.
#pragma once

#include "camera/snapshots/snapshot_disk_space.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace varda::testing {

class FakeFreeSpace final : public FreeSpace {
public:
    std::optional<std::uint64_t> availableBytes(const std::string&) const override {
        std::unique_lock lock(mutex_);
        ++asked_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        if (asked_ > generousAnswers_)
            return scarce_;
        return std::uint64_t{1} << 40;
    }
    // The first `answers` checks find plenty of room, the later ones `bytes`.
    void scarceAfter(int answers, std::optional<std::uint64_t> bytes) {
        const std::lock_guard lock(mutex_);
        generousAnswers_ = answers;
        scarce_ = bytes;
    }
    void hold(bool held) {
        const std::lock_guard lock(mutex_);
        held_ = held;
        changed_.notify_all();
    }
    bool waitAsked(int times) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return asked_ >= times; });
    }

private:
    mutable std::mutex mutex_; // guards everything below
    mutable std::condition_variable changed_;
    mutable int asked_ = 0;
    int generousAnswers_ = 1 << 30;
    std::optional<std::uint64_t> scarce_;
    bool held_ = false;
};

} // namespace varda::testing
