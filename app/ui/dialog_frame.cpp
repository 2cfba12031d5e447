// The frame of the program's small dialogs: a title and a close box, never cut, and nothing to minimise
// or maximise.
#include "ui/dialog_frame.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <algorithm>

namespace varda {

namespace {

// The window manager's icon, the close box and the margins beside them.
constexpr int kTitleBarFurniture = 110;

} // namespace

int titleBarWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarFurniture;
}

void frameSmallDialog(QDialog& dialog) {
    // CustomizeWindowHint: the window manager draws exactly the boxes named here.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), titleBarWidth(dialog.windowTitle())));
}

} // namespace varda
