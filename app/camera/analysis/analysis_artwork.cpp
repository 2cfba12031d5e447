// Pictures drawn with QPainter on a transparent square.
#include "camera/analysis/analysis_artwork.h"

#include <QPainter>
#include <QPixmap>

namespace varda {
namespace {

// Builds toolbar icons at run time: drawn() prepares a transparent square, lets the caller's
// function paint on it given the side length, and wraps the outcome in an icon, so the shapes are
// scaled from that one number.
template <typename Draw>
QIcon drawn(int size, Draw draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, size);
    return QIcon(pixmap);
}

} // namespace

QIcon histogramIcon(int size) {
    return drawn(size, [](QPainter& p, int s) {
        static constexpr int kHeights[] = {3, 6, 11, 16, 13, 8, 5, 2};
        // At size 20 a bar takes 2 pixels, 1 painted and 1 gap, so the eight bars span x 2 to 16.
        const int bar = s / 10;
        for (int i = 0; i < 8; ++i) {
            const int h = kHeights[i] * s / 20;
            p.fillRect(s / 10 + i * bar, s - 2 - h, bar - 1, h, QColor(40, 40, 40));
        }
        p.fillRect(1, s - 2, s - 2, 1, Qt::black);
    });
}

QIcon saturationMarksIcon(int size) {
    return drawn(size, [](QPainter& p, int s) {
        p.fillRect(2, 2, s - 4, s - 4, QColor(150, 150, 150));
        p.fillRect(s / 2, 2, s / 2 - 2, s / 2 - 2, QColor(230, 0, 0));
        p.setPen(Qt::black);
        p.drawRect(2, 2, s - 5, s - 5);
    });
}

} // namespace varda
