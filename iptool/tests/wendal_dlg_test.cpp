// The main window offscreen: its lists, columns and row colours, the start-up scan, the scan on its worker
// (held at each discovery by a gate), and the click that opens the IP configuration dialog and rescans when
// it closes.
#include "support/addresses.h"
#include "support/fake_network.h"
#include "support/network_gate.h"
#include "support/qt_app.h"
#include "ui/ip_config_dlg.h"
#include "ui/wendal_dlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <thread>

namespace wendal {
namespace {

using test::cameraReply;
using test::FakeNetwork;
using test::ip;
using test::nic;
using test::RecordingBoxes;

class MainWindow : public test::QtTest {
protected:
    void SetUp() override {
        net_.interfaces = std::vector<InterfaceAddress>{nic("a", kAdapter, kMask)};
        net_.onDiscover = [this] { gate_.pass(); };
        window_ = std::make_unique<CWendalDlg>(net_, boxes_);
        QObject::connect(window_.get(), &CWendalDlg::scanFinished, [this] { ++scansFinished_; });
    }
    void TearDown() override {
        gate_.open(); // a scan still held would keep the window's destructor waiting
        window_.reset();
    }

    // A Good camera (confirmed), a NoGood one, and a Good one that only answers the first pass.
    void attachCameras() {
        net_.answer(kAdapter, 0xFFFFFFFF,
                    {cameraReply("000C00000001", ip("169.254.1.20"), kMask, 0x05, "Maker", "M1", "door"),
                     cameraReply("000C00000002", ip("169.254.9.30"), kMask, 0x04, "Maker", "M2"),
                     cameraReply("000C00000003", ip("169.254.1.21"), kMask)});
        net_.answer(kAdapter, ip("169.254.1.255"), {cameraReply("000C00000001", ip("169.254.1.20"), kMask)});
    }

    QTableWidget* list(const char* number) {
        return window_->findChild<QTableWidget*>(QString::fromLatin1(number));
    }
    QStringList headers(QTableWidget* table) {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c) {
            texts << table->horizontalHeaderItem(c)->text();
        }
        return texts;
    }
    QPushButton* scanButton() { return window_->findChild<QPushButton*>("1002"); }
    // Waits, with events flowing, until one more scan has ended.
    void waitForScan() {
        const int expected = ++scansAwaited_;
        ASSERT_TRUE(QTest::qWaitFor([&] { return scansFinished_ >= expected; }, 5000)) << "no scan ended";
        EXPECT_FALSE(window_->scanning());
    }
    // Shows the window and lets its start-up scan run to its end.
    void start() {
        window_->show();
        waitForScan();
    }
    void scan() {
        window_->ScanAndCheck();
        waitForScan();
    }
    void clickCameraList(QPoint at) {
        QTest::mouseClick(list("1005")->viewport(), Qt::LeftButton, {}, at);
        waitForScan();
    }

    FakeNetwork net_;
    test::NetworkGate gate_;
    int scansFinished_ = 0;
    int scansAwaited_ = 0;
    RecordingBoxes boxes_{net_.log};
    std::unique_ptr<CWendalDlg> window_;
    const Ipv4 kAdapter = ip("169.254.1.1");
    const Ipv4 kMask = ip("255.255.255.0");
};

TEST_F(MainWindow, ControlsCarryTheirNumbersAndTexts) {
    EXPECT_EQ(window_->windowTitle(), "Wendal");
    EXPECT_EQ(window_->findChild<QPushButton*>("1002")->text(), "Scan and Check");
    EXPECT_EQ(window_->findChild<QPushButton*>("1")->text(), "OK");
    EXPECT_EQ(window_->findChild<QLabel*>("1007")->text(),
              "The cameras which have wrong IP settings are listed in red.");
    EXPECT_EQ(window_->findChild<QLabel*>("1008")->text(),
              "In that case, select the camera and set the correct IP address");
    EXPECT_EQ(window_->findChild<QLabel*>("1009")->text(), "and the subnet mask with ForceIP command.");
    EXPECT_EQ(headers(list("1004")), (QStringList{"IP Address", "Subnet Mask"}));
    EXPECT_GE(list("1004")->columnWidth(0), 110);
    EXPECT_EQ(list("1005")->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list("1005")->showGrid());
}

TEST_F(MainWindow, NoCameraLeavesTheListWithoutColumnsThenTheFirstFindCreatesTen) {
    start();
    EXPECT_EQ(list("1004")->rowCount(), 1);
    EXPECT_EQ(list("1004")->item(0, 0)->text(), "169.254.1.1");
    EXPECT_EQ(list("1004")->item(0, 1)->text(), "255.255.255.0");
    EXPECT_EQ(list("1005")->columnCount(), 0);
    EXPECT_EQ(list("1005")->rowCount(), 0);
    attachCameras();
    scan();
    EXPECT_EQ(headers(list("1005")),
              (QStringList{"NIC IP", "Vendor", "ModelName", "UserDefinedName", "MAC Address", "IP Address",
                           "Subnet Mask", "DHCP", "PersistentIP", "Status"}));
    const std::vector<int> widths{100, 120, 100, 120, 120, 100, 80, 80, 80, 100};
    for (int c = 0; c < 10; ++c) {
        EXPECT_GE(list("1005")->columnWidth(c), widths[static_cast<std::size_t>(c)]) << "never below " << c;
    }
    scan();
    EXPECT_EQ(list("1005")->columnCount(), 10) << "rescans never duplicate columns";
    EXPECT_EQ(list("1004")->columnCount(), 2);
    EXPECT_EQ(list("1004")->rowCount(), 1);
}

TEST_F(MainWindow, RowsAreColouredAndFilledByTheirOwnRecord) {
    attachCameras();
    start();
    QTableWidget* cameras = list("1005");
    ASSERT_EQ(cameras->rowCount(), 2) << "the unconfirmed Good camera is filtered out";
    EXPECT_EQ(cameras->item(0, 4)->text(), "000C00000001");
    EXPECT_EQ(cameras->item(0, 8)->text(), "Enabled");
    EXPECT_EQ(cameras->item(0, 9)->text(), "Good");
    EXPECT_EQ(cameras->item(1, 4)->text(), "000C00000002");
    EXPECT_EQ(cameras->item(1, 8)->text(), "");
    EXPECT_EQ(cameras->item(1, 9)->text(), "NoGood");
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(cameras->item(0, c)->background().color(), QColor(180, 255, 255)) << c;
        EXPECT_EQ(cameras->item(1, c)->background().color(), QColor(255, 80, 80)) << c;
    }
}

TEST_F(MainWindow, StartUpReportsAConflictTwiceAndDisablesTheButtonWhileScanning) {
    net_.interfaces = std::vector<InterfaceAddress>{nic("a", ip("169.254.1.1"), kMask, 2),
                                                    nic("b", ip("169.254.1.2"), kMask, 3)};
    gate_.hold();
    window_->show();
    // Two adapters, two passes: the button stays disabled through each of the four discoveries.
    for (int discovery = 1; discovery <= 4; ++discovery) {
        ASSERT_TRUE(gate_.waitForArrivals(discovery)) << discovery;
        EXPECT_FALSE(scanButton()->isEnabled()) << discovery;
        gate_.releaseOne();
    }
    waitForScan();
    const std::string conflict =
        "Message NIC IP address conflict! they must have different IP segment.\r\n[169.254.1.2][169.254.1.1]";
    EXPECT_EQ(std::count(net_.log.begin(), net_.log.end(), conflict), 2);
    EXPECT_EQ(std::find(net_.log.begin(), net_.log.end(), conflict) - net_.log.begin(), 0)
        << "the conflicts are reported before any discovery";
    EXPECT_TRUE(scanButton()->isEnabled());
}

TEST_F(MainWindow, NoScanStartsWhileAScanShowsItsConflictMessage) {
    net_.interfaces = std::vector<InterfaceAddress>{nic("a", ip("169.254.1.1"), kMask, 2),
                                                    nic("b", ip("169.254.1.2"), kMask, 3)};
    int shown = 0;
    boxes_.whileShown = [&] {
        if (++shown == 2) { // the message of the start-up scan's own listing
            window_->ScanAndCheck();
        }
    };
    start();
    EXPECT_EQ(shown, 2) << "no second listing";
    EXPECT_EQ(net_.discoveries.size(), 4U) << "one scan: two adapters, two passes";
}

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(MainWindow, WhileAScanRunsTheWindowShowsTheEmptyListAndTheDisabledButtonAndKeepsPainting) {
    attachCameras();
    start();
    ASSERT_EQ(list("1005")->rowCount(), 2);
    gate_.hold();
    scanButton()->click();
    ASSERT_TRUE(gate_.waitForArrivals(1));
    EXPECT_TRUE(window_->scanning());
    EXPECT_EQ(list("1005")->rowCount(), 0);
    EXPECT_FALSE(scanButton()->isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window_->findChild<QLabel*>("status")->text() == "Scanning 169.254.1.1...";
    })) << window_->findChild<QLabel*>("status")->text().toStdString();

    // The GUI thread is free: a timer fires and a requested repaint happens while the discovery is held.
    bool timerFired = false;
    QTimer::singleShot(0, window_.get(), [&] { timerFired = true; });
    PaintCounter painted(*list("1005")->viewport());
    list("1005")->viewport()->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired && painted.paints > 0; }, 2000));
    EXPECT_EQ(gate_.arrivals(), 1) << "still held";

    gate_.open();
    waitForScan();
    EXPECT_EQ(list("1005")->rowCount(), 2);
    EXPECT_TRUE(scanButton()->isEnabled());
    EXPECT_TRUE(window_->findChild<QLabel*>("status")->text().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, TheStatusLineSaysWhenRepliesMayBeMissedUntilTheNextScan) {
    attachCameras();
    net_.portWarning = "another program (other, pid 7) holds UDP port 3956 on 0.0.0.0: replies may reach it";
    start();
    EXPECT_EQ(window_->findChild<QLabel*>("status")->text().toStdString(),
              "Replies may be missed: " + net_.portWarning);
    EXPECT_EQ(list("1005")->rowCount(), 2) << "the cameras that did answer are listed";
    net_.portWarning.clear();
    scan();
    EXPECT_TRUE(window_->findChild<QLabel*>("status")->text().isEmpty());
}

TEST_F(MainWindow, NeitherASecondScanNorTheDialogStartsWhileAScanRuns) {
    attachCameras();
    start();
    const auto discoveriesBefore = net_.discoveries.size();
    const auto idsBefore = window_->counter().peek();
    bool dialogOpened = false;
    window_->setDialogRunner([&](CIPConfigDlg&) { dialogOpened = true; });
    gate_.hold();
    window_->ScanAndCheck();
    ASSERT_TRUE(gate_.waitForArrivals(1));
    window_->ScanAndCheck();
    scanButton()->click();
    QTest::mouseClick(list("1005")->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    gate_.open();
    waitForScan();
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(net_.discoveries.size(), discoveriesBefore + 2) << "one scan: one adapter, two passes";
    EXPECT_EQ(window_->counter().peek(), idsBefore + 2) << "the worker's ids come back to the window";
}

TEST_F(MainWindow, ClosingTheWindowDuringAScanStopsAndJoinsItsWorker) {
    attachCameras();
    gate_.hold();
    window_->show();
    ASSERT_TRUE(gate_.waitForArrivals(1));
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate_.releaseOne();
    });
    window_->close();
    window_.reset(); // waits for the discovery under way, starts no other
    releaser.join();
    QCoreApplication::processEvents(); // whatever the worker had queued must not reach the window
    EXPECT_EQ(gate_.arrivals(), 1);
    EXPECT_EQ(net_.discoveries.size(), 1U);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, ClickOnARowOpensItsRecordAndClosingRescansWithTheCounterCarriedOn) {
    attachCameras();
    start();
    const auto discoveriesBefore = net_.discoveries.size();
    std::optional<CIPConfigDlg::Mode> mode;
    QString mac;
    window_->setDialogRunner([&](CIPConfigDlg& dialog) {
        mode = dialog.mode();
        mac = dialog.findChild<QLineEdit*>("1010")->text();
        dialog.findChild<QPushButton*>("1017")->click(); // Write to the Good camera
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, 5000));
    });
    QTableWidget* cameras = list("1005");
    clickCameraList(cameras->visualItemRect(cameras->item(0, 1)).center());
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(*mode, CIPConfigDlg::Mode::Write);
    EXPECT_EQ(mac, "000C00000001");
    EXPECT_EQ(net_.channelsOpened, 1);
    EXPECT_EQ(net_.discoveries.size(), discoveriesBefore + 2) << "closing the dialog rescans";
    // Start-up scan: ids 1-2; the dialog's writes and ForceIP: 3-10; the window resumes one past the
    // dialog's next id (11), at 12, and the rescan takes 12 and 13.
    EXPECT_EQ(net_.writes.front().reqId, 3);
    EXPECT_EQ(net_.forces.back().reqId, 10);
    EXPECT_EQ(window_->counter().peek(), 14);
}

TEST_F(MainWindow, ClickOnEmptySpaceOpensTheNoCameraForm) {
    attachCameras();
    start();
    QTableWidget* cameras = list("1005");
    cameras->selectRow(0);
    std::optional<QString> mac;
    bool macEditable = false;
    window_->setDialogRunner([&](CIPConfigDlg& dialog) {
        mac = dialog.findChild<QLineEdit*>("1010")->text();
        macEditable = dialog.findChild<QLineEdit*>("1010")->isEnabled();
    });
    clickCameraList(QPoint(cameras->viewport()->width() - 5, cameras->viewport()->height() - 5));
    ASSERT_TRUE(mac.has_value());
    EXPECT_EQ(*mac, "000000000000");
    EXPECT_TRUE(macEditable);
    EXPECT_TRUE(cameras->selectionModel()->selectedRows().isEmpty())
        << "a click on empty space clears the selection";
}

TEST_F(MainWindow, ClosingTheDialogWithCloseAlsoRescans) {
    attachCameras();
    start();
    const auto discoveriesBefore = net_.discoveries.size();
    window_->setDialogRunner([](CIPConfigDlg& dialog) { dialog.findChild<QPushButton*>("1")->click(); });
    QTableWidget* cameras = list("1005");
    clickCameraList(cameras->visualItemRect(cameras->item(1, 0)).center());
    EXPECT_EQ(net_.discoveries.size(), discoveriesBefore + 2);
    EXPECT_TRUE(net_.writes.empty());
}

// The font the window is shown in: the widths follow it.
struct FontCase {
    const char* name;
    int pointSize; // 0: the platform's default font
};

class ColumnFit : public MainWindow, public ::testing::WithParamInterface<FontCase> {
protected:
    // Whether `text` in a cell of this column fits it, by the item delegate's own measure of the cell (text
    // and margins) plus the grid line.
    static bool fits(QTableWidget& table, int column, const QString& text) {
        const QString before = table.item(0, column)->text();
        table.item(0, column)->setText(text);
        QStyleOptionViewItem option;
        option.initFrom(table.viewport());
        option.font = table.font();
        const QModelIndex index = table.model()->index(0, column);
        const int needed = table.itemDelegateForIndex(index)->sizeHint(option, index).width() + 1;
        table.item(0, column)->setText(before);
        return needed <= table.columnWidth(column);
    }
};

TEST_P(ColumnFit, AddressMacAndFlagColumnsShowTheirWidestValuesAndNamesStayOnOneLine) {
    if (GetParam().pointSize > 0) {
        QFont font = window_->font();
        font.setPointSize(GetParam().pointSize);
        window_->setFont(font);
    }
    const std::string longModel = "Area Scan Camera Model Name 99";
    net_.answer(kAdapter, 0xFFFFFFFF,
                {cameraReply("000C00000002", ip("169.254.9.30"), kMask, 0x04, "Maker", longModel),
                 cameraReply("000C00000003", ip("169.254.9.31"), kMask, 0x04, "Maker", "M1")});
    start();
    QTableWidget* cameras = list("1005");
    ASSERT_EQ(cameras->rowCount(), 2);

    const QStringList addresses{"255.255.255.255", "192.168.100.200"};
    for (const int c : {0, 5, 6}) {
        for (const QString& address : addresses) {
            EXPECT_TRUE(fits(*cameras, c, address))
                << address.toStdString() << " in column " << c << " of " << cameras->columnWidth(c);
        }
    }
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
        EXPECT_TRUE(fits(*cameras, 4, QString(12, digit))) << "MAC of " << QString(digit).toStdString();
    }
    EXPECT_TRUE(fits(*cameras, 7, "Enabled"));
    EXPECT_TRUE(fits(*cameras, 8, "Enabled"));
    EXPECT_TRUE(fits(*cameras, 9, "NoGood"));
    for (int c = 0; c < cameras->columnCount(); ++c) {
        EXPECT_LE(cameras->horizontalHeader()->sectionSizeHint(c), cameras->columnWidth(c))
            << "header of column " << c;
    }
    QTableWidget* adapters = list("1004");
    adapters->setRowCount(1);
    adapters->setItem(0, 0, new QTableWidgetItem("255.255.255.255"));
    adapters->setItem(0, 1, new QTableWidgetItem("255.255.255.255"));
    EXPECT_TRUE(fits(*adapters, 0, "255.255.255.255"));
    EXPECT_TRUE(fits(*adapters, 1, "255.255.255.255"));

    // The long model name keeps its row as high as a one-line row; the whole name is in its tooltip.
    EXPECT_EQ(cameras->item(0, 2)->text().toStdString(), longModel);
    cameras->resizeRowsToContents();
    EXPECT_EQ(cameras->rowHeight(0), cameras->rowHeight(1));
    EXPECT_EQ(cameras->item(0, 2)->toolTip().toStdString(), longModel);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ColumnFit,
                         ::testing::Values(FontCase{"Default", 0}, FontCase{"Twelve", 12},
                                           FontCase{"Eighteen", 18}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MainWindow, ALargerFontWidensTheColumns) {
    attachCameras();
    start();
    const int before = list("1005")->columnWidth(6);
    const int adapterBefore = list("1004")->columnWidth(1);
    QFont font = window_->font();
    font.setPointSize(font.pointSize() * 2);
    window_->setFont(font);
    EXPECT_GT(list("1005")->columnWidth(6), before);
    EXPECT_GT(list("1004")->columnWidth(1), adapterBefore);
}

} // namespace
} // namespace wendal
