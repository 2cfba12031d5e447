// CompanionWindow: a window of its own that a camera window opens and closes with one command.
#pragma once

#include "ui/closing_windows.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace varda {

// At most one open Window: a QWidget made with the camera window as its parent, placing itself
// (placeOverParent), whose cancelled() signal says the user closed it. The command that opens it closes
// it again; so does the user's close. Closing forgets the window, runs the owner's closing step (what
// must stop using the window before it goes), hides it and deletes it once control is back in the
// event loop: the close may come from inside the window's own handler. GUI thread.
template <class Window>
class CompanionWindow {
public:
    // closing: run with the window that is about to close, once it is forgotten.
    explicit CompanionWindow(std::function<void(Window&)> closing = {}) : closing_(std::move(closing)) {}
    CompanionWindow(const CompanionWindow&) = delete;
    CompanionWindow& operator=(const CompanionWindow&) = delete;
    ~CompanionWindow() { deleteNow(); }

    Window* window() const { return window_; }
    bool open() const { return window_ != nullptr; }

    // Closes the open window, or opens the one make() builds.
    template <class Make>
    void toggle(Make&& make) {
        if (window_)
            close();
        else
            show(std::forward<Make>(make)());
    }
    void close() {
        if (!window_)
            return;
        // Forgotten first, so that a stale cancel finds nothing to close.
        Window* const open = window_;
        window_ = nullptr;
        if (closing_)
            closing_(*open);
        closed_.closeLater(open);
    }
    // Deletes the open window and the closed ones still waiting: the owner is going, and they may refer
    // to what it is about to destroy.
    void deleteNow() {
        delete window_.data();
        closed_.deleteNow();
    }

private:
    void show(Window* window) {
        window_ = window;
        window->setWindowFlag(Qt::Window);
        QObject::connect(window, &Window::cancelled, window, [this, window] {
            if (window_ == window)
                close();
        });
        window->show();
    }

    QPointer<Window> window_;
    ClosingWindows closed_;
    std::function<void(Window&)> closing_;
};

} // namespace varda
