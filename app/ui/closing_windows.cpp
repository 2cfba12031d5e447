// ClosingWindows: hide now, delete later or with the owner.
#include "ui/closing_windows.h"

namespace varda {

void ClosingWindows::closeLater(QWidget* window) {
    window->hide();
    window->deleteLater();
    std::erase_if(windows_, [](const QPointer<QWidget>& closed) { return closed.isNull(); });
    windows_.emplace_back(window);
}

void ClosingWindows::deleteNow() {
    for (const QPointer<QWidget>& window : windows_)
        delete window.data();
    windows_.clear();
}

} // namespace varda
