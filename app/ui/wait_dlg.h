// CWaitDlg: the "Please wait..." window every lengthy operation shows. GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace varda {

// A modeless window with a text (1082) and a progress bar (1065, range 0..10) that an animation thread
// steps through WM_WAIT_PROGRESS. The most recently created one is known process-wide until it is
// destroyed, so that any failure path can hide it before it shows its message.
class CWaitDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CWaitDlg(QWidget* parent);
    ~CWaitDlg() override;

    void setText(const QString& text);
    void setPosition(int position);
    int position() const;

    // The wait window made last and not yet destroyed, or null. GUI thread only.
    static CWaitDlg* current();
    // Hides the current wait window, if any.
    static void hideCurrent();

Q_SIGNALS:
    // The bar moved to a position received from the animation thread.
    void positionReceived(int position);

protected:
    bool event(QEvent* event) override;

private:
    QLabel* text_;
    QProgressBar* bar_;
};

} // namespace varda
