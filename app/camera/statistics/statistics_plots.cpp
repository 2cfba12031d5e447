// Three charts (Qt Charts): frame rate, bandwidth, and lost with resent packets per second.
#include "camera/statistics/statistics_plots.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace varda {
namespace {

// Which chart each plot is drawn in.
constexpr std::array<int, StatisticsPlots::kPlots> kChartOf{0, 1, 2, 2};

} // namespace

// The charts and their axes are built first because each series then looks up its chart through
// kChartOf and attaches to axes that must already belong to that chart. Lost and Resent both map
// to chart 2, so only that chart needs a legend to tell its lines apart.
StatisticsPlots::StatisticsPlots(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("plots"));
    static constexpr const char* kTitles[3] = {"Frame rate (1/s)", "Bandwidth (Mbit/s)",
                                               "Packets per second"};
    static constexpr const char* kNames[kPlots] = {"Frame rate", "Bandwidth", "Lost", "Resent"};
    static const QColor kColours[kPlots] = {QColor(20, 90, 200), QColor(20, 140, 60), QColor(210, 30, 30),
                                            QColor(230, 140, 0)};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int c = 0; c < 3; ++c) {
        auto* chart = new QChart; // owned by its view
        chart->setTitle(QString::fromLatin1(kTitles[c]));
        chart->setMargins(QMargins(2, 2, 2, 2));
        chart->legend()->setVisible(c == 2);
        auto* time = new QValueAxis(chart);
        time->setRange(0, kSpanSeconds);
        time->setLabelFormat(QStringLiteral("%d s"));
        auto* value = new QValueAxis(chart);
        // A placeholder until the first point arrives; append() then sets the range and keeps its
        // top above 1.
        value->setRange(0, 1);
        value->setLabelFormat(QStringLiteral("%.0f"));
        value->setTickCount(3);
        chart->addAxis(time, Qt::AlignBottom);
        chart->addAxis(value, Qt::AlignLeft);
        charts_[c] = chart;
        timeAxes_[c] = time;
        valueAxes_[c] = value;
        auto* view = new QChartView(chart, this);
        view->setObjectName(QStringLiteral("plot%1").arg(c));
        view->setMinimumHeight(110);
        layout->addWidget(view);
    }
    for (int p = 0; p < kPlots; ++p) {
        auto* series = new QLineSeries(this);
        series->setName(QString::fromLatin1(kNames[p]));
        series->setColor(kColours[p]);
        QChart* chart = charts_[kChartOf[p]];
        // The series has to join the chart before attachAxis, which works only for a series and an
        // axis of the same chart. addSeries also makes the chart the owner of the series in place
        // of this widget.
        chart->addSeries(series);
        series->attachAxis(timeAxes_[kChartOf[p]]);
        series->attachAxis(valueAxes_[kChartOf[p]]);
        series_[p] = series;
    }
}

// Sorts a record by its name: the two rates go straight to append(), while the two packet counts
// are first turned into a rate against the sample kept in lastCount_. A record with another name
// falls through without effect.
void StatisticsPlots::addSample(const std::string& name, std::uint32_t value, double seconds) {
    if (name == "FrameRate") {
        append(kFrameRate, seconds, value);
    } else if (name == "BandwidthMbps") {
        append(kBandwidth, seconds, value);
    } else if (name == "PacketsMissing" || name == "PacketsRecovered") {
        const Plot plot = name == "PacketsMissing" ? kLostPackets : kResentPackets;
        // A reference, so that the assignment at the end of this branch updates the slot in
        // lastCount_ for the next call.
        std::optional<Counter>& last = lastCount_[plot];
        // A count that went down was reset (a new play): the rise starts from there.
        if (last && seconds > last->seconds) {
            // A count going from 120 to 150 in 2 s gives 30 / 2 = 15 per second; one falling from
            // 150 to 10 in 2 s gives 10 / 2 = 5. The comparison also keeps the unsigned
            // subtraction from wrapping round.
            const double rise = value >= last->value ? value - last->value : value;
            append(plot, seconds, rise / (seconds - last->seconds));
        }
        // Stored even when no point was drawn: the first sample of a count only sets the base that
        // the next one is measured from.
        last = Counter{value, seconds};
    }
}

// Adds the point, drops what has left the time span, then refits the axes. Points must come in
// time order, since the trimming stops at the first one young enough to stay.
void StatisticsPlots::append(Plot plot, double seconds, double value) {
    QLineSeries* series = series_[plot];
    series->append(seconds, value);
    int old = 0;
    while (old < series->count() && series->at(old).x() < seconds - kSpanSeconds)
        ++old;
    // Removes the old points from the front in one call. At 310 s those before 10 s go, and one at
    // exactly 10 s stays.
    if (old > 0)
        series->removePoints(0, old);
    // The time axis of every chart ends at the newest sample; the value axis holds what is shown.
    const int c = kChartOf[plot];
    // Up to 300 s the axis stands at 0 to 300 and the lines grow to the right; after that it
    // slides, so at 310 s it shows 10 to 310. Moving all the charts together keeps their times
    // aligned.
    for (QValueAxis* time : timeAxes_)
        time->setRange(std::max(0.0, seconds - kSpanSeconds), std::max(kSpanSeconds, seconds));
    // Starting at 1 keeps the axis from collapsing to an empty range while every value is 0.
    double top = 1;
    for (int p = 0; p < kPlots; ++p) {
        if (kChartOf[p] != c)
            continue;
        for (const QPointF& point : series_[p]->points())
            top = std::max(top, point.y());
    }
    // A tenth of headroom keeps the peak off the upper edge: a top of 50 gives 0 to 55. For chart
    // 2 the top comes from both of its series.
    valueAxes_[c]->setRange(0, top * 1.1);
}

} // namespace varda
