// StatusLine: the camera window's status bar of ten parts with fixed right edges.
#include "camera/window/status_line.h"

#include <QPainter>

namespace varda {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusLine"));
    QFont small = font();
    small.setPixelSize(kHeight - 4);
    setFont(small);
}

void StatusLine::setPartText(int part, const QString& text) {
    QString& held = texts_.at(static_cast<std::size_t>(part));
    if (held == text)
        return;
    held = text;
    update(partRect(part));
}

QRect StatusLine::partRect(int part) const {
    const int left = part == 0 ? 0 : kRightEdges.at(static_cast<std::size_t>(part - 1));
    const int right = kRightEdges.at(static_cast<std::size_t>(part));
    return QRect(left, 0, right - left, height());
}

QSize StatusLine::sizeHint() const {
    return QSize(kRightEdges.back(), kHeight);
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int part = 0; part < kParts; ++part) {
        const QRect box = partRect(part).adjusted(0, 0, -2, -1);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(box);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         texts_.at(static_cast<std::size_t>(part)));
    }
}

} // namespace varda
