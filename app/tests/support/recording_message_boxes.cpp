// RecordingMessageBoxes: a message-box double that records every box and answers from a script.
#include "support/recording_message_boxes.h"

#include "ui/wait_dlg.h"

namespace varda::testing {

BoxAnswer RecordingMessageBoxes::show(QWidget* /*parent*/, const QString& text, const QString& caption,
                                      BoxIcon icon, BoxButtons buttons) {
    const CWaitDlg* wait = CWaitDlg::current();
    boxes.push_back({text, caption, icon, buttons, wait != nullptr && wait->isVisible()});
    if (buttons == BoxButtons::Ok)
        return BoxAnswer::Ok;
    if (answers.empty())
        return BoxAnswer::Yes;
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string RecordingMessageBoxes::transcript() const {
    std::string texts;
    for (const RecordedBox& box : boxes)
        texts += box.caption.toStdString() + ": " + box.text.toStdString() + "\n";
    return texts;
}

} // namespace varda::testing
