// StatisticsWindowLink: how the acquisition thread reaches a statistics window that may close meanwhile.
#pragma once

#include <mutex>

namespace varda {

class CStatisticsWindow;
struct StatisticsRecord;

// Owned by the camera window, so it outlives every statistics window the camera window opens. The
// window attaches itself when it is made and detaches in its destructor, both on the GUI thread;
// post() runs on the acquisition thread. Because post() hands its event to Qt under the same lock that
// detach() takes, no event is posted to a window whose destruction has begun, and Qt discards the
// events still queued for a window when it is destroyed.
class StatisticsWindowLink {
public:
    StatisticsWindowLink() = default;
    StatisticsWindowLink(const StatisticsWindowLink&) = delete;
    StatisticsWindowLink& operator=(const StatisticsWindowLink&) = delete;

    void attach(CStatisticsWindow* window);
    void detach(const CStatisticsWindow* window);

    // Any thread: whether a statistics window is attached.
    bool open() const;
    // Any thread: posts WM_STATISTICS_UPDATE for the record to the attached window; false when none is.
    bool post(const StatisticsRecord& record) const;

private:
    mutable std::mutex mutex_; // guards window_ and the posting to it
    CStatisticsWindow* window_ = nullptr;
};

} // namespace varda
