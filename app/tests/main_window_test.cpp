// The main window: its page and links, "-Embedding", the about box and the exit and close questions.
#include "shell/about_dlg.h"
#include "shell/task_page.h"
#include "shell/varda_software_app.h"
#include "support/fake_camera_window.h"
#include "support/shell_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace varda::testing {
namespace {

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, PageHoldsTheHeadingsTheBannerAndTheFourLinks) {
    CVardaSoftwareDlg& main = window();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Varda-Software"));
    EXPECT_EQ(main.tree().objectName(), QStringLiteral("1002"));
    const TaskPage& page = main.page();
    const QString text = page.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Devices")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tasks")));
    const QImage banner = page.document()
                              ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("DALO_FRONT")))
                              .value<QImage>();
    EXPECT_EQ(banner.size(), QSize(776, 80));

    EXPECT_EQ(page.elementText(QStringLiteral("discover")), QStringLiteral("Search for connected devices"));
    EXPECT_EQ(page.elementText(QStringLiteral("open")), QStringLiteral("Open selected device"));
    EXPECT_EQ(page.elementText(QStringLiteral("about")), QStringLiteral("About Varda-Software"));
    EXPECT_EQ(page.elementText(QStringLiteral("exit")), QStringLiteral("Exit Varda-Software"));
    EXPECT_FALSE(page.isElementDisabled(QStringLiteral("discover")));
    EXPECT_TRUE(page.isElementDisabled(QStringLiteral("open")));
    EXPECT_FALSE(page.hasElement(QStringLiteral("maintenance")));
}

TEST_F(MainWindowTest, TreeSitsBelowTheDevicesHeadingInsideTheWindow) {
    CVardaSoftwareDlg& main = window();
    main.show();
    const QRect tree = main.tree().geometry();
    EXPECT_GT(tree.top(), 80);
    EXPECT_TRUE(main.rect().contains(tree));
}

TEST_F(MainWindowTest, EmbeddingStartsWithAnEmptyTreeUntilDiscoverIsClicked) {
    producer.interfaces = {FakeInterface{"GigE Vision\\lo", {device("Dev::A::MAC000000000001")}}};
    window(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->tree().topLevelItemCount(), 0);
    EXPECT_EQ(producer.callCount("TLOpen"), 0);

    clickLink("discover");
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
    EXPECT_NE(findItem(QStringLiteral("Dev::A::MAC000000000001")), nullptr);
}

TEST_F(MainWindowTest, WithoutEmbeddingTheFirstDiscoveryRunsOnceTheWindowIsUp) {
    producer.interfaces = {FakeInterface{"GigE Vision\\lo", {device("Dev::A::MAC000000000001")}}};
    window(true);
    EXPECT_EQ(producer.callCount("TLOpen"), 0) << "the discovery is posted, not run in the constructor";
    QCoreApplication::processEvents();
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
    EXPECT_NE(findItem(QStringLiteral("Dev::A::MAC000000000001")), nullptr);
}

TEST_F(MainWindowTest, UnregisterSwitchEndsWithoutAWindowOrAProducerCall) {
    CVardaSoftwareApp app(producer, boxes);
    EXPECT_EQ(app.run({QStringLiteral("/UnregServer")}), 0);
    EXPECT_EQ(producer.callCount("TLOpen"), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, OpenLinkFollowsTheSelection) {
    producer.interfaces = {FakeInterface{"GigE Vision\\lo", {device("Dev::A::MAC000000000001")}}};
    window().DiscoverDevices();
    EXPECT_FALSE(dlg->page().isElementDisabled(QStringLiteral("open")));
    dlg->tree().setCurrentItem(findItem(QStringLiteral("lo")));
    EXPECT_TRUE(dlg->page().isElementDisabled(QStringLiteral("open")));
    dlg->tree().setCurrentItem(findItem(QStringLiteral("GigE Vision")));
    EXPECT_TRUE(dlg->page().isElementDisabled(QStringLiteral("open")));
    dlg->tree().setCurrentItem(findItem(QStringLiteral("Dev::A::MAC000000000001")));
    EXPECT_FALSE(dlg->page().isElementDisabled(QStringLiteral("open")));
}

TEST_F(MainWindowTest, OpenIsDisabledWhenTheDeviceIsDeselected) {
    producer.interfaces = {FakeInterface{"GigE Vision\\lo", {device("Dev::A::MAC000000000001")}}};
    window().show();
    dlg->DiscoverDevices();
    QTreeWidgetItem* item = findItem(QStringLiteral("Dev::A::MAC000000000001"));
    ASSERT_TRUE(item->isSelected());
    // Ctrl+click takes the selection off the item; it stays the current item all the same.
    const QPoint centre = dlg->tree().visualItemRect(item).center();
    QTest::mouseClick(dlg->tree().viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
    ASSERT_FALSE(item->isSelected());
    EXPECT_TRUE(dlg->page().isElementDisabled(QStringLiteral("open")));
}

TEST_F(MainWindowTest, OpenStopsThePollEvenWithoutADevice) {
    window().DiscoverDevices();
    ASSERT_TRUE(dlg->pollTimer().isActive());
    clickLink("open"); // disabled: nothing happens
    EXPECT_TRUE(dlg->pollTimer().isActive());
    dlg->OpenSelectedDevice();
    EXPECT_FALSE(dlg->pollTimer().isActive());
}

TEST_F(MainWindowTest, AboutBoxShowsTheVersion) {
    window();
    QString title;
    QString version;
    QString secondLine;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        version = about->findChild<QLabel*>(QStringLiteral("1056"))->text();
        secondLine = about->findChild<QLabel*>(QStringLiteral("1068"))->text();
        about->accept();
    });
    clickLink("about");
    EXPECT_EQ(title, QStringLiteral("About Varda-Software"));
    EXPECT_EQ(version, QStringLiteral("Varda-Software version 1.1.4.0"));
    EXPECT_FALSE(secondLine.isEmpty());
}

// Exit link and close box: both ask before closing open camera windows.
struct QuitCase {
    const char* name;
    bool viaExitLink;
    BoxAnswer answer;
};

class QuitTest : public ShellTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, AsksWhileCameraWindowsAreOpen) {
    CVardaSoftwareDlg& main = window();
    main.show();
    QPointer<CameraWindow> camera = main.cameraWindows().registerWindow(std::make_unique<FakeCameraWindow>());
    main.cameraWindows().setLastOpened(camera);
    boxes.answers = {GetParam().answer};

    if (GetParam().viaExitLink)
        clickLink("exit");
    else
        main.reject();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("This will close all open camera windows\n\nContinue?"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Varda-Software"));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Question);
    EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::YesNo);
    if (GetParam().answer == BoxAnswer::No) {
        EXPECT_TRUE(main.isVisible());
        EXPECT_FALSE(camera.isNull());
        EXPECT_EQ(main.cameraWindows().count(), 1u);
    } else {
        EXPECT_FALSE(main.isVisible());
        EXPECT_EQ(main.result(), QDialog::Rejected);
        EXPECT_TRUE(camera.isNull());
        EXPECT_EQ(main.cameraWindows().count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitTest,
                         ::testing::Values(QuitCase{"ExitNo", true, BoxAnswer::No},
                                           QuitCase{"ExitYes", true, BoxAnswer::Yes},
                                           QuitCase{"CloseNo", false, BoxAnswer::No},
                                           QuitCase{"CloseYes", false, BoxAnswer::Yes}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(MainWindowTest, ExitWithoutCameraWindowsEndsWithoutAsking) {
    CVardaSoftwareDlg& main = window();
    main.show();
    clickLink("exit");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(main.isVisible());
}

} // namespace
} // namespace varda::testing
