// The camera window's toolbar pictures (bitmap 159), drawn at run time.
#include "camera/window/toolbar_artwork.h"

#include "ui/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace varda {

namespace {

// Near-black for outlines: pure black is the strip's transparent colour.
const QColor kInk(36, 36, 44);
const QColor kGreen(40, 160, 70);
const QColor kRed(200, 40, 40);
const QColor kBlue(50, 110, 200);
const QColor kGlass(200, 225, 245);

// The pictures draw in cell coordinates, 0 to 21 both ways, because toolbarImageStrip moves the
// origin to the cell first. The painter arrives with the pen and brush of the picture before it,
// so a picture sets its own before drawing.
void drawPlay(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygon({QPoint(6, 3), QPoint(18, 11), QPoint(6, 19)}));
}

void drawStop(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kRed);
    p.drawRect(5, 5, 12, 12);
}

void drawParameters(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    for (int y : {5, 11, 17})
        p.drawLine(3, y, 19, y);
    p.setPen(kInk);
    p.setBrush(kBlue);
    // The knobs are squares of 4 whose tops lie 2 above their tracks: 3 for the track at 5, 9 for
    // 11 and 15 for 17.
    p.drawRect(12, 3, 4, 4);
    p.drawRect(5, 9, 4, 4);
    p.drawRect(14, 15, 4, 4);
}

void drawVideo(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(90, 95, 110));
    p.drawRect(2, 6, 13, 10);
    p.setBrush(QColor(150, 160, 180));
    p.drawPolygon(QPolygon({QPoint(15, 11), QPoint(20, 7), QPoint(20, 15)}));
    p.setBrush(kGlass);
    p.drawEllipse(QPoint(8, 11), 3, 3);
}

void drawStatistics(QPainter& p) {
    p.setPen(kInk);
    p.drawLine(2, 19, 20, 19);
    p.setBrush(kBlue);
    p.drawRect(4, 11, 3, 8);
    p.setBrush(kGreen);
    p.drawRect(9, 5, 3, 14);
    p.setBrush(QColor(230, 160, 40));
    p.drawRect(14, 8, 3, 11);
}

void drawMagnifier(QPainter& p) {
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first, so that the lens painted after it covers the handle's inner round
    // end.
    p.drawLine(14, 14, 19, 19);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGlass);
    p.drawEllipse(QPoint(9, 9), 6, 6);
}

void drawZoomIn(QPainter& p) {
    drawMagnifier(p);
    p.setPen(QPen(kInk, 2));
    p.drawLine(6, 9, 12, 9);
    p.drawLine(9, 6, 9, 12);
}

void drawZoomOut(QPainter& p) {
    drawMagnifier(p);
    p.setPen(QPen(kInk, 2));
    p.drawLine(6, 9, 12, 9);
}

void drawFit(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kGlass);
    p.drawRect(3, 3, 16, 16);
    p.setPen(QPen(kBlue, 2));
    p.drawLine(6, 6, 10, 10);
    p.drawLine(16, 16, 12, 12);
    // The short strokes form arrow heads at the outer ends, (6, 6) and (16, 16), so both arrows
    // point away from the middle.
    p.drawLine(6, 6, 6, 9);
    p.drawLine(6, 6, 9, 6);
    p.drawLine(16, 16, 16, 13);
    p.drawLine(16, 16, 13, 16);
}

void drawActualPixels(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(kGlass);
    p.drawRect(2, 4, 18, 14);
    QFont font(QStringLiteral("Arial"));
    // Sized in pixels, not points, so the text fits its 18 x 14 box whatever the screen's
    // resolution.
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(2, 4, 18, 14), Qt::AlignCenter, QStringLiteral("1:1"));
}

// A three-quarter arc with an arrow head; clockwise when turning right.
void drawTurn(QPainter& p, bool clockwise) {
    p.setPen(QPen(kBlue, 2));
    p.setBrush(Qt::NoBrush);
    const QRect arc(4, 4, 14, 14);
    // Qt's angles run counter-clockwise from three o'clock, in sixteenths of a degree.
    p.drawArc(arc, clockwise ? 180 * 16 : 0, clockwise ? -270 * 16 : 270 * 16);
    p.setPen(kInk);
    p.setBrush(kBlue);
    // The arc's box is centred on (11, 11), so its top is at (11, 4). The head's base stands there
    // and the tip points the way the arc runs at that spot: right when clockwise, left otherwise.
    const QPolygon head = clockwise ? QPolygon({QPoint(11, 0), QPoint(16, 4), QPoint(11, 8)})
                                    : QPolygon({QPoint(11, 0), QPoint(6, 4), QPoint(11, 8)});
    p.drawPolygon(head);
}

void drawSnapshot(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(90, 95, 110));
    p.drawRect(2, 7, 18, 12);
    p.drawRect(7, 4, 7, 3);
    p.setBrush(kGlass);
    p.drawEllipse(QPoint(11, 13), 4, 4);
}

void drawMultiSnapshot(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(150, 160, 180));
    p.drawRect(5, 3, 15, 11);
    // Added to the cell's own shift. The camera body now reaches from x -1 to 17 and y 11 to 23,
    // so the clip set by the caller cuts what leaves the cell.
    p.translate(-3, 4);
    drawSnapshot(p);
}

} // namespace

QImage toolbarImageStrip() {
    // The order is a contract: the image numbers in the window's button table index it. A missing
    // entry would leave an empty function, which throws when called.
    const std::function<void(QPainter&)> pictures[kToolbarStripImages] = {
        drawPlay,
        drawStop,
        drawParameters,
        drawVideo,
        drawStatistics,
        drawZoomIn,
        drawZoomOut,
        drawFit,
        drawActualPixels,
        [](QPainter& p) { drawTurn(p, false); },
        [](QPainter& p) { drawTurn(p, true); },
        drawSnapshot,
        drawMultiSnapshot,
    };
    // This format has no alpha channel, which is why a colour has to stand for transparent.
    QImage strip(kToolbarImageSize * kToolbarStripImages, kToolbarImageSize, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QPainter p(&strip);
    for (int i = 0; i < kToolbarStripImages; ++i) {
        // Translations add up, so the transform starts afresh for each cell; picture 3 then begins
        // at x = 66.
        p.resetTransform();
        p.translate(i * kToolbarImageSize, 0);
        p.setClipRect(0, 0, kToolbarImageSize, kToolbarImageSize);
        pictures[i](p);
    }
    return strip;
}

QList<QIcon> toolbarImages() {
    return cutImageStrip(toolbarImageStrip(), kToolbarImageSize, kToolbarImagesUsed);
}

} // namespace varda
