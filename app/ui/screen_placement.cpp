// Where a window may stand: inside its screen's available area, its title bar never above it.
#include "ui/screen_placement.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace varda {

namespace {

QMargins marginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

} // namespace

QRect placedInside(QRect frame, QRect available) {
    QRect placed(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (placed.right() > available.right())
        placed.moveRight(available.right());
    if (placed.bottom() > available.bottom())
        placed.moveBottom(available.bottom());
    if (placed.left() < available.left())
        placed.moveLeft(available.left());
    if (placed.top() < available.top())
        placed.moveTop(available.top());
    return placed;
}

QMargins windowFrameMargins(const QWidget& window) {
    if (window.isVisible())
        return marginsOf(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->isWindow()) {
            const QMargins margins = marginsOf(*other);
            if (!margins.isNull())
                return margins;
        }
    }
    return {};
}

void fitOnScreen(QWidget& window, QSize wanted) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        window.resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QMargins margins = windowFrameMargins(window);
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize size = wanted.boundedTo(available.size() - frame).expandedTo(window.minimumSize());
    window.resize(size);
    // A window's position is that of its frame.
    const QRect placed = placedInside(QRect(window.pos(), size + frame), available);
    window.move(placed.topLeft());
}

void placeOverParent(QWidget& window, QSize wanted) {
    // The layout sets the window's minimum size, which the size placed must include: a window that
    // grows past it once shown could reach beyond the screen.
    if (QLayout* layout = window.layout(); layout != nullptr)
        layout->activate();
    if (const QWidget* parent = window.parentWidget(); parent != nullptr)
        window.move(parent->geometry().center() - QRect(QPoint(), wanted).center());
    fitOnScreen(window, wanted);
}

} // namespace varda
