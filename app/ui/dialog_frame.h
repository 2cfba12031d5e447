// The frame of the program's small dialogs: a title and a close box, never cut, and nothing to minimise
// or maximise.
#pragma once

#include <QString>

class QDialog;

namespace varda {

// The width a title bar needs for this title: the text in a bold title font, and room for the window
// manager's icon and close box.
int titleBarWidth(const QString& title);

// Gives the dialog a title bar with its close box only, and at least the width its title needs. Called
// once its title is set, before it is shown. GUI thread.
void frameSmallDialog(QDialog& dialog);

} // namespace varda
