// DiscoverDevices and PollDeviceChanges over a scripted producer: the tree, images, tips, selection,
// every failure text and the poll's rules.
#include "shell/task_page.h"
#include "support/fake_camera_window.h"
#include "support/shell_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <functional>

namespace varda::testing {
namespace {

using DiscoveryTest = ShellTest;

// Each expected line ends with an item's text, and its first number is the item's level, from 0 at
// the root to 3 at a device. The root's text appears as "*" in each case, so the expectations do
// not depend on the machine the test runs on.
struct ShapeCase {
    const char* name;
    std::vector<FakeInterface> interfaces;
    std::vector<std::string> lines;
    const char* selected; // text of the selected item, or null
};

class TreeShapeTest : public ShellTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TreeShapeTest, BuildsComputerGroupsInterfacesAndDevices) {
    // The producer is scripted before the discovery reads it. Tests on this fixture go through
    // window() first and use dlg only afterwards, so keep that order in new ones.
    producer.interfaces = GetParam().interfaces;
    window().DiscoverDevices();
    EXPECT_EQ(treeLines(), GetParam().lines);
    const QTreeWidgetItem* current = dlg->tree().selectedItem();
    // The null case needs its own branch, because comparing a std::string with a null const char*
    // is undefined behaviour.
    if (GetParam().selected == nullptr)
        EXPECT_EQ(current, nullptr);
    else
        EXPECT_EQ(current != nullptr ? current->text(0).toStdString() : "", GetParam().selected);
    // Everything that has children is expanded.
    for (QTreeWidgetItemIterator it(&dlg->tree()); *it != nullptr; ++it)
        EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded()) << (*it)->text(0).toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
    // A balance of zero means that each open had its close, including the second open of an
    // interface made by the probe while the listing still holds it.
    EXPECT_EQ(producer.openInterfaces(), 0u) << "every interface opened is closed";
    EXPECT_EQ(producer.openDevices(), 0u) << "every probe closes its device";
}

// The name is split at the backslash: "GigE Vision\lo" becomes group "GigE Vision" with interface
// "lo" below it. A group is found again by its text even when another came between, so "eth1"
// lands beside "lo" and ahead of "Other TL". The selection ends on the last device listed, and an
// interface without devices leaves it alone: in the final case "b" comes last, yet MAC000000000002
// stays selected.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TreeShapeTest,
    ::testing::Values(
        ShapeCase{"NoInterfaces", {}, {"0:0:*"}, nullptr},
        ShapeCase{
            "OneGroupSharedByTwoInterfaces",
            {FakeInterface{"GigE Vision\\lo 127.0.0.1/8", {ShellTest::device("V::A::MAC000000000001")}},
             FakeInterface{"GigE Vision\\eth0 169.254.1.1/16", {ShellTest::device("V::B::MAC000000000002")}}},
            {"0:0:*", "1:1:GigE Vision", "2:2:lo 127.0.0.1/8", "3:3:V::A::MAC000000000001",
             "2:2:eth0 169.254.1.1/16", "3:3:V::B::MAC000000000002"},
            "V::B::MAC000000000002"},
        ShapeCase{"EachGroupTextItsOwnGroup",
                  {FakeInterface{"GigE Vision\\lo", {}}, FakeInterface{"Other TL\\x", {}},
                   FakeInterface{"GigE Vision\\eth1", {}}},
                  {"0:0:*", "1:1:GigE Vision", "2:2:lo", "2:2:eth1", "1:1:Other TL", "2:2:x"},
                  nullptr},
        ShapeCase{"NameWithoutBackslashIsBothGroupAndInterface",
                  {FakeInterface{"loopback", {}}},
                  {"0:0:*", "1:1:loopback", "2:2:loopback"},
                  nullptr},
        ShapeCase{
            "EmptyInterfaceKeepsTheEarlierSelection",
            {FakeInterface{
                 "G\\a",
                 {ShellTest::device("V::A::MAC000000000001"), ShellTest::device("V::A::MAC000000000002")}},
             FakeInterface{"G\\b", {}}},
            {"0:0:*", "1:1:G", "2:2:a", "3:3:V::A::MAC000000000001", "3:3:V::A::MAC000000000002", "2:2:b"},
            "V::A::MAC000000000002"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The text depends on the machine, so only its bounds can be checked: not empty, and at most 260
// characters.
TEST_F(DiscoveryTest, RootCarriesTheComputersName) {
    window().DiscoverDevices();
    ASSERT_EQ(dlg->tree().topLevelItemCount(), 1);
    const QString name = dlg->tree().topLevelItem(0)->text(0);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 260);
}

// One device and what its probe should conclude. The privilege value alone does not decide: 2
// yields an available device when control can be taken and one controlled elsewhere when it is
// refused, which is why refuseControl is a separate input.
struct AccessCase {
    const char* name;
    std::uint32_t privilege;
    bool refuseControl;
    bool unreadable;
    TreeImage image;
    // This expectation counts twice: whether the item carries a record, and whether the "open"
    // link is enabled.
    bool record;
};

class DeviceAccessTest : public ShellTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(DeviceAccessTest, ImageAndRecordFollowThePrivilegeRegister) {
    FakeDevice camera = device("V::A::MAC000000000001", GetParam().privilege);
    camera.refuseControl = GetParam().refuseControl;
    // Without this block the device still opens but its register cannot be read. That counts as
    // not accessible, unlike a device that fails to open at all, which
    // ProbeFailuresBeforeItsCloseAreSilent expects to stay available.
    if (GetParam().unreadable)
        camera.registers.blocks.erase(0xA00);
    // The braces copy camera into the producer, so changes to it have to be made above this line.
    // Later changes must go through producer.interfaces instead.
    producer.interfaces = {FakeInterface{"G\\lo", {camera}}};
    window().DiscoverDevices();
    const QTreeWidgetItem* item = findItem(QStringLiteral("V::A::MAC000000000001"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(DeviceTree::image(item), GetParam().image);
    const auto record = DeviceTree::record(item);
    EXPECT_EQ(record.has_value(), GetParam().record);
    if (record) {
        // The record keeps the full name "G\lo", although the tree shows only "lo" for the
        // interface, so the tree's text cannot stand in for it.
        EXPECT_EQ(record->interfaceName, "G\\lo");
        EXPECT_EQ(record->deviceName, "V::A::MAC000000000001");
    }
    // The only device is also the selected one after a discovery, so the link's state reflects
    // this item: enabled exactly when there is a record to open.
    EXPECT_EQ(dlg->page().isElementDisabled(QStringLiteral("open")), !GetParam().record);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Value 1 loses the record, while 2 keeps it whether or not control is refused. 0x200 has neither
// of the two lowest bits set and must give the same result as 0, so the register has to be tested
// by its bits and not compared with zero.
INSTANTIATE_TEST_SUITE_P(
    Privileges, DeviceAccessTest,
    ::testing::Values(AccessCase{"Free", 0, false, false, TreeImage::DeviceAvailable, true},
                      AccessCase{"ControlTakenBack", 2, false, false, TreeImage::DeviceAvailable, true},
                      AccessCase{"ControlledElsewhere", 2, true, false, TreeImage::DeviceControlledElsewhere,
                                 true},
                      AccessCase{"Exclusive", 1, false, false, TreeImage::DeviceNotAccessible, false},
                      AccessCase{"Unreadable", 0, false, true, TreeImage::DeviceNotAccessible, false},
                      AccessCase{"OtherBits", 0x200, false, false, TreeImage::DeviceAvailable, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The serial here is 16 characters long and must come out whole, down to its final X.
// SerialEndsAtItsFirstZeroByte covers the shorter kind.
TEST_F(DiscoveryTest, TipListsTheDetailsOfTheDevice) {
    FakeDevice camera = device("Dalo::X200::MAC00112233AABB", 0, "SN-000123456789X");
    camera.vendor = "Dalo";
    camera.model = "X200";
    camera.version = "2.1";
    camera.ip = "169.254.3.4";
    camera.url = "Local:x200.zip;8000;1a2b";
    producer.interfaces = {FakeInterface{"G\\lo", {camera}}};
    window().DiscoverDevices();
    const QTreeWidgetItem* item = findItem(QStringLiteral("Dalo::X200::MAC00112233AABB"));
    ASSERT_NE(item, nullptr);
    // The layout is exact: the device name, an empty line, then one line per detail, with no line
    // break after the last.
    EXPECT_EQ(dlg->tree().tip(item).toStdString(),
              "Dalo::X200::MAC00112233AABB\n\nVendor: Dalo\nModel: X200\nVersion: 2.1\nID: SN-000123456789X\n"
              "IP: 169.254.3.4\nXML: Local:x200.zip;8000;1a2b");
    EXPECT_TRUE(dlg->tree().tip(findItem(QStringLiteral("lo"))).isEmpty()) << "only devices have tips";
}

TEST_F(DiscoveryTest, TipRequestShowsTheMapsTextForDevicesOnlyAndAsPlainText) {
    FakeDevice camera = device("V::A::MAC000000000001");
    // Markup in a device's own text must reach the user as typed. If it went into the tooltip
    // unescaped, Qt would render the bold tag and the image instead of showing them.
    camera.vendor = "<b>Bold</b> & <img src=x>";
    producer.interfaces = {FakeInterface{"G\\lo", {camera}}};
    // The window is shown before any tip is asked for, so that the item rectangles and the global
    // position come from a laid-out tree.
    window().show();
    dlg->DiscoverDevices();
    DeviceTree& tree = dlg->tree();
    // Acts like a mouse resting on the item with this text and returns the tip as read on screen,
    // or a null string when no tooltip appeared.
    const auto ask = [&tree](const QString& text) {
        const QRect rect =
            tree.visualItemRect(tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive).first());
        // QHelpEvent takes the position twice, first relative to the receiving widget and then in
        // global coordinates. Both refer to the viewport, because visualItemRect answers in
        // viewport coordinates.
        QHelpEvent help(QEvent::ToolTip, rect.center(), tree.viewport()->mapToGlobal(rect.center()));
        // sendEvent delivers before it returns, so the tooltip's state can be read on the next
        // line without running the event loop.
        QCoreApplication::sendEvent(tree.viewport(), &help);
        if (!QToolTip::isVisible())
            return QString();
        // What the user reads: the tip as the tooltip renders it.
        QTextDocument rendered;
        // Parsing the tooltip's text as HTML and reading it back as plain text undoes the
        // escaping: "&lt;b&gt;" becomes "<b>" again, while a tag that was left unescaped would
        // vanish from the result.
        rendered.setHtml(QToolTip::text());
        return rendered.toPlainText();
    };
    // The interface first: a tip once shown fades out only after a while.
    EXPECT_TRUE(ask(QStringLiteral("lo")).isEmpty());
    const QString shown = ask(QStringLiteral("V::A::MAC000000000001"));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, tree.tip(findItem(QStringLiteral("V::A::MAC000000000001"))));
    // The line break after the vendor is part of the match, so the conversion to HTML has to keep
    // the lines apart as well as escape the text.
    EXPECT_TRUE(shown.contains(QStringLiteral("Vendor: <b>Bold</b> & <img src=x>\n"))) << shown.toStdString();
}

// Matching the line break right after SHORT shows that nothing behind the zero byte slips into the
// tip.
TEST_F(DiscoveryTest, SerialEndsAtItsFirstZeroByte) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001", 0, "SHORT")}}};
    window().DiscoverDevices();
    EXPECT_TRUE(dlg->tree()
                    .tip(findItem(QStringLiteral("V::A::MAC000000000001")))
                    .contains(QStringLiteral("\nID: SHORT\nIP:")));
}

// The tip and the access check are independent results of the probe: when the details fail, only
// the tip is lost and the device can still be opened.
TEST_F(DiscoveryTest, DeviceWithUnreadableDetailsHasNoTipButKeepsImageAndRecord) {
    FakeDevice camera = device("V::A::MAC000000000001");
    camera.failInfo = true;
    producer.interfaces = {FakeInterface{"G\\lo", {camera}}};
    window().DiscoverDevices();
    const QTreeWidgetItem* item = findItem(QStringLiteral("V::A::MAC000000000001"));
    EXPECT_TRUE(dlg->tree().tip(item).isEmpty());
    EXPECT_EQ(DeviceTree::image(item), TreeImage::DeviceAvailable);
    EXPECT_TRUE(DeviceTree::record(item).has_value());
}

TEST_F(DiscoveryTest, ProbeFailuresBeforeItsCloseAreSilent) {
    producer.interfaces = {
        FakeInterface{"G\\lo", {device("V::A::MAC000000000001"), device("V::A::MAC000000000002")}}};
    // The failure holds for each later call of that name, not just the next, so it meets the
    // second device too.
    producer.failCall("TLOpenDevice", -4); // both probes cannot open their device
    window().DiscoverDevices();
    EXPECT_TRUE(boxes.boxes.empty());
    // Looking at the second device also shows that the first failed probe did not end the listing.
    const QTreeWidgetItem* item = findItem(QStringLiteral("V::A::MAC000000000002"));
    ASSERT_NE(item, nullptr);
    // A device that could not be opened keeps the available image and its record. Only a probe
    // that gets as far as reading the register may downgrade them.
    EXPECT_EQ(DeviceTree::image(item), TreeImage::DeviceAvailable);
    EXPECT_TRUE(DeviceTree::record(item).has_value());
    EXPECT_TRUE(dlg->tree().tip(item).isEmpty());
    // The probe's interface was already open when opening the device failed, so it has to be
    // closed on that path too.
    EXPECT_EQ(producer.openInterfaces(), 0u);
}

// One failing producer call, the message it leads to, and the part of the tree already built by
// then, which stays on screen.
struct FailureCase {
    const char* name;
    const char* call;
    int skip; // successful calls of that name before the failing one
    const char* text;
    std::vector<std::string> treeLeft;
};

class DiscoveryFailureTest : public ShellTest, public ::testing::WithParamInterface<FailureCase> {};

// One interface with one device. Call order: TLOpen, TLGetNumInterfaces, TLGetInterfaceName,
// TLOpenInterface (listing), TLGetNumDevices, TLGetDeviceName, TLOpenInterface (probe),
// TLCloseInterface (probe), TLCloseInterface (listing).
TEST_P(DiscoveryFailureTest, EndsWithTheStepsTextInAnErrorBoxAfterHidingTheWaitWindow) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    // The skip count tells apart calls that share a name. With TLCloseInterface, 0 fails the
    // probe's close and 1 lets that pass and fails the listing's.
    producer.failCall(GetParam().call, -6, GetParam().skip);
    window().DiscoverDevices();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The step's text comes first and the error name after the colon. The suffix is the same for
    // each row because each injects the same code, -6.
    EXPECT_EQ(boxes.boxes[0].text.toStdString(), std::string(GetParam().text) + ": GC_ERR_ERROR");
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
    // The flag belongs to the recorded box, so it tells whether the wait window was still up when
    // the box appeared, not how things stood after the discovery.
    EXPECT_FALSE(boxes.boxes[0].waitWindowVisible);
    EXPECT_EQ(treeLines(), GetParam().treeLeft);
    EXPECT_FALSE(dlg->discoveryRunning());
    // A failed discovery must restart the poll just as a successful one does; otherwise one error
    // would end the automatic refresh.
    EXPECT_TRUE(dlg->pollTimer().isActive());
    EXPECT_EQ(dlg->pollTimer().interval(), CVardaSoftwareDlg::kPollIntervalMs);
    EXPECT_TRUE(dlg->isEnabled()) << "the wait scope gave the window back";
}

// The remaining tree shows the order of the steps. Up to the interface count there is not even a
// root; the group and interface items appear once the name is known and before the interface is
// opened; the device item is in place before its probe closes the interface. Moving a step in the
// discovery changes these lists.
INSTANTIATE_TEST_SUITE_P(
    Calls, DiscoveryFailureTest,
    ::testing::Values(
        FailureCase{"TLOpen", "TLOpen", 0, "Failed to open CORVAN", {}},
        FailureCase{
            "TLGetNumInterfaces", "TLGetNumInterfaces", 0, "Failed to get the number of the interfaces", {}},
        FailureCase{
            "TLGetInterfaceName", "TLGetInterfaceName", 0, "Failed to obtain interface name", {"0:0:*"}},
        FailureCase{"TLOpenInterface",
                    "TLOpenInterface",
                    0,
                    "Failed to open interface",
                    {"0:0:*", "1:1:G", "2:2:lo"}},
        FailureCase{"TLGetNumDevices",
                    "TLGetNumDevices",
                    0,
                    "Failed to get the number of the devices",
                    {"0:0:*", "1:1:G", "2:2:lo"}},
        FailureCase{"TLGetDeviceName",
                    "TLGetDeviceName",
                    0,
                    "Failed to obtain device name",
                    {"0:0:*", "1:1:G", "2:2:lo"}},
        FailureCase{"ProbeTLCloseInterface",
                    "TLCloseInterface",
                    0,
                    "Failed to close interface",
                    {"0:0:*", "1:1:G", "2:2:lo", "3:3:V::A::MAC000000000001"}},
        FailureCase{"ListingTLCloseInterface",
                    "TLCloseInterface",
                    1,
                    "Failed to close interface",
                    {"0:0:*", "1:1:G", "2:2:lo", "3:3:V::A::MAC000000000001"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// After an error the producer stays open, and the next discovery does the closing before it opens
// again.
TEST_F(DiscoveryTest, FailureKeepsTheProducerOpenAndTheNextDiscoveryClosesIt) {
    producer.interfaces = {FakeInterface{"G\\lo", {}}};
    producer.failCall("TLGetNumInterfaces", -6);
    window().DiscoverDevices();
    EXPECT_TRUE(producer.producerOpen());
    EXPECT_EQ(producer.callCount("TLClose"), 0);

    // A new script for the same call replaces the old one; code 0 after 1000 skipped calls leaves
    // it succeeding for the rest of the test.
    producer.failCall("TLGetNumInterfaces", 0, 1000); // no more failures
    dlg->DiscoverDevices();
    // Two discoveries have run but only one close is counted, so a successful discovery also
    // leaves the producer open.
    EXPECT_EQ(producer.callCount("TLClose"), 1);
    EXPECT_EQ(treeLines(), (std::vector<std::string>{"0:0:*", "1:1:G", "2:2:lo"}));
}

TEST_F(DiscoveryTest, RediscoveryForgetsTheOldTips) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    window().DiscoverDevices();
    ASSERT_FALSE(dlg->tree().tip(findItem(QStringLiteral("V::A::MAC000000000001"))).isEmpty());
    // The device keeps its name and only its details fail now, so a tip left over from the first
    // run would be found under the same name below.
    producer.interfaces[0].devices[0].failInfo = true;
    dlg->DiscoverDevices();
    EXPECT_TRUE(dlg->tree().tip(findItem(QStringLiteral("V::A::MAC000000000001"))).isEmpty());
}

TEST_F(DiscoveryTest, DiscoverLinkWithCameraWindowsOpenAndNoChangesNothing) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    window().DiscoverDevices();
    // The unique_ptr hands the window over to cameraWindows(); camera is a plain pointer, needed
    // only to mark the window as last opened.
    CameraWindow* camera = dlg->cameraWindows().registerWindow(std::make_unique<FakeCameraWindow>());
    dlg->cameraWindows().setLastOpened(camera);
    boxes.answers = {BoxAnswer::No};
    clickLink("discover");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The number of TLOpen calls serves in these tests as the number of discoveries, since each
    // one that gets under way opens the producer once. It stays at 1 here because No stops the
    // link's request before that point.
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
    EXPECT_EQ(dlg->cameraWindows().count(), 1u);

    boxes.answers = {BoxAnswer::Yes};
    clickLink("discover");
    EXPECT_EQ(producer.callCount("TLOpen"), 2);
    // Yes closes the registered windows first and then runs the discovery.
    EXPECT_EQ(dlg->cameraWindows().count(), 0u);
    EXPECT_TRUE(dlg->pollTimer().isActive()) << "closing all windows forgot the last opened one";
}

TEST_F(DiscoveryTest, RequestsDuringADiscoveryReturnAtOnce) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    // Guards against running the requests twice: if the inner DiscoverDevices did start a
    // discovery, its own TLGetNumDevices would come back into this hook.
    bool nested = false;
    producer.onCall = [&](const std::string& call) {
        if (call != "TLGetNumDevices" || nested)
            return;
        nested = true;
        // The call runs beside the GUI thread; the requests come from it, as a queued message would.
        runOnGuiThread([&] {
            EXPECT_TRUE(dlg->discoveryRunning());
            EXPECT_FALSE(dlg->isEnabled()) << "the wait window disables the main window";
            // Neither request may start anything while the outer discovery is running. A second
            // start would show up as a second TLOpen in the count below.
            dlg->DiscoverDevices();
            dlg->PollDeviceChanges();
            EXPECT_FALSE(dlg->pollTimer().isActive()) << "a poll during a discovery stops its timer";
        });
    };
    window().DiscoverDevices();
    // Without this check the test would pass even if the hook never ran, because the expectations
    // inside it would simply be skipped.
    EXPECT_TRUE(nested);
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
    EXPECT_EQ(treeLines(),
              (std::vector<std::string>{"0:0:*", "1:1:G", "2:2:lo", "3:3:V::A::MAC000000000001"}));
    EXPECT_TRUE(dlg->pollTimer().isActive()) << "the discovery restarts the poll when it ends";
    EXPECT_TRUE(dlg->isEnabled());
}

// The hook is installed after the first discovery, so it records exactly two: the poll's rebuild,
// with the hourglass, and then the link's, without it.
TEST_F(DiscoveryTest, PollRebuildShowsTheHourglassAndTheLinkDoesNot) {
    producer.interfaces = {FakeInterface{"G\\lo", {}}};
    window().DiscoverDevices();
    std::vector<bool> hourglass;
    producer.onCall = [&](const std::string& call) {
        if (call == "TLOpen")
            runOnGuiThread([&] {
                // overrideCursor() returns null when no override is set, so that is tested before
                // the shape. The cursor is GUI state, which is why the hook reads it on the GUI
                // thread.
                hourglass.push_back(QGuiApplication::overrideCursor() != nullptr &&
                                    QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
            });
    };
    // Without a changed device count the poll would not rebuild, and the first entry would be
    // missing.
    producer.interfaces[0].devices.push_back(device("V::B::MAC000000000002"));
    dlg->PollDeviceChanges();
    clickLink("discover");
    EXPECT_EQ(hourglass, (std::vector<bool>{true, false}));
    // The override cursor is a stack in Qt, so each one set must be restored; a leftover would
    // keep the hourglass over the whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DiscoveryTest, PollRebuildsWhenAnInterfaceGainsADevice) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    window().DiscoverDevices();
    ASSERT_TRUE(dlg->pollTimer().isActive());

    dlg->PollDeviceChanges();
    EXPECT_EQ(producer.callCount("TLOpen"), 1) << "nothing changed, no rebuild";
    EXPECT_TRUE(dlg->pollTimer().isActive());

    // The poll compares counts with those of the last discovery: this interface had one device and
    // now has two.
    producer.interfaces[0].devices.push_back(device("V::B::MAC000000000002"));
    dlg->PollDeviceChanges();
    EXPECT_EQ(producer.callCount("TLOpen"), 2);
    EXPECT_NE(findItem(QStringLiteral("V::B::MAC000000000002")), nullptr);
    EXPECT_TRUE(dlg->pollTimer().isActive());
}

// Each change the poll must notice: the interface count, or the device count of any listed interface.
struct PollChangeCase {
    const char* name;
    // Receives the fixture's own producer and changes it between the first discovery and the poll.
    std::function<void(FakeProducer&)> change;
};

class PollChangeTest : public ShellTest, public ::testing::WithParamInterface<PollChangeCase> {};

TEST_P(PollChangeTest, RebuildsTheTree) {
    producer.interfaces = {FakeInterface{"G\\a", {device("V::A::MAC000000000001")}},
                           FakeInterface{"G\\b", {}}};
    window().DiscoverDevices();
    GetParam().change(producer);
    dlg->PollDeviceChanges();
    // One call from the first discovery and one from the poll's rebuild.
    EXPECT_EQ(producer.callCount("TLOpen"), 2);
    // The rebuild must clear the old tree first, or a second root would stand beside the first.
    EXPECT_EQ(dlg->tree().topLevelItemCount(), 1);
    EXPECT_TRUE(dlg->pollTimer().isActive());
}

// Each case isolates one comparison. Adding or removing an empty interface leaves the other device
// counts alone, so only the interface count can reveal it. The new device sits on the second
// interface, which a check of the first alone would miss. DeviceGone goes from 1 to 0, so the poll
// has to look for any difference and not just for growth.
INSTANTIATE_TEST_SUITE_P(
    Changes, PollChangeTest,
    ::testing::Values(PollChangeCase{"InterfaceAdded",
                                     [](FakeProducer& p) {
                                         p.interfaces.push_back(FakeInterface{"G\\c", {}});
                                     }},
                      PollChangeCase{"InterfaceRemoved", [](FakeProducer& p) { p.interfaces.pop_back(); }},
                      PollChangeCase{"DeviceOnTheLastInterface",
                                     [](FakeProducer& p) {
                                         p.interfaces[1].devices.push_back(
                                             ShellTest::device("V::B::MAC000000000002"));
                                     }},
                      PollChangeCase{"DeviceGone", [](FakeProducer& p) { p.interfaces[0].devices.clear(); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(DiscoveryTest, PollIgnoresFailedCountQueries) {
    producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001")}}};
    window().DiscoverDevices();
    // A failed query must not be taken as a count of zero: the interface had one device, so that
    // would look like a change and cause a rebuild.
    producer.failCall("TLGetNumDevices", -8);
    dlg->PollDeviceChanges();
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
    EXPECT_TRUE(dlg->pollTimer().isActive());
    EXPECT_TRUE(boxes.boxes.empty()) << "the poll does not report its calls";
}

TEST_F(DiscoveryTest, PollStaysOffWhileAWindowIsRememberedAsLastOpened) {
    producer.interfaces = {FakeInterface{"G\\lo", {}}};
    window().DiscoverDevices();
    CameraWindow* camera = dlg->cameraWindows().registerWindow(std::make_unique<FakeCameraWindow>());
    dlg->cameraWindows().setLastOpened(camera);
    // A real change is waiting, so it is the remembered window alone that keeps the poll from
    // rebuilding.
    producer.interfaces[0].devices.push_back(device("V::B::MAC000000000002"));
    dlg->PollDeviceChanges();
    EXPECT_FALSE(dlg->pollTimer().isActive());
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
}

TEST_F(DiscoveryTest, PollAsksBeforeClosingCameraWindows) {
    producer.interfaces = {FakeInterface{"G\\lo", {}}};
    window().DiscoverDevices();
    // The window is registered but not set as last opened. If it were, the poll would stop its
    // timer and never get as far as the question.
    dlg->cameraWindows().registerWindow(std::make_unique<FakeCameraWindow>());
    producer.interfaces[0].devices.push_back(device("V::B::MAC000000000002"));
    boxes.answers = {BoxAnswer::No};
    dlg->PollDeviceChanges();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Question);
    EXPECT_EQ(producer.callCount("TLOpen"), 1);
    // After No the tree keeps its old content, although the producer already has the new device.
    EXPECT_EQ(findItem(QStringLiteral("V::B::MAC000000000002")), nullptr);
}

} // namespace
} // namespace varda::testing
