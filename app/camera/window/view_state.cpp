// ViewState: what part of a frame a camera window shows: displayed size, rotation and scroll offsets.
#include "camera/window/view_state.h"

#include <utility>

namespace varda {

namespace {

// Keeps the zoom, rotation and scroll arithmetic of one view and draws nothing itself. Zooming,
// fitting and turning change the displayed size, angle and offsets, while the image size stays
// unrotated as their reference. From this shared state, readout maps a client point back to an
// image pixel, and frameTransform maps a frame onto the client area.
constexpr double kZoomStep = 1.1;
constexpr int kQuarterTurn = 90;
constexpr int kFullTurn = 360;
// The fit leaves this much of the client area free.
constexpr int kFitMarginX = 20;
constexpr int kFitMarginY = 80;

// Truncation toward zero, as the view's arithmetic has it.
int truncated(double value) {
    return static_cast<int>(value);
}

} // namespace

void ViewState::initialise(int imageWidth, int imageHeight) {
    imageWidth_ = imageWidth;
    imageHeight_ = imageHeight;
    displayedWidth_ = imageWidth;
    displayedHeight_ = imageHeight;
    angle_ = 0;
    resetOffsets();
}

void ViewState::setImageSize(int imageWidth, int imageHeight) {
    imageWidth_ = imageWidth;
    imageHeight_ = imageHeight;
}

void ViewState::zoomIn() {
    // Only the truncated size is kept, so the two zoom steps do not cancel out: 105 grows to 115,
    // and zoomOut takes that to 104.
    displayedWidth_ = truncated(displayedWidth_ * kZoomStep);
    displayedHeight_ = truncated(displayedHeight_ * kZoomStep);
}

void ViewState::zoomOut() {
    displayedWidth_ = truncated(displayedWidth_ / kZoomStep);
    displayedHeight_ = truncated(displayedHeight_ / kZoomStep);
}

void ViewState::fitTo(QSize client) {
    const int width = client.width() - kFitMarginX;
    const int height = client.height() - kFitMarginY;
    if (imageWidth_ > 0 && imageHeight_ > 0) {
        // The shape of the picture as shown: a quarter turn shows the image's height across.
        const double aspect = quarterTurn() ? static_cast<double>(imageHeight_) / imageWidth_
                                            : static_cast<double>(imageWidth_) / imageHeight_;
        displayedWidth_ = width;
        displayedHeight_ = truncated(width / aspect);
        // A 1920 x 1200 image (aspect 1.6) in a 1020 x 580 client area has 1000 x 500 to fill: the
        // full width needs 625 rows, so the height decides and the result is 800 x 500.
        if (displayedHeight_ > height) {
            displayedHeight_ = height;
            displayedWidth_ = truncated(aspect * height);
        }
    }
    resetOffsets();
}

void ViewState::actualPixels() {
    displayedWidth_ = quarterTurn() ? imageHeight_ : imageWidth_;
    displayedHeight_ = quarterTurn() ? imageWidth_ : imageHeight_;
    resetOffsets();
}

void ViewState::rotateLeft() {
    angle_ = (angle_ - kQuarterTurn) % kFullTurn;
    std::swap(displayedWidth_, displayedHeight_);
}

void ViewState::rotateRight() {
    angle_ = (angle_ + kQuarterTurn) % kFullTurn;
    std::swap(displayedWidth_, displayedHeight_);
}

bool ViewState::isQuarterTurn(int angle) {
    // The stored angle is signed, so 270 and -90 are the same position and both must match.
    return angle == 90 || angle == 270 || angle == -90 || angle == -270;
}

int ViewState::zoomPercent() const {
    return imageWidth_ > 0 ? displayedWidth_ * 100 / imageWidth_ : 0;
}

std::optional<QPoint> ViewState::readout(QPoint client) const {
    if (displayedWidth_ <= 0 || displayedHeight_ <= 0)
        return std::nullopt; // nothing is drawn, so nothing is under the point
    const int x = client.x() + offsetX_;
    const int y = client.y() - kReadoutTop + offsetY_;
    const int across = quarterTurn() ? imageHeight_ : imageWidth_;
    const int down = quarterTurn() ? imageWidth_ : imageHeight_;
    int pixelX = truncated(static_cast<double>(across) / displayedWidth_ * x);
    int pixelY = truncated(static_cast<double>(down) / displayedHeight_ * y);
    // Only the far edges refuse a point; one left of or above the image reaches the clamp below
    // and reads as 1. With 1000 pixels shown 500 wide, x 100 gives 200 and x 600 gives none.
    if (pixelX > across || pixelY > down)
        return std::nullopt;
    if (pixelX <= 0)
        pixelX = 1;
    if (pixelY <= 0)
        pixelY = 1;
    return QPoint(pixelX, pixelY);
}

QTransform ViewState::frameTransform(int frameWidth, int frameHeight) const {
    if (frameWidth <= 0 || frameHeight <= 0)
        return {};
    QTransform transform;
    // Translating before scaling keeps the offsets in screen pixels. With 240 rows shown 480 high
    // and no scroll, row 0 lands at 35 + 480 = 515, and the negative scale brings row 240 up to
    // 35.
    transform.translate(-offsetX_, kImageTop - offsetY_ + displayedHeight_);
    transform.scale(static_cast<double>(displayedWidth_) / frameWidth,
                    -static_cast<double>(displayedHeight_) / frameHeight);
    return transform;
}

void ViewState::resetOffsets() {
    offsetX_ = 0;
    offsetY_ = 0;
}

} // namespace varda
