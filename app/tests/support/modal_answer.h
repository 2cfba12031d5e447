// Answering the modal dialogs a command opens, from the test that runs the command.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>

class QDialog;

namespace varda::testing {

// Acts once on the next modal dialog when it is up (the command's exec() runs by then), as long as the
// returned watcher lives. GUI thread.
[[nodiscard]] std::unique_ptr<QTimer> whenDialogOpens(std::function<void(QDialog&)> act);

// Clicks the dialog's push button with this text; a test failure, and the dialog rejected, without one.
void press(QDialog& dialog, const char* text);

} // namespace varda::testing
