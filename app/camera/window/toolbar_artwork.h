// The camera window's toolbar pictures (bitmap 159), drawn at run time.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace varda {

inline constexpr int kToolbarImageSize = 22;
// The strip holds 13 pictures; the toolbar uses the first 11.
inline constexpr int kToolbarStripImages = 13;
inline constexpr int kToolbarImagesUsed = 11;

// Bitmap 159: 13 pictures of 22 x 22 side by side, black the transparent colour. In order: play, stop,
// device parameters, video, statistics, zoom in, zoom out, fit to window, actual pixels, rotate left,
// rotate right, and two spare ones (snapshot, multi snapshot).
QImage toolbarImageStrip();
// The first 11 pictures, black made transparent.
QList<QIcon> toolbarImages();

} // namespace varda
