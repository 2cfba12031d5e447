// The IP configuration dialog offscreen: how each mode fills it, the check-box rule and what its button
// sends.
#include "config/ip_messages.h"
#include "support/addresses.h"
#include "support/case_name.h"
#include "support/fake_network.h"
#include "support/network_gate.h"
#include "support/qt_app.h"
#include "ui/ip_address_edit.h"
#include "ui/ip_config_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QValidator>

namespace wendal {
namespace {

using test::FakeNetwork;
using test::ip;
using test::RecordingBoxes;

CameraRecord goodCamera() {
    CameraRecord camera;
    camera.adapterIp = ip("169.254.1.1");
    camera.adapterMask = ip("255.255.255.0");
    camera.vendor = "Maker";
    camera.model = "M1";
    camera.mac = "000C00000001";
    camera.persistentIp = 1;
    camera.ip = ip("169.254.1.20");
    camera.mask = ip("255.255.255.0");
    camera.gateway = ip("169.254.1.254");
    camera.userName = "door";
    camera.good = 1;
    return camera;
}

CameraRecord noGoodCamera() {
    CameraRecord camera = goodCamera();
    camera.ip = ip("169.254.9.30");
    camera.good = 0;
    return camera;
}

class IpConfigDialog : public test::QtTest {
protected:
    void open(const CameraRecord& camera) {
        dialog_ = std::make_unique<CIPConfigDlg>(camera, net_.OpenCommandChannel(), net_, boxes_,
                                                 RequestIdCounter::startingAt(10));
        dialog_->setForceIpSettleTime(std::chrono::milliseconds(0));
    }
    template <typename W>
    W* control(const char* number) {
        W* widget = dialog_->findChild<W*>(QString::fromLatin1(number));
        EXPECT_NE(widget, nullptr) << "control " << number;
        return widget;
    }
    QString text(const char* number) {
        if (auto* edit = dialog_->findChild<QLineEdit*>(QString::fromLatin1(number))) {
            return edit->text();
        }
        if (auto* label = dialog_->findChild<QLabel*>(QString::fromLatin1(number))) {
            return label->text();
        }
        return control<QPushButton>(number)->text();
    }
    bool enabled(const char* number) { return control<QWidget>(number)->isEnabled(); }
    bool checked(const char* number) { return control<QCheckBox>(number)->isChecked(); }
    void click(const char* number) { control<QAbstractButton>(number)->click(); }
    // Clicks button 1017 (Write or ForceIP) and waits, with events flowing, until its commands are done.
    void apply() {
        click("1017");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->busy(); }, 5000)) << "the commands did not end";
    }
    void setText(const char* number, const char* value) { control<QLineEdit>(number)->setText(value); }

    FakeNetwork net_;
    RecordingBoxes boxes_{net_.log};
    std::unique_ptr<CIPConfigDlg> dialog_;
};

TEST_F(IpConfigDialog, WriteModeShowsTheCurrentSettingsAsPersistentOnes) {
    open(goodCamera());
    EXPECT_EQ(dialog_->windowTitle(), "IP Configuration");
    EXPECT_EQ(dialog_->mode(), CIPConfigDlg::Mode::Write);
    EXPECT_EQ(text("1008"), "Maker");
    EXPECT_EQ(text("1009"), "M1");
    EXPECT_EQ(text("1010"), "000C00000001");
    EXPECT_EQ(text("1016"), "door");
    EXPECT_EQ(text("1013"), "169.254.1.20");
    EXPECT_EQ(text("1014"), "255.255.255.0");
    EXPECT_EQ(text("1015"), "169.254.1.254");
    EXPECT_EQ(text("1017"), "Write");
    EXPECT_EQ(text("1018"), "Persistent IP Address");
    EXPECT_EQ(text("1019"), "Persistent Subnet Mask");
    EXPECT_EQ(text("1020"), "Persistent Default Gateway");
    EXPECT_EQ(text("1"), "Close");
    EXPECT_FALSE(checked("1011"));
    EXPECT_TRUE(checked("1012"));
    EXPECT_TRUE(enabled("1011"));
    EXPECT_TRUE(enabled("1012"));
    EXPECT_FALSE(enabled("1010")) << "the MAC is editable only without a camera";
    EXPECT_TRUE(control<QLineEdit>("1008")->isReadOnly());
}

TEST_F(IpConfigDialog, ForceIpModeOffersTheAdapterAddressPlusOne) {
    open(noGoodCamera());
    EXPECT_EQ(dialog_->mode(), CIPConfigDlg::Mode::ForceIp);
    EXPECT_EQ(text("1013"), "169.254.1.2");
    EXPECT_EQ(text("1014"), "255.255.255.0");
    EXPECT_EQ(text("1015"), "0.0.0.0");
    EXPECT_EQ(text("1017"), "ForceIP");
    EXPECT_EQ(text("1018"), "Temporal IP Address");
    EXPECT_EQ(text("1019"), "Temporal Subnet Mask");
    EXPECT_EQ(text("1020"), "Temporal Default Gateway");
    EXPECT_FALSE(enabled("1011"));
    EXPECT_FALSE(enabled("1012"));
    EXPECT_TRUE(enabled("1015"));
    EXPECT_FALSE(enabled("1010"));
}

TEST_F(IpConfigDialog, NoCameraFormHasAnEditableMacAndStartsAtZeroPlusOne) {
    open(CIPConfigDlg::noCameraRecord());
    EXPECT_EQ(dialog_->mode(), CIPConfigDlg::Mode::ForceIp);
    EXPECT_TRUE(enabled("1010"));
    EXPECT_EQ(text("1010"), "000000000000");
    EXPECT_TRUE(checked("1011"));
    EXPECT_FALSE(enabled("1011"));
    EXPECT_EQ(text("1013"), "0.0.0.1");
    EXPECT_EQ(text("1014"), "0.0.0.0");
    EXPECT_EQ(text("1015"), "0.0.0.0");
}

struct CheckBoxCase {
    const char* name;
    bool dhcp, persistent; // before
    const char* clicked;   // "1011" or "1012"
    bool dhcpAfter, persistentAfter;
};

class CheckBoxRule : public IpConfigDialog, public ::testing::WithParamInterface<CheckBoxCase> {};

TEST_P(CheckBoxRule, DhcpAndPersistentAreNeverBothChecked) {
    CameraRecord camera = goodCamera();
    camera.dhcp = GetParam().dhcp ? 1 : 0;
    camera.persistentIp = GetParam().persistent ? 1 : 0;
    open(camera);
    click(GetParam().clicked);
    EXPECT_EQ(checked("1011"), GetParam().dhcpAfter);
    EXPECT_EQ(checked("1012"), GetParam().persistentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, CheckBoxRule,
    ::testing::Values(CheckBoxCase{"CheckDhcpClearsPersistent", false, true, "1011", true, false},
                      CheckBoxCase{"CheckPersistentClearsDhcp", true, false, "1012", false, true},
                      CheckBoxCase{"ClearDhcpLeavesPersistent", true, false, "1011", false, false},
                      CheckBoxCase{"ClearPersistentLeavesDhcp", false, true, "1012", false, false},
                      CheckBoxCase{"CheckDhcpFromNone", false, false, "1011", true, false}),
    test::CaseName{});

TEST_F(IpConfigDialog, WriteSendsTheEnteredValuesStaysOpenAndReportsSuccess) {
    open(goodCamera());
    dialog_->show();
    setText("1013", "169.254.1.40");
    setText("1016", "a-very-long-camera-name");
    click("1011");
    apply();
    ASSERT_EQ(net_.writes.size(), 7U);
    EXPECT_EQ(std::string(net_.writes[1].name.begin(), net_.writes[1].name.end()),
              std::string("a-very-long-cam") + std::string(1, '\0'));
    EXPECT_EQ(net_.writes[2].value, 6U) << "DHCP checked";
    EXPECT_EQ(net_.writes[3].value, ip("169.254.1.40"));
    EXPECT_EQ(net_.writes[0].reqId, 10) << "the dialog works on its copy of the counter";
    EXPECT_EQ(net_.log.back(), "Message Success");
    EXPECT_EQ(net_.log[net_.log.size() - 2], "ForceIP 000C00000001 169.254.1.40 255.255.255.0 169.254.1.254");
    EXPECT_EQ(boxes_.icons.back(), MessageIcon::Information);
    EXPECT_TRUE(dialog_->isVisible()) << "Write mode stays open";
    EXPECT_EQ(dialog_->counter().peek(), 18);
}

TEST_F(IpConfigDialog, UnansweredPrivilegeFallsBackToForceIpWithTheEnteredValues) {
    net_.writeResults = {ERR_NO_ANSWER};
    open(goodCamera());
    setText("1013", "169.254.1.41");
    setText("1015", "0.0.0.0");
    apply();
    EXPECT_EQ(net_.writes.size(), 1U) << "no register written";
    EXPECT_EQ(net_.log, (std::vector<std::string>{
                            "WriteReg 0A00=2",
                            "Message Cannot communicate with the camera. This software will try FORCE_IP",
                            "ForceIP 000C00000001 169.254.1.41 255.255.255.0 0.0.0.0"}));
}

TEST_F(IpConfigDialog, OtherPrivilegeErrorIsShownInHex) {
    net_.writeResults = {ERR_ACK_ID};
    open(goodCamera());
    apply();
    EXPECT_EQ(boxes_.texts, (std::vector<QString>{"Error 7003"}));
    EXPECT_EQ(boxes_.icons.back(), MessageIcon::Error);
}

TEST_F(IpConfigDialog, ForceIpButtonSendsAndClosesTheDialog) {
    open(noGoodCamera());
    dialog_->show();
    setText("1013", "169.254.1.33");
    apply();
    EXPECT_EQ(net_.log,
              (std::vector<std::string>{"ForceIP 000C00000001 169.254.1.33 255.255.255.0 0.0.0.0"}));
    EXPECT_EQ(net_.forces[0].reqId, 10);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(IpConfigDialog, ForceIpClosesAboutOneSecondAfterTheClickAndStaysResponsiveMeanwhile) {
    using namespace std::chrono_literals;
    dialog_ = std::make_unique<CIPConfigDlg>(noGoodCamera(), net_.OpenCommandChannel(), net_, boxes_,
                                             RequestIdCounter{});
    dialog_->show();
    const auto clicked = std::chrono::steady_clock::now();
    click("1017");
    EXPECT_TRUE(dialog_->busy());
    EXPECT_FALSE(enabled("1") || enabled("1017")) << "nothing to click while the ForceIP runs";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    dialog_->reject(); // Escape or the close box
    EXPECT_TRUE(dialog_->isVisible()) << "the dialog closes itself when the wait is over";
    bool timerFired = false;
    QTimer::singleShot(0, dialog_.get(), [&] { timerFired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->isVisible(); }, 5000));
    const auto elapsed = std::chrono::steady_clock::now() - clicked;
    EXPECT_TRUE(timerFired) << "events are processed during the wait";
    EXPECT_EQ(net_.forces.size(), 1U);
    EXPECT_GE(elapsed, 1000ms) << "the camera gets a second to take its address before the rescan";
    EXPECT_LT(elapsed, 3000ms);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(dialog_->counter().peek(), 2) << "the worker's ids come back to the dialog";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(IpConfigDialog, WriteRunsWhileTheDialogStaysResponsiveAndCannotBeClosed) {
    test::NetworkGate gate;
    net_.onWrite = [&] { gate.pass(); };
    open(goodCamera());
    dialog_->show();
    gate.hold();
    click("1017");
    ASSERT_TRUE(gate.waitForArrivals(1)) << "the privilege request";
    EXPECT_TRUE(dialog_->busy());
    EXPECT_FALSE(enabled("1017") || enabled("1") || enabled("1016"));
    dialog_->reject();
    EXPECT_TRUE(dialog_->isVisible());
    bool timerFired = false;
    QTimer::singleShot(0, dialog_.get(), [&] { timerFired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 2000)) << "events are processed during the write";
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->busy(); }, 5000));
    EXPECT_EQ(boxes_.texts, (std::vector<QString>{"Success"}));
    EXPECT_TRUE(enabled("1017") && enabled("1") && enabled("1016") && enabled("1011"));
    EXPECT_FALSE(enabled("1010")) << "the MAC of a selected camera stays fixed";
    EXPECT_TRUE(dialog_->isVisible()) << "Write mode stays open";
    EXPECT_EQ(dialog_->counter().peek(), 10 + 7 + 1) << "seven writes and the ForceIP took ids";
}

TEST_F(IpConfigDialog, DestroyingTheDialogDuringTheForceIpWaitEndsItsWorker) {
    using namespace std::chrono_literals;
    dialog_ = std::make_unique<CIPConfigDlg>(noGoodCamera(), net_.OpenCommandChannel(), net_, boxes_,
                                             RequestIdCounter{});
    dialog_->setForceIpSettleTime(60s);
    dialog_->show();
    click("1017");
    ASSERT_TRUE(dialog_->busy());
    const auto destroying = std::chrono::steady_clock::now();
    dialog_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - destroying, 5s) << "the settle wait is cut short";
    QCoreApplication::processEvents(); // the worker's result must not reach the destroyed dialog
    EXPECT_EQ(net_.forces.size(), 1U);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(IpConfigDialog, ReadOnlyFieldsLookReadOnly) {
    open(goodCamera());
    dialog_->show();
    const QColor editable = control<QLineEdit>("1016")->palette().color(QPalette::Base);
    for (const char* number : {"1008", "1009"}) {
        auto* field = control<QLineEdit>(number);
        EXPECT_TRUE(field->isReadOnly()) << number;
        EXPECT_EQ(field->palette().color(QPalette::Base), dialog_->palette().color(QPalette::Window))
            << number;
        EXPECT_NE(field->palette().color(QPalette::Base), editable) << number;
        // What is painted, not only what is asked for: the middle of the field, away from its text.
        const QImage image = field->grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() / 2),
                  dialog_->palette().color(QPalette::Window))
            << number;
    }
}

TEST_F(IpConfigDialog, TypedMacIsTheTargetWithoutACamera) {
    open(CIPConfigDlg::noCameraRecord());
    setText("1010", "000c00abcdef");
    apply();
    ASSERT_EQ(net_.forces.size(), 1U);
    EXPECT_EQ(formatMac(net_.forces[0].mac), "000C00ABCDEF");
    EXPECT_EQ(net_.forces[0].ip, 1U);
}

TEST_F(IpConfigDialog, BadMacIsReportedAndNothingIsSent) {
    open(CIPConfigDlg::noCameraRecord());
    dialog_->show();
    setText("1010", "00:0C:00:AB");
    click("1017");
    EXPECT_EQ(net_.log, (std::vector<std::string>{"Message " + std::string(kMsgBadMac)}));
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(IpConfigDialog, IpFieldRejectsWhatCannotBeAnAddress) {
    open(goodCamera());
    auto* field = control<IpAddressEdit>("1013");
    int pos = 0;
    QString input = "256.1.1.1";
    EXPECT_EQ(field->validator()->validate(input, pos), QValidator::Invalid);
    input = "169.254.";
    EXPECT_EQ(field->validator()->validate(input, pos), QValidator::Intermediate);
    input = "169.254.1.x";
    EXPECT_EQ(field->validator()->validate(input, pos), QValidator::Invalid);
    field->setText("169.254");
    EXPECT_EQ(field->address(), ip("169.254.0.0")) << "empty octets read as zero";
}

} // namespace
} // namespace wendal
