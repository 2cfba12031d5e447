// The seam every message box of the application goes through, so that tests can record and answer them.
#include "ui/message_boxes.h"

#include "ui/wait_dlg.h"

namespace varda {

void showError(MessageBoxes& boxes, QWidget* parent, const QString& text) {
    // A failure is never shown above a wait window that still claims the work goes on.
    CWaitDlg::hideCurrent();
    boxes.show(parent, text, QStringLiteral("Error"), BoxIcon::Error, BoxButtons::Ok);
}

bool askYesNo(MessageBoxes& boxes, QWidget* parent, const QString& text) {
    return boxes.show(parent, text, QString::fromLatin1(kApplicationName), BoxIcon::Question,
                      BoxButtons::YesNo) == BoxAnswer::Yes;
}

} // namespace varda
