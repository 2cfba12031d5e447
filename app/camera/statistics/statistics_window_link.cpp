// StatisticsWindowLink: posting statistics updates to a window that may be closing.
#include "camera/statistics/statistics_window_link.h"

#include "camera/statistics/statistics_window.h"
#include "ui/window_messages.h"

#include <cstdint>

namespace varda {

void StatisticsWindowLink::attach(CStatisticsWindow* window) {
    const std::lock_guard lock(mutex_);
    window_ = window;
}

void StatisticsWindowLink::detach(const CStatisticsWindow* window) {
    const std::lock_guard lock(mutex_);
    if (window_ == window)
        window_ = nullptr;
}

bool StatisticsWindowLink::open() const {
    const std::lock_guard lock(mutex_);
    return window_ != nullptr;
}

bool StatisticsWindowLink::post(const StatisticsRecord& record) const {
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr)
        return false;
    // The record's address is only a key here; the window looks it up among its rows.
    postMessage(window_, WM_STATISTICS_UPDATE,
                static_cast<long long>(reinterpret_cast<std::uintptr_t>(&record)));
    return true;
}

} // namespace varda
