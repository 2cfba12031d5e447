// CWaitDlg: the "Please wait..." window every lengthy operation shows. GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace varda {

// A modeless window with a text (1082) and a progress bar (1065, range 0..10) that an animation thread
// steps through WM_WAIT_PROGRESS, and for work that can be ended early a Cancel button (2, hidden
// otherwise). The most recently created one is known process-wide until it is destroyed, so that any
// failure path can hide it before it shows its message.
class CWaitDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CWaitDlg(QWidget* parent);
    ~CWaitDlg() override;

    void setText(const QString& text);
    void setPosition(int position);
    int position() const;
    // Shows the Cancel button; it, Escape and the close box then emit cancelRequested.
    void offerCancel();

    // The wait window made last and not yet destroyed, or null. GUI thread only.
    static CWaitDlg* current();
    // Hides the current wait window, if any.
    static void hideCurrent();

Q_SIGNALS:
    // The bar moved to a position received from the animation thread.
    void positionReceived(int position);
    // The user asked to end the work (once; the button is disabled then).
    void cancelRequested();

public Q_SLOTS:
    // Escape and the close box: cancel where Cancel is offered, else nothing (the work ends the window).
    void reject() override;

protected:
    bool event(QEvent* event) override;

private:
    void cancel();

    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace varda
