// The rotation's pixel mapping (as the drawn picture is turned clockwise) and the view's stretch.
#include "camera/analysis/picture_mapping.h"

#include <cmath>

namespace varda {
namespace {

// Converts between client points and frame pixels through an intermediate position on the turned
// picture. Both directions reduce the angle to 0 to 3 clockwise quarter turns, so -90 becomes 3
// and 450 becomes 1, and swap the frame's sides for odd turns. The switch in one undoes the switch
// in the other, so they must change together.
int quarterTurns(int angle) {
    return (((angle / 90) % 4) + 4) % 4;
}

bool valid(const PictureGeometry& g) {
    return g.frameWidth > 0 && g.frameHeight > 0 && g.displayedWidth > 0 && g.displayedHeight > 0;
}

} // namespace

std::optional<QPointF> framePixelAt(const PictureGeometry& g, QPointF client) {
    if (!valid(g))
        return std::nullopt;
    const int turns = quarterTurns(g.angle);
    const double across = turns % 2 == 1 ? g.frameHeight : g.frameWidth;
    const double down = turns % 2 == 1 ? g.frameWidth : g.frameHeight;
    // Floor, not truncation, so a point just left of or above the picture gives -1 and is refused
    // instead of landing on pixel 0.
    const double u = std::floor((client.x() + g.offsetX) * across / g.displayedWidth);
    const double v = std::floor((client.y() - g.top + g.offsetY) * down / g.displayedHeight);
    if (u < 0 || v < 0 || u >= across || v >= down)
        return std::nullopt;
    const double w = g.frameWidth, h = g.frameHeight;
    switch (turns) {
    case 1:
        // For a 4x3 frame turned once, picture position (2, 0) is frame pixel (0, 0).
        return QPointF(v, h - 1 - u);
    case 2:
        return QPointF(w - 1 - u, h - 1 - v);
    case 3:
        return QPointF(w - 1 - v, u);
    default:
        return QPointF(u, v);
    }
}

QPointF clientPointOf(const PictureGeometry& g, QPointF framePixel) {
    if (!valid(g))
        return {};
    const int turns = quarterTurns(g.angle);
    const double w = g.frameWidth, h = g.frameHeight;
    const double x = framePixel.x(), y = framePixel.y();
    QPointF picture;
    switch (turns) {
    case 1:
        picture = {h - 1 - y, x};
        break;
    case 2:
        picture = {w - 1 - x, h - 1 - y};
        break;
    case 3:
        picture = {y, w - 1 - x};
        break;
    default:
        picture = {x, y};
        break;
    }
    const double across = turns % 2 == 1 ? h : w;
    const double down = turns % 2 == 1 ? w : h;
    // The half pixel aims at the centre, so framePixelAt finds the same pixel again: pixel 10 of
    // 640 shown 320 wide is at 5.25, and 5.25 * 2 floors to 10.
    return {(picture.x() + 0.5) * g.displayedWidth / across - g.offsetX,
            (picture.y() + 0.5) * g.displayedHeight / down + g.top - g.offsetY};
}

} // namespace varda
