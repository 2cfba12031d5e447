// CStatisticsWindow: the statistics window of a camera window, one row per statistics record.
#pragma once

#include "camera/statistics/statistics_record.h"

#include <QDialog>
#include <QElapsedTimer>
#include <deque>
#include <unordered_map>

class QTableWidget;

namespace varda {

class StatisticsPlots;
class StatisticsWindowLink;

// The statistics window's update message: its parameter is the address of one StatisticsRecord.
inline constexpr int WM_STATISTICS_UPDATE = 9216;

// GUI thread only. Made and destroyed by the camera window's "&Statistics" command (32775); shows the
// records of its camera window, which outlive it, and refreshes a record's row when WM_STATISTICS_UPDATE
// arrives, reading the record's atomics then. The acquisition thread reaches it only through the link,
// which it joins for its lifetime.
class CStatisticsWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;

    CStatisticsWindow(const std::deque<StatisticsRecord>& records, StatisticsWindowLink& link,
                      QWidget* parent);
    ~CStatisticsWindow() override;

    // Refreshes the value cells of the record's row and hands its last value to the plots; an address
    // without a row is ignored.
    void refreshRecord(const StatisticsRecord* record);
    StatisticsPlots& plots() const { return *plots_; }
    // Cancel (close box or Escape).
    void reject() override;

Q_SIGNALS:
    // Cancel (close box or Escape) has ended the window: its camera window runs 32775, which destroys it.
    void cancelled();

protected:
    bool event(QEvent* event) override;

private:
    QTableWidget* list_;     // child: owned by Qt
    StatisticsPlots* plots_; // child: owned by Qt
    QElapsedTimer clock_;    // the plots' time axis: seconds since the window opened
    std::unordered_map<const StatisticsRecord*, int> rows_;
    StatisticsWindowLink& link_;
};

} // namespace varda
