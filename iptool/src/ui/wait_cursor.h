// The application's wait cursor for as long as an object lives.
#pragma once

#include <QApplication>

namespace wendal {

// GUI thread only. Restores the cursor however the work it covers ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace wendal
