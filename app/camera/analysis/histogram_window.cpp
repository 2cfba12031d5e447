// The histogram window: counts per channel, their figures, the region and the line profile.
#include "camera/analysis/histogram_window.h"

#include "ui/screen_placement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace varda {
namespace {

// Shows analysed frames as a histogram plot, lines of figures and a line profile. showResult()
// splits the bins into channels_, works out the statistics and texts from them, fills the profile
// and repaints the plot. The histogram view keeps only a pointer to the window's channels_,
// whereas the profile view copies its points. The window's lifetime switches the computation on
// and off, and its controls write straight to the analysis, which holds the region, the line and
// the marks setting.
QColor channelColour(HistogramChannel channel) {
    switch (channel) {
    case HistogramChannel::Red:
        return {220, 40, 40};
    case HistogramChannel::Green:
        return {30, 170, 30};
    case HistogramChannel::Blue:
        return {40, 80, 230};
    case HistogramChannel::Grey:
        break;
    }
    return {90, 90, 90};
}

// A view that paints its own picture on white.
void setUpPlotArea(QWidget& view, const QString& name, int minimumHeight) {
    view.setObjectName(name);
    view.setMinimumSize(256, minimumHeight);
    // The white palette colour shows only with auto-fill on, and the paint events rely on it when
    // they return early with nothing to draw.
    view.setAutoFillBackground(true);
    QPalette p = view.palette();
    p.setColor(QPalette::Window, Qt::white);
    view.setPalette(p);
}

double scaled(double count, bool logarithmic) {
    // Taking the logarithm of 1 + count maps an empty value to 0 rather than minus infinity, and a
    // count of 1 to about 0.69.
    return logarithmic ? std::log1p(count) : count;
}

} // namespace

QString channelName(HistogramChannel channel) {
    switch (channel) {
    case HistogramChannel::Red:
        return QStringLiteral("Red");
    case HistogramChannel::Green:
        return QStringLiteral("Green");
    case HistogramChannel::Blue:
        return QStringLiteral("Blue");
    case HistogramChannel::Grey:
        break;
    }
    return QStringLiteral("Grey");
}

QString statisticsLine(HistogramChannel channel, const HistogramStatistics& s) {
    // A % followed by a space is no place marker for arg(), so it stays as the percent sign. Three
    // significant digits keep small shares visible: 0.00012 reads as 0.012 %.
    return QStringLiteral("%1: min %2  max %3  mean %4  std. dev. %5  saturated %6 %  black %7 %")
        .arg(channelName(channel))
        .arg(s.minimum)
        .arg(s.maximum)
        .arg(s.mean, 0, 'f', 1)
        .arg(s.deviation, 0, 'f', 1)
        .arg(100.0 * s.saturatedShare, 0, 'g', 3)
        .arg(100.0 * s.blackShare, 0, 'g', 3);
}

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setUpPlotArea(*this, QStringLiteral("histogram"), 120);
}

// Stores the pointer alone, so the vector must outlive its use here, and a change to its contents
// needs another call to be painted.
void HistogramView::setChannels(const std::vector<ChannelCounts>* channels, bool logarithmic) {
    channels_ = channels;
    logarithmic_ = logarithmic;
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    if (channels_ == nullptr || channels_->empty() || width() < 2 || height() < 2)
        return;
    const int columns = width();
    // Column c covers values [c * n / columns, (c + 1) * n / columns); the largest count stands for them.
    // The scale's top is the largest count between black and saturated: a frame half saturated would
    // otherwise flatten everything else to nothing (the two end values are drawn cut off; their shares
    // are in the figures).
    double top = 0;
    // Writing v + 1 < size() also copes with empty counts, where size() - 1 would wrap round to a
    // huge number.
    for (const ChannelCounts& ch : *channels_)
        for (std::size_t v = 1; v + 1 < ch.counts.size(); ++v)
            top = std::max(top, scaled(ch.counts[v], logarithmic_));
    // When nothing lies between the two end values, as in a frame of black and saturated pixels
    // only, they set the scale themselves.
    if (top <= 0)
        for (const ChannelCounts& ch : *channels_)
            for (const std::uint32_t n : ch.counts)
                top = std::max(top, scaled(n, logarithmic_));
    if (top <= 0)
        return;
    // Drawn pixel by pixel into an image painted at once: a rectangle or path per column makes the
    // raster engine hand every one of them to its worker threads, tens of milliseconds per paint.
    if (picture_.size() != size())
        picture_ = QImage(size(), QImage::Format_RGB32);
    // The image is kept from one paint to the next, so the old plot has to be wiped first.
    picture_.fill(Qt::white);
    const int h = height();
    for (const ChannelCounts& ch : *channels_) {
        const std::size_t values = ch.counts.size();
        const QColor colour = channelColour(ch.channel);
        // Several channels overlap, so each is painted more faintly to let the others show
        // through. A single grey one of 90 on white gives (255 * 95 + 90 * 160) / 255 = 151.
        const unsigned alpha = channels_->size() > 1 ? 90 : 160;
        const auto blend = [alpha](unsigned under, unsigned over) {
            return (under * (255 - alpha) + over * alpha) / 255;
        };
        for (int c = 0; c < columns; ++c) {
            const std::size_t from = static_cast<std::size_t>(c) * values / static_cast<std::size_t>(columns);
            std::size_t to = static_cast<std::size_t>(c + 1) * values / static_cast<std::size_t>(columns);
            // A view wider than the number of values gets empty ranges: 256 values on 600 columns
            // give column 0 the range 0 to 0. Widening it to one value repeats that value instead
            // of leaving a gap.
            to = std::max(to, from + 1);
            std::uint32_t most = 0;
            for (std::size_t v = from; v < to && v < values; ++v)
                most = std::max(most, ch.counts[v]);
            // Row 0 is the top: with h = 101 a count at half the scale ends at row 100 - 50 = 50.
            // The minimum cuts off the end values, which may exceed top.
            const int y =
                h - 1 -
                static_cast<int>(std::lround((h - 1) * std::min(1.0, scaled(most, logarithmic_) / top)));
            // A zero count has y = h - 1 and would otherwise colour a pixel on the bottom row.
            if (most == 0)
                continue;
            // The topmost pixel gets the full colour as an outline; those below are mixed with
            // what earlier channels left there.
            for (int row = std::max(y, 0); row < h; ++row) {
                auto* pixel = reinterpret_cast<QRgb*>(picture_.scanLine(row)) + c;
                *pixel = row == y ? colour.rgb()
                                  : qRgb(static_cast<int>(blend(qRed(*pixel), colour.red())),
                                         static_cast<int>(blend(qGreen(*pixel), colour.green())),
                                         static_cast<int>(blend(qBlue(*pixel), colour.blue())));
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

ProfileView::ProfileView(QWidget* parent) : QWidget(parent) {
    setUpPlotArea(*this, QStringLiteral("profile"), 80);
}

// Copies the points, because the result's buffers are reused once the next one is taken. Null, or
// a code without a histogram, empties the view.
void ProfileView::setProfile(const AnalysisResult* result) {
    points_.clear();
    channels_ = 0;
    if (result != nullptr && result->bits != 0) {
        // The result's vector keeps its full length, and entries past profilePoints may stem from
        // an older frame.
        points_.assign(result->profile.begin(),
                       result->profile.begin() + static_cast<std::ptrdiff_t>(result->profilePoints));
        channels_ = result->profileChannels;
        // The largest value of the code, 4095 for 12 bits, which is drawn at the top row.
        top_ = (1u << result->bits) - 1;
    }
    update();
}

void ProfileView::paintEvent(QPaintEvent*) {
    // The column step below divides by w - 1, so a single column would divide by zero.
    if (points_.size() < 2 || channels_ == 0 || width() < 2 || height() < 2)
        return;
    // Pixel by pixel as the histogram is: one column per widget pixel, joined by vertical runs.
    if (picture_.size() != size())
        picture_ = QImage(size(), QImage::Format_RGB32);
    picture_.fill(Qt::white);
    static constexpr HistogramChannel kColours[3] = {HistogramChannel::Red, HistogramChannel::Green,
                                                     HistogramChannel::Blue};
    const int w = width(), h = height();
    for (int c = 0; c < channels_; ++c) {
        const QRgb colour = channelColour(channels_ == 1 ? HistogramChannel::Grey : kColours[c]).rgb();
        int previous = -1;
        for (int x = 0; x < w; ++x) {
            // Stretches the points over the whole width, so the first and last columns show the
            // first and last points: with 101 points on 201 columns, column 100 shows point 100 *
            // 100 / 200 = 50.
            const std::size_t i =
                static_cast<std::size_t>(x) * (points_.size() - 1) / static_cast<std::size_t>(w - 1);
            const int y = static_cast<int>(
                std::lround((h - 1) * (1.0 - static_cast<double>(points_[i].values[c]) / top_)));
            // A column is filled from the row of the column before to its own, so a jump from row
            // 80 to row 20 becomes a vertical stroke and not two loose dots. The first column has
            // no predecessor, which -1 marks.
            const int from = previous < 0 ? y : std::min(previous, y);
            const int to = previous < 0 ? y : std::max(previous, y);
            // Clamped so that a sample above top_, whose row would be negative, cannot reach
            // outside the image.
            for (int row = std::clamp(from, 0, h - 1); row <= std::clamp(to, 0, h - 1); ++row)
                reinterpret_cast<QRgb*>(picture_.scanLine(row))[x] = colour;
            previous = y;
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

CHistogramWindow::CHistogramWindow(FrameAnalysis& analysis, QWidget* parent)
    : QDialog(parent), analysis_(analysis), view_(new HistogramView(this)), profile_(new ProfileView(this)),
      figures_(new QLabel(this)), where_(new QLabel(this)), lineText_(new QLabel(this)),
      logarithmic_(new QCheckBox(QStringLiteral("&Logarithmic"), this)),
      markBlack_(new QCheckBox(QStringLiteral("Mark &black pixels too"), this)),
      wholeFrame_(new QPushButton(QStringLiteral("&Whole frame"), this)) {
    setObjectName(QStringLiteral("histogramWindow"));
    setWindowTitle(QStringLiteral("Histogram"));
    setModal(false);
    figures_->setObjectName(QStringLiteral("figures"));
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where_->setObjectName(QStringLiteral("region"));
    lineText_->setObjectName(QStringLiteral("line"));
    logarithmic_->setObjectName(QStringLiteral("logarithmic"));
    markBlack_->setObjectName(QStringLiteral("markBlack"));
    // The choice lives in the analysis and outlasts this window. It is restored before toggled is
    // connected, so doing so does not write it back.
    markBlack_->setChecked(analysis_.marksBottom());
    wholeFrame_->setObjectName(QStringLiteral("wholeFrame"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(logarithmic_);
    controls->addWidget(markBlack_);
    controls->addStretch(1);
    controls->addWidget(where_);
    controls->addWidget(wholeFrame_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 3);
    layout->addLayout(controls);
    layout->addWidget(figures_);
    layout->addWidget(lineText_);
    layout->addWidget(profile_, 2);

    connect(logarithmic_, &QCheckBox::toggled, this, [this] { refreshViews(); });
    connect(markBlack_, &QCheckBox::toggled, this,
            [this](bool on) { analysis_.setMarks(analysis_.marksOn(), on); });
    connect(wholeFrame_, &QPushButton::clicked, this, [this] {
        // The labels are left alone here: they change with the next result, which carries the
        // settings it was computed with.
        analysis_.setRegion(std::nullopt);
        analysis_.setLine(std::nullopt);
    });
    where_->setText(QStringLiteral("Whole frame"));
    lineText_->setText(QStringLiteral("Shift+drag on the picture: region; Ctrl+drag: line profile"));
    analysis_.setHistogramOn(true);
    placeOverParent(*this, QSize(560, 480));
}

CHistogramWindow::~CHistogramWindow() {
    // Also covers a window deleted without being closed, and means that the analysis must outlive
    // the window.
    analysis_.setHistogramOn(false);
}

bool CHistogramWindow::logarithmic() const {
    return logarithmic_->isChecked();
}

// QDialog brings both Escape and the title bar's close button here, so cancelled() goes out for
// either, once the dialog is hidden.
void CHistogramWindow::reject() {
    QDialog::reject();
    Q_EMIT cancelled();
}

// Must run on the GUI thread and keeps no reference to the result, which stays valid only until
// the next takeResult(). The texts use the region and the line stored in the result, so they
// describe the frame shown even while a drag has already moved on.
void CHistogramWindow::showResult(const AnalysisResult& result) {
    bits_ = result.bits;
    statistics_.clear();
    if (result.bits == 0) {
        // The histogram view points at this vector, so emptying it leaves just the white
        // background at the next paint.
        channels_.clear();
        figures_->setText(QStringLiteral("This pixel format has no histogram"));
    } else {
        channelsOf(result.pixelFormat, result.bins, result.bits, channels_);
        QStringList lines;
        for (const ChannelCounts& ch : channels_) {
            // Entries stay in step with channels_: one per channel, in the same order.
            statistics_.push_back(summarise(ch.counts));
            lines << statisticsLine(ch.channel, statistics_.back());
        }
        figures_->setText(lines.join(QLatin1Char('\n')));
    }
    if (result.region)
        where_->setText(QStringLiteral("Region %1, %2  %3 x %4")
                            .arg(result.region->x)
                            .arg(result.region->y)
                            .arg(result.region->width)
                            .arg(result.region->height));
    else
        where_->setText(QStringLiteral("Whole frame"));
    if (result.line)
        lineText_->setText(QStringLiteral("Profile from %1, %2 to %3, %4: %5 points")
                               .arg(result.line->x0)
                               .arg(result.line->y0)
                               .arg(result.line->x1)
                               .arg(result.line->y1)
                               .arg(result.profilePoints));
    else
        lineText_->setText(QStringLiteral("Shift+drag on the picture: region; Ctrl+drag: line profile"));
    // Without a line the view gets null, so that no earlier curve stays on show.
    profile_->setProfile(result.line ? &result : nullptr);
    refreshViews();
}

// Needs no new frame: switching the scale repaints the counts of the last result, which channels_
// still holds.
void CHistogramWindow::refreshViews() {
    view_->setChannels(&channels_, logarithmic());
}

} // namespace varda
