// ClosingWindows: companion windows closed from inside their own handlers, whose deletion must wait.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace varda {

// A closed window is hidden at once and deleted once control is back in the event loop, or by
// deleteNow() (its owner going away first), whichever comes first. GUI thread.
class ClosingWindows {
public:
    ClosingWindows() = default;
    ClosingWindows(const ClosingWindows&) = delete;
    ClosingWindows& operator=(const ClosingWindows&) = delete;
    ~ClosingWindows() { deleteNow(); }

    void closeLater(QWidget* window);
    // Deletes the closed windows still waiting: they may refer to what their owner is about to destroy.
    void deleteNow();

private:
    std::vector<QPointer<QWidget>> windows_; // null once Qt has deleted them
};

} // namespace varda
