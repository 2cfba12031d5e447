// CMultiSnapDlg: the modeless "Multi snapshot" dialog that starts, watches and stops a series.
#pragma once

#include "camera/snapshots/snapshot_series.h"

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace varda {

// What the dialog asks of its camera window. GUI thread.
class MultiSnapHost {
public:
    virtual ~MultiSnapHost() = default;
    // "start" and "stop": the window takes the dialog's state, with its index set to 0.
    virtual void applyMultiSnapState(const MultiSnapState& state) = 0;
    // The window's "Save &multi snapshot" command (32866). Called from the dialog's own handlers, so the
    // window destroys the dialog with deleteLater().
    virtual void toggleMultiSnapshot() = 0;

protected:
    MultiSnapHost() = default;
    MultiSnapHost(const MultiSnapHost&) = default;
    MultiSnapHost& operator=(const MultiSnapHost&) = default;
};

// Dialog 199, GUI thread only. Shows a copy of the window's state: made with it (as progress the index
// of an active run, else 0), told of each saved file through setProgress() and of the end of a run
// through setState().
class CMultiSnapDlg final : public QDialog {
    Q_OBJECT
public:
    CMultiSnapDlg(const MultiSnapState& windowState, MultiSnapHost& host, QWidget* parent);

    const MultiSnapState& state() const { return state_; }
    void setProgress(std::int32_t progress);
    void setState(const MultiSnapState& windowState);
    // Cancel (close box or Escape).
    void reject() override;

private:
    void start();
    void stop();
    void choosePath();
    void refresh();
    void setProgressRange();

    MultiSnapHost& host_;
    MultiSnapState state_;   // index holds the progress
    QLineEdit* frameCount_;  // 1420
    QLineEdit* targetPath_;  // 1423
    QPushButton* start_;     // 1421
    QPushButton* stop_;      // 1422
    QProgressBar* progress_; // 1425
};

} // namespace varda
