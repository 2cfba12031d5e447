// CDevCfgExportImportDlg: the progress window of one configuration export or import.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace varda {

// Dialog 195: a label (1026) above a progress bar (1065), captioned with what runs. Made by the command
// with the camera window as parent and destroyed when the command ends. GUI thread only. It blocks input
// to every other window while it lives, so that nothing closes the camera window under a running export
// or import.
class CDevCfgExportImportDlg final : public QDialog {
    Q_OBJECT
public:
    CDevCfgExportImportDlg(QWidget* parent, const QString& caption);

    // Range 0 to count, position 0; each step adds 1.
    void setSteps(int count);
    void step();
    void setLabel(const QString& text);

    QProgressBar& progress() const { return *progress_; }
    QLabel& label() const { return *label_; }

protected:
    // The window stays until its command ends: Escape and the title bar's close do nothing.
    void reject() override {}

private:
    QLabel* label_;
    QProgressBar* progress_;
};

} // namespace varda
