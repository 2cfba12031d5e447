// CHistogramWindow: the live histogram, statistics and line profile of a camera window's frames.
#pragma once

#include "camera/analysis/frame_analysis.h"
#include "camera/analysis/histogram_summary.h"

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace varda {

// Paints per-channel counts: one column per widget pixel, the largest count of the values it covers,
// linear or logarithmic (log(1 + n)).
class HistogramView final : public QWidget {
public:
    explicit HistogramView(QWidget* parent);
    void setChannels(const std::vector<ChannelCounts>* channels, bool logarithmic);
    QSize sizeHint() const override { return {512, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<ChannelCounts>* channels_ = nullptr;
    bool logarithmic_ = false;
    QImage picture_; // the last paint, reused while the size stays
};

// Paints the values along the profile line, one curve per channel, over the code's range.
class ProfileView final : public QWidget {
public:
    explicit ProfileView(QWidget* parent);
    void setProfile(const AnalysisResult* result);
    QSize sizeHint() const override { return {512, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ProfilePoint> points_;
    int channels_ = 0;
    std::uint32_t top_ = 255;
    QImage picture_;
};

// GUI thread only. Shows what FrameAnalysis hands over (showResult); the settings it offers (logarithmic
// scale, the region back to the whole frame, marking black pixels too) go to the analysis directly.
class CHistogramWindow final : public QDialog {
    Q_OBJECT
public:
    CHistogramWindow(FrameAnalysis& analysis, QWidget* parent);
    ~CHistogramWindow() override;

    void showResult(const AnalysisResult& result);
    const std::vector<ChannelCounts>& channels() const { return channels_; }
    const std::vector<HistogramStatistics>& statistics() const { return statistics_; }
    bool logarithmic() const;
    void reject() override;

Q_SIGNALS:
    void cancelled();

private:
    void refreshViews();

    FrameAnalysis& analysis_;
    HistogramView* view_;
    ProfileView* profile_;
    QLabel* figures_;
    QLabel* where_;
    QLabel* lineText_;
    QCheckBox* logarithmic_;
    QCheckBox* markBlack_;
    QPushButton* wholeFrame_;
    std::vector<ChannelCounts> channels_;
    std::vector<HistogramStatistics> statistics_;
    std::uint32_t bits_ = 0;
};

// The name shown for a channel.
QString channelName(HistogramChannel channel);
// One line of figures: "Red: min 3  max 4095  mean 1021.4  std. dev. 88.2  saturated 0.12 %  black 0 %".
QString statisticsLine(HistogramChannel channel, const HistogramStatistics& s);

} // namespace varda
