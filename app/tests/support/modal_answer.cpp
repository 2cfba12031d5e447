// Answering the modal dialogs a command opens.
#include "support/modal_answer.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace varda::testing {

std::unique_ptr<QTimer> whenDialogOpens(std::function<void(QDialog&)> act) {
    auto poll = std::make_unique<QTimer>();
    QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [timer = poll.get(), act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        act(*dialog);
    });
    poll->start(1);
    return poll;
}

void press(QDialog& dialog, const char* text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QString::fromLatin1(text))
            return button->click();
    ADD_FAILURE() << "no button " << text;
    dialog.reject();
}

} // namespace varda::testing
