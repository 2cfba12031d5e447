// WaitScope: shows a wait window over a parent for the length of a scope, with its animation thread.
#include "ui/wait_scope.h"

#include "ui/wait_dlg.h"
#include "ui/window_messages.h"

#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace varda {

namespace {

constexpr auto kStepInterval = std::chrono::milliseconds(100);
constexpr int kFirstPosition = 2;
constexpr int kLastPosition = 10;

// Entry of the animation thread. Owned by the WaitScope; it ends when the scope requests a stop, which
// also wakes the pause at once. It only posts: the window is touched on the GUI thread.
void animate(const std::stop_token& stop, CWaitDlg* window) {
    std::mutex mutex; // only for the interruptible pause; guards no data
    std::condition_variable_any wake;
    int position = kFirstPosition;
    std::unique_lock lock(mutex);
    // The pause ends early only when the stop is requested; that also ends the loop.
    while (!wake.wait_for(lock, stop, kStepInterval, [&stop] { return stop.stop_requested(); })) {
        postMessage(window, WM_WAIT_PROGRESS, position);
        position = position == kLastPosition ? 0 : position + 1;
    }
}

} // namespace

WaitScope::WaitScope(const QString& text, QWidget* parent, Cancel cancel) : parent_(parent) {
    if (parent_)
        parent_->setEnabled(false);
    window_ = std::make_unique<CWaitDlg>(parent);
    window_->setPosition(1);
    window_->setText(text);
    if (cancel == Cancel::Offered) {
        window_->offerCancel();
        window_->setWindowModality(Qt::ApplicationModal);
        QObject::connect(window_.get(), &CWaitDlg::cancelRequested, [this] { cancel_.request_stop(); });
    }
    if (parent_) {
        const QPoint centre = parent_->mapToGlobal(parent_->rect().center());
        window_->move(centre - window_->rect().center());
    }
    window_->show();
    try {
        animation_ = std::jthread(animate, window_.get());
    } catch (...) {
        // No thread to run: give the parent back before the window goes with the failed scope.
        if (parent_)
            parent_->setEnabled(true);
        throw;
    }
}

WaitScope::~WaitScope() {
    if (parent_)
        parent_->setEnabled(true);
    animation_.request_stop();
    if (animation_.joinable())
        animation_.join();
    window_.reset();
}

} // namespace varda
