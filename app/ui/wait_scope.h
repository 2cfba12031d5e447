// WaitScope: shows a wait window over a parent for the length of a scope, with its animation thread.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <stop_token>
#include <thread>

class QWidget;

namespace varda {

class CWaitDlg;

// Opening disables the parent, shows a CWaitDlg over it (bar at 1) and starts a thread that posts
// WM_WAIT_PROGRESS with positions 2, 3, ... 10, 0, 1, ... every 100 ms. Closing enables the parent,
// stops and joins the thread, then destroys the window, so no post can outlive it.
// With Cancel offered, the window shows its Cancel button and is application-modal, so that user input
// reaches it alone while the work lets events through; Cancel stops cancelToken(), which the work checks.
// Made and destroyed on the GUI thread.
class WaitScope {
public:
    enum class Cancel { NotOffered, Offered };

    WaitScope(const QString& text, QWidget* parent, Cancel cancel = Cancel::NotOffered);
    ~WaitScope();

    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    CWaitDlg* window() const { return window_.get(); }
    std::stop_token cancelToken() const { return cancel_.get_token(); }
    bool cancelled() const { return cancel_.stop_requested(); }

private:
    QPointer<QWidget> parent_;
    std::stop_source cancel_; // GUI thread stops it; the work reads its token on the GUI thread
    std::unique_ptr<CWaitDlg> window_;
    // Declared last: stopped and joined before the window it posts to goes away.
    std::jthread animation_;
};

} // namespace varda
