// The message boxes the user sees: QMessageBox behind the application's seam.
#pragma once

#include "ui/message_boxes.h"

namespace varda {

class QtMessageBoxes final : public MessageBoxes {
public:
    BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   BoxButtons buttons) override;
};

} // namespace varda
