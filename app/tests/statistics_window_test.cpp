// The statistics window: a row per record in list order, the five columns, the refresh of a row by
// WM_STATISTICS_UPDATE, and closing it while another thread keeps posting updates.
#include "camera/statistics/statistics_plots.h"
#include "camera/statistics/statistics_window.h"
#include "camera/statistics/statistics_window_link.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineSeries>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <thread>

namespace varda {
namespace {

class StatisticsWindowTest : public ::testing::Test {
protected:
    StatisticsWindowTest() {
        for (const auto& [name, id] :
             {std::pair{"GVSP_Packets", 1}, {"GVSP_Resends", 7}, {"Lost_Packets", -2}})
            records_.emplace_back(name, id);
        records_.emplace_back("LostBuffersQueueFull", kLostBuffersQueueFullId);
    }

    QTableWidget* listOf(CStatisticsWindow& window) const {
        auto* list = window.findChild<QTableWidget*>(QStringLiteral("1020"));
        EXPECT_NE(list, nullptr);
        return list;
    }
    static QString text(QTableWidget* list, int row, int column) {
        const QTableWidgetItem* item = list->item(row, column);
        return item != nullptr ? item->text() : QString();
    }

    std::deque<StatisticsRecord> records_;
    StatisticsWindowLink link_;
};

// The producer names fourteen statistics, the window adds one: all fifteen rows show, none scrolled away.
TEST_F(StatisticsWindowTest, ItsHeightFitsEveryRow) {
    std::deque<StatisticsRecord> records;
    for (int id = 0; id < 14; ++id)
        records.emplace_back("Statistic_" + std::to_string(id), id);
    records.emplace_back("LostBuffersQueueFull", kLostBuffersQueueFullId);
    CStatisticsWindow window(records, link_, nullptr);
    window.show();
    QApplication::processEvents();
    QTableWidget* list = listOf(window);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 15);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "rows are scrolled out of sight";
    const QRect last = list->visualRect(list->model()->index(14, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(last))
        << "the last row ends at " << last.bottom() << " of " << list->viewport()->height();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
}

TEST_F(StatisticsWindowTest, ShowsARowPerRecordAndOnlyTheNamesBeforeTheFirstUpdate) {
    CStatisticsWindow window(records_, link_, nullptr);
    EXPECT_EQ(window.objectName(), "141");
    EXPECT_EQ(window.windowTitle(), "Statistics");
    QTableWidget* list = listOf(window);
    ASSERT_NE(list, nullptr);
    const QStringList headers{"Parameter", "Last", "Min", "Max", "Average"};
    const int widths[] = {180, 75, 75, 75, 75};
    ASSERT_EQ(list->columnCount(), headers.size());
    for (int column = 0; column < list->columnCount(); ++column) {
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), headers[column]);
        EXPECT_EQ(list->columnWidth(column), widths[column]);
    }
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->showGrid());
    ASSERT_EQ(list->rowCount(), 4);
    const QStringList names{"GVSP_Packets", "GVSP_Resends", "Lost_Packets", "LostBuffersQueueFull"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(text(list, row, 0), names[row]);
        for (int column = 1; column < 5; ++column)
            EXPECT_TRUE(text(list, row, column).isEmpty()) << row << "," << column;
    }
    EXPECT_EQ(list->item(0, 1), nullptr);
}

TEST_F(StatisticsWindowTest, AnUpdateShowsTheRecordsValuesWhenItArrives) {
    CStatisticsWindow window(records_, link_, nullptr);
    QTableWidget* list = listOf(window);
    ASSERT_NE(list, nullptr);
    StatisticsRecord& record = records_[1];
    for (const std::uint64_t sample : {10u, 20u, 25u})
        record.accept(sample);
    ASSERT_TRUE(link_.post(record));
    record.accept(0x7FFFFFFF); // refused: the row shows the values as they stand when the update arrives
    QApplication::sendPostedEvents(&window);
    EXPECT_EQ(text(list, 1, 1), "25");
    EXPECT_EQ(text(list, 1, 2), "10");
    EXPECT_EQ(text(list, 1, 3), "25");
    EXPECT_EQ(text(list, 1, 4), "18");
    EXPECT_EQ(list->item(1, 1)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(text(list, 0, 1).isEmpty()) << "other rows wait for their own update";
    // Unsigned decimals all the way up.
    records_[3].accept(0x7FFFFFFE);
    window.refreshRecord(&records_[3]);
    EXPECT_EQ(text(list, 3, 1), "2147483646");
}

TEST_F(StatisticsWindowTest, AnAddressWithoutARowChangesNothing) {
    CStatisticsWindow window(records_, link_, nullptr);
    const StatisticsRecord stranger("Stranger", 3);
    window.refreshRecord(&stranger);
    QTableWidget* list = listOf(window);
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->rowCount(); ++row)
        EXPECT_TRUE(text(list, row, 1).isEmpty());
}

TEST_F(StatisticsWindowTest, CancelAsksTheCameraWindowToCloseIt) {
    CStatisticsWindow window(records_, link_, nullptr);
    int cancelled = 0;
    QObject::connect(&window, &CStatisticsWindow::cancelled, [&] { ++cancelled; });
    window.show();
    window.reject();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(link_.open()) << "closing is the camera window's toggle, which destroys it";
}

TEST_F(StatisticsWindowTest, TheLinkClosesWithTheWindow) {
    auto window = std::make_unique<CStatisticsWindow>(records_, link_, nullptr);
    EXPECT_TRUE(link_.open());
    window.reset();
    EXPECT_FALSE(link_.open());
    EXPECT_FALSE(link_.post(records_[0]));
}

TEST_F(StatisticsWindowTest, ClosingWhileAnotherThreadPostsNeverReachesAGoneWindow) {
    std::atomic<bool> done{false};
    std::atomic<long> delivered{0};
    // Stands in for the acquisition thread: samples and posts as fast as it can.
    std::jthread poster([&] {
        while (!done.load()) {
            for (StatisticsRecord& record : records_) {
                record.accept(static_cast<std::uint64_t>(delivered.load() % 1000));
                if (link_.post(record))
                    delivered.fetch_add(1);
            }
        }
    });
    int windowsWaitedFor = 0;
    int windowsThatShowedValues = 0;
    for (int round = 0; round < 300; ++round) {
        auto window = std::make_unique<CStatisticsWindow>(records_, link_, nullptr);
        // Every tenth window waits for two sweeps of posts, so that each of its records was posted to it.
        if (round % 10 == 0) {
            const long before = delivered.load();
            while (delivered.load() < before + 2 * static_cast<long>(records_.size()))
                std::this_thread::yield();
            ++windowsWaitedFor;
        }
        QApplication::sendPostedEvents(window.get());
        QTableWidget* list = window->findChild<QTableWidget*>(QStringLiteral("1020"));
        if (round % 10 == 0 && list->item(0, 1) != nullptr)
            ++windowsThatShowedValues;
        // Half the windows go at once with events still queued, half the way the toggle does it.
        if (round % 2 == 0)
            window.reset();
        else
            window.release()->deleteLater();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    done = true;
    poster.join();
    QApplication::sendPostedEvents();
    EXPECT_FALSE(link_.open());
    EXPECT_GT(delivered.load(), 0);
    EXPECT_EQ(windowsThatShowedValues, windowsWaitedFor) << "updates reached the open windows";
}

// The producer's records reach the plots through the window's refresh: frame rate and bandwidth as they
// are, the running packet counts as their rise per second; other records are not plotted.
TEST(StatisticsPlots, TheWindowsRecordsReachTheirPlots) {
    std::deque<StatisticsRecord> records;
    records.emplace_back("FrameRate", 1407);
    records.emplace_back("GVSP_Packets", 1);
    StatisticsWindowLink link;
    CStatisticsWindow window(records, link, nullptr);
    records[0].accept(30);
    window.refreshRecord(&records[0]);
    records[1].accept(5);
    window.refreshRecord(&records[1]);
    const QLineSeries& rate = window.plots().series(StatisticsPlots::kFrameRate);
    ASSERT_EQ(rate.count(), 1);
    EXPECT_EQ(rate.at(0).y(), 30.0);
    for (const auto plot : {StatisticsPlots::kBandwidth, StatisticsPlots::kLostPackets})
        EXPECT_EQ(window.plots().series(plot).count(), 0);
}

TEST(StatisticsPlots, CountsArePlottedAsTheirRisePerSecondOverTheLastMinutes) {
    StatisticsPlots plots(nullptr);
    plots.addSample("PacketsMissing", 100, 10.0);
    EXPECT_EQ(plots.series(StatisticsPlots::kLostPackets).count(), 0) << "a rise needs two samples";
    plots.addSample("PacketsMissing", 100, 11.0);
    plots.addSample("PacketsMissing", 160, 13.0);
    plots.addSample("PacketsRecovered", 7, 13.0);
    plots.addSample("PacketsRecovered", 9, 13.5);
    plots.addSample("BandwidthMbps", 940, 13.5);
    const QLineSeries& lost = plots.series(StatisticsPlots::kLostPackets);
    ASSERT_EQ(lost.count(), 2);
    EXPECT_EQ(lost.at(0), QPointF(11.0, 0.0));
    EXPECT_EQ(lost.at(1), QPointF(13.0, 30.0)) << "60 packets in 2 s";
    ASSERT_EQ(plots.series(StatisticsPlots::kResentPackets).count(), 1);
    EXPECT_EQ(plots.series(StatisticsPlots::kResentPackets).at(0).y(), 4.0);
    EXPECT_EQ(plots.series(StatisticsPlots::kBandwidth).at(0).y(), 940.0);
    // A count that restarts (a new play) rises from zero; points older than the span go.
    plots.addSample("PacketsMissing", 3, 14.0);
    EXPECT_EQ(lost.at(lost.count() - 1).y(), 3.0);
    plots.addSample("PacketsMissing", 3, 14.0 + StatisticsPlots::kSpanSeconds + 0.5);
    EXPECT_EQ(lost.count(), 1) << "only the newest point is within the span";
}

} // namespace
} // namespace varda
