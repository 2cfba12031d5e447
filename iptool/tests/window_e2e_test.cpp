// The real window against camsim: the test thread joins the lab's host namespace, so the window's scans,
// writes and ForceIPs go over the veth pair to the simulated cameras. Needs root and a camsim build.
#include "network/system_network.h"
#include "support/camera_lab.h"
#include "support/in_namespace.h"
#include "support/qt_app.h"
#include "ui/ip_config_dlg.h"
#include "ui/wendal_dlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace wendal {
namespace {

using namespace std::chrono_literals;

class WindowWithCameras : public test::QtTest {
protected:
    void SetUp() override {
#ifndef WENDAL_CAMSIM_PATH
        GTEST_SKIP() << "camsim is not part of this build (the sim room is left out)";
#else
        lab_ = std::make_unique<test::CameraLab>("wendal-win-", WENDAL_CAMSIM_PATH);
        if (lab_->status() == test::CameraLab::Status::Skip) {
            GTEST_SKIP() << lab_->why();
        }
        ASSERT_EQ(lab_->status(), test::CameraLab::Status::Ready) << lab_->why();
        inside_ = std::make_unique<test::EnteredNamespace>(lab_->host().name());
        ASSERT_TRUE(inside_->entered());
        window_ = std::make_unique<CWendalDlg>(network_, boxes_);
        // The scans' worker threads are started by this thread and so live in the lab's host namespace too.
        QObject::connect(window_.get(), &CWendalDlg::scanFinished, [this] { ++scansFinished_; });
        window_->show();
        waitForScan(); // the start-up scan
#endif
    }

    void TearDown() override {
        window_.reset();
        inside_.reset();
        if (HasFailure() && lab_) {
            std::cerr << "camsim output:\n" << lab_->camsimOutput();
        }
    }

    // Waits, with events flowing, until one more scan has ended.
    void waitForScan() {
        const int expected = ++scansAwaited_;
        ASSERT_TRUE(QTest::qWaitFor([&] { return scansFinished_ >= expected; }, 15000)) << "no scan ended";
    }
    QTableWidget* cameras() {
        return window_->findChild<QTableWidget*>("1005");
    }
    // The row of the camera with this MAC, or -1.
    int rowOf(const char* mac) {
        for (int row = 0; row < cameras()->rowCount(); ++row) {
            if (cameras()->item(row, 4)->text() == QLatin1String(mac)) {
                return row;
            }
        }
        return -1;
    }
    QString cell(const char* mac, int column) {
        const int row = rowOf(mac);
        return row < 0 ? QString("<no row>") : cameras()->item(row, column)->text();
    }
    void clickRow(int row) {
        QTest::mouseClick(cameras()->viewport(), Qt::LeftButton, {},
                          cameras()->visualItemRect(cameras()->item(row, 0)).center());
        waitForScan(); // runs the dialog, then the rescan
    }

    std::unique_ptr<test::CameraLab> lab_;
    std::unique_ptr<test::EnteredNamespace> inside_;
    SystemNetwork network_;
    std::vector<std::string> log_;
    test::RecordingBoxes boxes_{log_};
    int scansFinished_ = 0;
    int scansAwaited_ = 0;
    std::unique_ptr<CWendalDlg> window_;
};

TEST_F(WindowWithCameras, ForceIpFromTheRedRowMakesItGood) {
    const int red = rowOf(test::kLabWrongSubnetMac);
    ASSERT_GE(red, 0);
    EXPECT_EQ(cameras()->item(red, 9)->text(), "NoGood");
    EXPECT_EQ(cameras()->item(red, 0)->background().color(), kNoGoodRowColour);
    EXPECT_EQ(cell(test::kLabGoodMac, 9), "Good");
    bool forceIpMode = false;
    window_->setDialogRunner([&](CIPConfigDlg& dialog) {
        forceIpMode = dialog.mode() == CIPConfigDlg::Mode::ForceIp;
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1013")->text(), "169.254.10.2") << "adapter address plus one";
        dialog.findChild<QLineEdit*>("1013")->setText("169.254.10.31");
        dialog.setForceIpSettleTime(100ms);
        dialog.findChild<QPushButton*>("1017")->click();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !dialog.busy(); }, 5000)); // as exec() returns once it closed
    });
    clickRow(red);
    EXPECT_TRUE(forceIpMode);
    EXPECT_EQ(cell(test::kLabWrongSubnetMac, 5), "169.254.10.31");
    EXPECT_EQ(cell(test::kLabWrongSubnetMac, 9), "Good");
    EXPECT_TRUE(boxes_.texts.empty());
}

TEST_F(WindowWithCameras, WriteFromTheGoodRowRenamesTheCamera) {
    const int good = rowOf(test::kLabGoodMac);
    ASSERT_GE(good, 0);
    window_->setDialogRunner([&](CIPConfigDlg& dialog) {
        EXPECT_EQ(dialog.mode(), CIPConfigDlg::Mode::Write);
        dialog.findChild<QLineEdit*>("1016")->setText("bench-left");
        dialog.findChild<QPushButton*>("1017")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, 5000));
        dialog.findChild<QPushButton*>("1")->click();
    });
    clickRow(good);
    EXPECT_EQ(boxes_.texts, (std::vector<QString>{"Success"}));
    EXPECT_EQ(cell(test::kLabGoodMac, 3), "bench-left");
    EXPECT_EQ(cell(test::kLabGoodMac, 9), "Good");
}

} // namespace
} // namespace wendal
