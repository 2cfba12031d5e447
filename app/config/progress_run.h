// Running an export's or import's feature work off the GUI thread while its progress window paints.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace varda {

class CDevCfgExportImportDlg;
class MessageBoxes;

// Handed to the work on its worker thread. Every call queues its effect on the GUI thread, and the
// effects happen there in call order; the message boxes also wait until the user has closed them, so
// that nothing further happens to the device while a box is up.
class ProgressReporter {
public:
    ProgressReporter(CDevCfgExportImportDlg& dialog, MessageBoxes& boxes, QWidget* boxParent);

    void setSteps(int count);
    void step();
    void setLabel(const QString& text);
    // Caption "Error", error icon.
    void showError(const QString& text);
    // Caption the application's name, warning icon.
    void showWarning(const QString& text);

private:
    void onGuiThread(std::function<void()> effect);
    void onGuiThreadAndWait(std::function<void()> effect);

    CDevCfgExportImportDlg& dialog_;
    MessageBoxes& boxes_;
    QPointer<QWidget> boxParent_;
};

// GUI thread: shows the dialog, runs work on a thread of its own while the GUI thread goes on painting,
// and returns work's result once that thread has ended and each of its effects has happened. An
// exception that escapes work is shown as an error and gives false; none crosses to the GUI thread.
bool runWithProgress(CDevCfgExportImportDlg& dialog, MessageBoxes& boxes, QWidget* boxParent,
                     const std::function<bool(ProgressReporter&)>& work);

} // namespace varda
