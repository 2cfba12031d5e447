// Where a frame pixel is on a camera window's client area, and back, for any zoom, scroll and rotation.
#pragma once

#include <QPointF>
#include <optional>

namespace varda {

// The drawn picture: the frame (width x height before rotation) turned clockwise by angle (a multiple
// of 90, either sign) and stretched to the displayed size, its top-left corner at (-offsetX,
// top - offsetY) of the client area.
struct PictureGeometry {
    int frameWidth = 0;
    int frameHeight = 0;
    int displayedWidth = 0;
    int displayedHeight = 0;
    int angle = 0;
    int offsetX = 0;
    int offsetY = 0;
    int top = 0;
};

// The frame pixel under a client point (0-based); none off the picture or without one.
std::optional<QPointF> framePixelAt(const PictureGeometry& g, QPointF client);
// The client point at the centre of a frame pixel.
QPointF clientPointOf(const PictureGeometry& g, QPointF framePixel);

} // namespace varda
