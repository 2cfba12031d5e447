// StatusLine: the camera window's status bar of ten parts, at fixed right edges where it has the room.
#include "camera/window/status_line.h"

#include <QPainter>
#include <algorithm>
#include <numeric>

namespace varda {

namespace {

// The frame of a part and the margin of its text.
constexpr int kTextPadding = 6;
// The widest texts the parts are written with, so that a new count, rate or zoom does not move the
// parts about (the pixel format's name is as long as it is). The angle and the pixel readout are kept
// readable above all.
constexpr std::array<const char*, StatusLine::kParts> kWidestTexts{
    "   PLAYING", " 99999 frames", " 9999 X 9999", nullptr,       " 999.99 FPS",
    nullptr,      nullptr,         " 999 %",       " -270\u00B0", "MousePoint  X = 9999  Y = 9999"};

int total(const StatusLine::Widths& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// Every part's width capped at `cap`, none below its floor (nor above its preferred width).
StatusLine::Widths capped(const StatusLine::Widths& preferred, const StatusLine::Widths& floor, int cap) {
    StatusLine::Widths widths{};
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = std::min(preferred[i], std::max(floor[i], cap));
    return widths;
}

// The widths under the largest cap that fits `width`, or under cap 0 when none does.
StatusLine::Widths largestFittingCap(const StatusLine::Widths& preferred, const StatusLine::Widths& floor,
                                     int width) {
    int low = 0;
    int high = *std::max_element(preferred.begin(), preferred.end());
    while (low < high) {
        const int cap = (low + high + 1) / 2;
        if (total(capped(preferred, floor, cap)) <= width)
            low = cap;
        else
            high = cap - 1;
    }
    return capped(preferred, floor, low);
}

} // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusLine"));
    setAutoFillBackground(true);
    QFont small = font();
    small.setPixelSize(kHeight - 4);
    setFont(small);
}

StatusLine::Widths StatusLine::fitWidths(const Widths& preferred, const Widths& needed,
                                         const std::array<bool, kParts>& keepReadable, int width) {
    if (total(preferred) <= width)
        return preferred;
    Widths needs{};
    for (std::size_t i = 0; i < needs.size(); ++i)
        needs[i] = std::min(needed[i], preferred[i]);
    if (total(needs) <= width)
        return largestFittingCap(preferred, needs, width);
    // Not even the needs fit: the parts not kept readable give up their texts, widest first.
    Widths kept{};
    for (std::size_t i = 0; i < kept.size(); ++i)
        kept[i] = keepReadable[i] ? needs[i] : 0;
    if (total(kept) <= width)
        return largestFittingCap(needs, kept, width);
    return largestFittingCap(kept, Widths{}, width);
}

int StatusLine::neededWidth(int part) const {
    const auto index = static_cast<std::size_t>(part);
    const QString& text = texts_.at(index);
    int needed = text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + kTextPadding;
    if (kWidestTexts.at(index) != nullptr)
        needed = std::max(needed, fontMetrics().horizontalAdvance(QString::fromUtf8(kWidestTexts.at(index))) +
                                      kTextPadding);
    return needed;
}

void StatusLine::layOutParts() {
    Widths preferred{};
    Widths needed{};
    std::array<bool, kParts> keep{};
    for (int part = 0; part < kParts; ++part) {
        const auto index = static_cast<std::size_t>(part);
        needed[index] = neededWidth(part);
        // The fixed edges, unless a text needs more ("   PLAYING  MONITOR"): then the part grows and the
        // parts after it move, rather than the text being cut.
        preferred[index] =
            std::max(kRightEdges[index] - (part == 0 ? 0 : kRightEdges[index - 1]), needed[index]);
        keep[index] = part == kPartAngle || part == kPartReadout;
    }
    const Widths widths = fitWidths(preferred, needed, keep, width());
    std::array<int, kParts> edges{};
    std::partial_sum(widths.begin(), widths.end(), edges.begin());
    if (edges != rightEdges_) {
        rightEdges_ = edges;
        update();
    }
}

void StatusLine::setPartText(int part, const QString& text) {
    QString& held = texts_.at(static_cast<std::size_t>(part));
    if (held == text)
        return;
    held = text;
    layOutParts(); // a longer text may take room from a wider part
    update(partRect(part));
}

QRect StatusLine::partRect(int part) const {
    const int left = part == 0 ? 0 : rightEdges_.at(static_cast<std::size_t>(part - 1));
    const int right = rightEdges_.at(static_cast<std::size_t>(part));
    return QRect(left, 0, right - left, height());
}

QSize StatusLine::sizeHint() const {
    return QSize(kRightEdges.back(), kHeight);
}

void StatusLine::resizeEvent(QResizeEvent*) {
    layOutParts();
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int part = 0; part < kParts; ++part) {
        const QRect box = partRect(part).adjusted(0, 0, -2, -1);
        if (box.width() <= 0)
            continue;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(box);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         texts_.at(static_cast<std::size_t>(part)));
    }
}

} // namespace varda
