// StatusLine: the camera window's status bar of ten parts with fixed right edges.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

namespace varda {

// Parts end at 70, 160, 240, 330, 400, 470, 600, 650, 700 and 900 pixels from the left; the last part's
// text is cut at its edge like the others. GUI thread only.
class StatusLine final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kParts = 10;
    static constexpr std::array<int, kParts> kRightEdges{70, 160, 240, 330, 400, 470, 600, 650, 700, 900};
    static constexpr int kHeight = 15;

    explicit StatusLine(QWidget* parent);

    void setPartText(int part, const QString& text);
    QString partText(int part) const { return texts_.at(static_cast<std::size_t>(part)); }
    // The rectangle of a part in this widget's coordinates.
    QRect partRect(int part) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, kParts> texts_;
};

// The parts of a camera window's status line.
inline constexpr int kPartState = 0;
inline constexpr int kPartFrames = 1;
inline constexpr int kPartSize = 2;
inline constexpr int kPartFormat = 3;
inline constexpr int kPartRate = 4;
inline constexpr int kPartZoom = 7;
inline constexpr int kPartAngle = 8;
inline constexpr int kPartReadout = 9;

} // namespace varda
