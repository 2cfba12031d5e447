// RecordingMessageBoxes: a message-box double that records every box and answers from a script.
#pragma once

#include "ui/message_boxes.h"

#include <deque>
#include <string>
#include <vector>

namespace varda::testing {

struct RecordedBox {
    QString text;
    QString caption;
    BoxIcon icon;
    BoxButtons buttons;
    bool waitWindowVisible; // whether a wait window was still on screen when the box came up
};

class RecordingMessageBoxes final : public MessageBoxes {
public:
    BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   BoxButtons buttons) override;

    // "<caption>: <text>" of every box so far, a line each, for failure messages.
    std::string transcript() const;

    // Answers for the coming Yes/No questions, in order; Yes once they run out.
    std::deque<BoxAnswer> answers;
    std::vector<RecordedBox> boxes;
};

} // namespace varda::testing
