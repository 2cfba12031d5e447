// The program's pictures, drawn at run time: icon 128, the tree's image strip 146 and the banner.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace varda {

// Indexes into the tree's image list.
enum class TreeImage : int {
    Computer = 0,
    InterfaceGroup = 1,
    Interface = 2,
    DeviceAvailable = 3,
    DeviceControlledElsewhere = 4,
    DeviceNotAccessible = 5,
};

inline constexpr int kTreeImageSize = 16;
inline constexpr int kTreeImageCount = 6;

// Bitmap 146: six 16 x 16 pictures side by side; black is the transparent colour.
QImage treeImageStrip();
// The six tree images cut from the strip, black made transparent, in TreeImage order. A selected item
// shows the same image as an unselected one.
QList<QIcon> treeImages();
// The first count square pictures of size pixels cut from an image strip, black made transparent, each
// shown unchanged when selected or pressed.
QList<QIcon> cutImageStrip(const QImage& strip, int size, int count);
// Icon 128, big and small.
QIcon applicationIcon();
// The "DALO_FRONT" banner of the main page, 776 x 80.
QImage bannerImage();

} // namespace varda
