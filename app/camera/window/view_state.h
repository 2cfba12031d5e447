// ViewState: what part of a frame a camera window shows: displayed size, rotation and scroll offsets.
#pragma once

#include <QPoint>
#include <QSize>
#include <QTransform>
#include <optional>

namespace varda {

// The view of one camera window, kept on its GUI thread. Sizes are in screen pixels; the image size is
// the stream's frame size before rotation. The frame's top-left pixel is drawn at
// (-offset x, kImageTop - offset y) of the client area, stretched to the displayed size.
class ViewState {
public:
    static constexpr int kImageTop = 35;
    // A click reads the pixel under it two rows lower than the image's top.
    static constexpr int kReadoutTop = kImageTop - 2;

    // The displayed size becomes the image size (100 %), angle and offsets 0.
    void initialise(int imageWidth, int imageHeight);
    // A new frame size leaves the displayed size as it is.
    void setImageSize(int imageWidth, int imageHeight);

    // Each axis times or divided by 1.1, truncated toward zero; no limits.
    void zoomIn();
    void zoomOut();
    // The largest displayed size with the shape of the picture as shown (turned or not) that fits the
    // client area less 10 pixels left and right and 40 top and bottom; resets the offsets.
    void fitTo(QSize client);
    // One screen pixel per image pixel; resets the offsets.
    void actualPixels();
    // A quarter turn counter-clockwise or clockwise: the angle's remainder keeps the sign of the turn
    // (left from 0 gives -90, -180, -270, 0), and the displayed width and height exchange.
    void rotateLeft();
    void rotateRight();

    static bool isQuarterTurn(int angle);
    bool quarterTurn() const { return isQuarterTurn(angle_); }

    // Displayed width x 100 / image width (integer division; 0 without an image).
    int zoomPercent() const;
    // The image pixel under a client point, 1-based where the rule clamps it; none outside the image.
    std::optional<QPoint> readout(QPoint client) const;
    // Where a rotated frame of frameWidth x frameHeight pixels, rows stored bottom-up, lands in the client
    // area: stretched to the displayed size, its first stored row at the bottom, scrolled by the offsets.
    // A painter with this transform draws the frame's image at (0, 0).
    QTransform frameTransform(int frameWidth, int frameHeight) const;
    // A page of a scroll bar: a tenth of the displayed size along its axis.
    int pageStepX() const { return displayedWidth_ / 10; }
    int pageStepY() const { return displayedHeight_ / 10; }

    void setOffsetX(int offset) { offsetX_ = offset; }
    void setOffsetY(int offset) { offsetY_ = offset; }

    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }
    int displayedWidth() const { return displayedWidth_; }
    int displayedHeight() const { return displayedHeight_; }
    int angle() const { return angle_; }
    int offsetX() const { return offsetX_; }
    int offsetY() const { return offsetY_; }

private:
    void resetOffsets();

    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int displayedWidth_ = 0;
    int displayedHeight_ = 0;
    int angle_ = 0;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

} // namespace varda
