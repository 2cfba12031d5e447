// WaitCursor: the hourglass for the length of a scope.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace varda {

// GUI thread only.
class WaitCursor {
public:
    explicit WaitCursor(bool shown) : shown_(shown) {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

} // namespace varda
