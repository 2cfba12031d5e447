// StatisticsPlots: frame rate, bandwidth, lost and resent packets of a stream over the last minutes.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QChart;
class QLineSeries;
class QValueAxis;

namespace varda {

// GUI thread only. Fed by the statistics window with each refreshed record: the producer's "FrameRate"
// and "BandwidthMbps" are plotted as they are, its running counts "PacketsMissing" (lost) and
// "PacketsRecovered" (resent) as their increase per second between two samples, so that a network
// problem shows as a rise when it starts. Other records are not plotted. Points older than kSpanSeconds
// before the newest one are dropped.
class StatisticsPlots final : public QWidget {
public:
    static constexpr double kSpanSeconds = 300;
    enum Plot { kFrameRate, kBandwidth, kLostPackets, kResentPackets, kPlots };

    explicit StatisticsPlots(QWidget* parent);

    // A record's sample, `seconds` after some fixed start (a steady clock).
    void addSample(const std::string& name, std::uint32_t value, double seconds);
    const QLineSeries& series(Plot plot) const { return *series_[plot]; }

private:
    struct Counter {
        std::uint32_t value = 0;
        double seconds = 0;
    };
    void append(Plot plot, double seconds, double value);

    std::array<QLineSeries*, kPlots> series_{};
    std::array<QChart*, 3> charts_{};
    std::array<QValueAxis*, 3> timeAxes_{};
    std::array<QValueAxis*, 3> valueAxes_{};
    std::array<std::optional<Counter>, kPlots> lastCount_{};
};

} // namespace varda
