// The program's pictures, drawn at run time: icon 128, the tree's image strip 146 and the banner.
#include "ui/artwork.h"

#include <QBitmap>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varda {

namespace {

// Near-black for outlines: pure black is the strip's transparent colour.
const QColor kInk(40, 40, 48);

void drawComputer(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(1, 1, 13, 10);
    p.setBrush(QColor(60, 120, 200));
    p.drawRect(3, 3, 9, 6);
    p.setBrush(QColor(170, 170, 175));
    p.drawRect(5, 12, 5, 1);
    p.drawRect(2, 14, 11, 1);
}

void drawGroup(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 3, 6, 2);
    p.drawRect(1, 4, 14, 10);
}

void drawInterface(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(60, 150, 90));
    p.drawRect(1, 3, 14, 8);
    p.setBrush(QColor(220, 190, 60));
    for (int x = 3; x < 14; x += 3)
        p.drawRect(x, 11, 1, 3);
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(9, 5, 4, 4);
}

void drawCamera(QPainter& p) {
    p.setPen(kInk);
    p.setBrush(QColor(90, 95, 110));
    p.drawRect(1, 4, 10, 8);
    p.setBrush(QColor(150, 160, 180));
    p.drawRect(11, 6, 3, 4);
    p.setBrush(QColor(120, 190, 240));
    p.drawEllipse(QPoint(6, 8), 2, 2);
}

void drawBadge(QPainter& p, const QColor& colour) {
    p.setPen(kInk);
    p.setBrush(colour);
    p.drawEllipse(QPoint(12, 12), 3, 3);
}

void drawCross(QPainter& p) {
    p.setPen(QPen(QColor(210, 30, 30), 2));
    p.drawLine(9, 9, 15, 15);
    p.drawLine(15, 9, 9, 15);
}

} // namespace

QImage treeImageStrip() {
    QImage strip(kTreeImageSize * kTreeImageCount, kTreeImageSize, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QPainter p(&strip);
    const auto at = [&p](TreeImage image) {
        p.resetTransform();
        p.translate(static_cast<int>(image) * kTreeImageSize, 0);
    };
    at(TreeImage::Computer);
    drawComputer(p);
    at(TreeImage::InterfaceGroup);
    drawGroup(p);
    at(TreeImage::Interface);
    drawInterface(p);
    at(TreeImage::DeviceAvailable);
    drawCamera(p);
    drawBadge(p, QColor(60, 190, 60));
    at(TreeImage::DeviceControlledElsewhere);
    drawCamera(p);
    drawBadge(p, QColor(240, 170, 30));
    at(TreeImage::DeviceNotAccessible);
    drawCamera(p);
    drawCross(p);
    return strip;
}

QList<QIcon> cutImageStrip(const QImage& stripImage, int size, int count) {
    QPixmap strip = QPixmap::fromImage(stripImage);
    strip.setMask(strip.createMaskFromColor(Qt::black));
    QList<QIcon> images;
    for (int i = 0; i < count; ++i) {
        const QPixmap image = strip.copy(i * size, 0, size, size);
        QIcon icon(image);
        // A selected item shows its own image; without this the style tints it with the highlight.
        icon.addPixmap(image, QIcon::Selected);
        images.append(icon);
    }
    return images;
}

QList<QIcon> treeImages() {
    return cutImageStrip(treeImageStrip(), kTreeImageSize, kTreeImageCount);
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        drawCamera(p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage bannerImage() {
    QImage banner(776, 80, QImage::Format_RGB32);
    QPainter p(&banner);
    QLinearGradient sky(0, 0, 776, 80);
    sky.setColorAt(0, QColor(20, 50, 100));
    sky.setColorAt(1, QColor(70, 130, 190));
    p.fillRect(banner.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    for (int r = 20; r < 200; r += 24)
        p.drawEllipse(QPoint(700, 40), r, r);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Arial"), 26, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(24, 8, 600, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Varda-Software"));
    QFont subtitle(QStringLiteral("Arial"), 11);
    p.setFont(subtitle);
    p.drawText(QRect(26, 50, 600, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("GigE Vision camera control"));
    return banner;
}

} // namespace varda
