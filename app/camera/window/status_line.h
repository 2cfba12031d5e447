// StatusLine: the camera window's status bar of ten parts, at fixed right edges where it has the room.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

namespace varda {

// Parts end at 70, 160, 240, 330, 400, 470, 600, 650, 700 and 900 pixels from the left when the line
// is at least 900 pixels wide; the last part's text is cut at its edge like the others. A narrower line
// shrinks its widest parts first, down to what their texts need, and keeps the angle and the pixel
// readout whole as long as anything else can give room. Paints an opaque background: the picture
// never shows through. GUI thread only.
class StatusLine final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kParts = 10;
    static constexpr std::array<int, kParts> kRightEdges{70, 160, 240, 330, 400, 470, 600, 650, 700, 900};
    static constexpr int kHeight = 15;
    using Widths = std::array<int, kParts>;

    explicit StatusLine(QWidget* parent);

    void setPartText(int part, const QString& text);
    QString partText(int part) const { return texts_.at(static_cast<std::size_t>(part)); }
    // The rectangle of a part in this widget's coordinates.
    QRect partRect(int part) const;

    QSize sizeHint() const override;

    // The widths of the parts in a line this wide: the preferred widths when they fit; else the widest
    // parts shrink first, none below what it needs; if that is still too wide, the parts that are not
    // kept readable shrink below their needs, widest first, and the kept ones last of all.
    static Widths fitWidths(const Widths& preferred, const Widths& needed,
                            const std::array<bool, kParts>& keepReadable, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a part needs to show its text, and the widest text it is written with.
    int neededWidth(int part) const;
    void layOutParts();

    std::array<QString, kParts> texts_;
    std::array<int, kParts> rightEdges_ = kRightEdges;
};

// The parts of a camera window's status line.
inline constexpr int kPartState = 0;
inline constexpr int kPartFrames = 1;
inline constexpr int kPartSize = 2;
inline constexpr int kPartFormat = 3;
inline constexpr int kPartRate = 4;
inline constexpr int kPartRecording = 5;       // " REC 00:12" while a recording runs
inline constexpr int kPartRecordingCounts = 6; // its frames written, dropped and MB/s
inline constexpr int kPartZoom = 7;
inline constexpr int kPartAngle = 8;
inline constexpr int kPartReadout = 9;

} // namespace varda
