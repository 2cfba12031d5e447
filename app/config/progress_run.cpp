// The worker thread of an export or import and the queue of its effects on the GUI thread.
#include "config/progress_run.h"

#include "config/dev_cfg_export_import_dlg.h"
#include "ui/message_boxes.h"

#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <future>
#include <thread>

namespace varda {

ProgressReporter::ProgressReporter(CDevCfgExportImportDlg& dialog, MessageBoxes& boxes, QWidget* boxParent)
    : dialog_(dialog), boxes_(boxes), boxParent_(boxParent) {}

// The dialog is the context: it lives on the GUI thread for the whole run, so nothing queued is dropped.
void ProgressReporter::onGuiThread(std::function<void()> effect) {
    QMetaObject::invokeMethod(&dialog_, std::move(effect), Qt::QueuedConnection);
}

void ProgressReporter::onGuiThreadAndWait(std::function<void()> effect) {
    std::promise<void> done;
    onGuiThread([&effect, &done] {
        effect();
        done.set_value();
    });
    done.get_future().wait();
}

void ProgressReporter::setSteps(int count) {
    onGuiThread([this, count] { dialog_.setSteps(count); });
}

void ProgressReporter::step() {
    onGuiThread([this] { dialog_.step(); });
}

void ProgressReporter::setLabel(const QString& text) {
    onGuiThread([this, text] { dialog_.setLabel(text); });
}

void ProgressReporter::showError(const QString& text) {
    onGuiThreadAndWait([this, &text] { varda::showError(boxes_, boxParent_, text); });
}

void ProgressReporter::showWarning(const QString& text) {
    onGuiThreadAndWait([this, &text] {
        boxes_.show(boxParent_, text, QString::fromLatin1(kApplicationName), BoxIcon::Warning,
                    BoxButtons::Ok);
    });
}

bool runWithProgress(CDevCfgExportImportDlg& dialog, MessageBoxes& boxes, QWidget* boxParent,
                     const std::function<bool(ProgressReporter&)>& work) {
    dialog.show();
    ProgressReporter reporter(dialog, boxes, boxParent);
    QEventLoop loop;
    bool result = false;
    {
        // Owned by this call; it ends by itself once work returns, and is joined before the result is read.
        // Its last act is queued behind all of its effects, so the loop ends after they have happened.
        const std::jthread worker([&] {
            try {
                result = work(reporter);
            } catch (const std::exception& error) {
                reporter.showError(QString::fromUtf8(error.what()));
                result = false;
            }
            QMetaObject::invokeMethod(
                &dialog, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
    }
    return result;
}

} // namespace varda
