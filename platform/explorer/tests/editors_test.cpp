// Each editor kind writes through the port only what the user confirmed, within the feature's limits.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"
#include "view/feature_delegate.h"
#include "view/float_spin_box.h"
#include "view/int64_spin_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using detail::FeatureTreeModel;

// Runs the widget over the harness's in-memory port, so a test can edit through the real view and
// then compare the register, the notifications to the host and the displayed value.
class Editors : public ::testing::Test {
protected:
    void SetUp() override {
        // The registers are filled before the description is opened, so that the first reads
        // already find the fixture's values.
        seedFixture(h.port);
        h.open(fixtureDescription());
        h.visibility()->setCurrentIndex(GenApi::Guru);
        h.widget->show();
        // The tests use cell rectangles and simulated clicks, which need a window that is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.widget.get()));
    }

    // Opens the value editor of a feature as a double click would.
    template <typename Editor>
    Editor* openEditor(const QString& name) {
        // Reading the row first matters: until its access is known it is not editable, and edit()
        // would open nothing.
        const QModelIndex index = h.readRow(name, FeatureTreeModel::ValueColumn);
        h.tree()->setCurrentIndex(index);
        h.tree()->edit(index);
        // Null when no editor opened or when it is of another class, so callers assert on the
        // result before using it.
        return qobject_cast<Editor*>(h.tree()->indexWidget(index));
    }

    // Enter commits through a queued call of the delegate; the worker writes.
    void confirm(QWidget* editor) {
        // Confirming closes the editor, so its pointer should not be used after this call.
        QTest::keyClick(editor, Qt::Key_Return);
        h.settle();
    }

    ExplorerHarness h;
};

TEST_F(Editors, IntegerSpinBoxOffersTheLimitsAndWritesOnEnter) {
    auto* editor = openEditor<detail::Int64SpinBox>("Width");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->value(), 640);
    editor->stepBy(1);
    EXPECT_EQ(editor->value(), 644) << "steps by the increment";
    // A thousand steps of 4 would lead from 644 to 4644; the box clamps that to the maximum of
    // 1024.
    editor->stepBy(1000);
    EXPECT_EQ(editor->value(), 1024) << "stops at the maximum";
    confirm(editor);
    EXPECT_EQ(h.port.u32(reg::kWidth), 1024u);
    EXPECT_EQ(h.changes, std::vector<std::string>{"Width"});
    EXPECT_EQ(h.valueOf("Width"), "1024 px");
}

TEST_F(Editors, IntegerTextOffTheIncrementIsNotWritten) {
    auto* editor = openEditor<detail::Int64SpinBox>("Width");
    ASSERT_NE(editor, nullptr);
    // Selects the whole text, so that the typed digits replace it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "642");
    // 642 lies within the limits but off the grid: steps count from the minimum of 16, and 642 -
    // 16 = 626 leaves a remainder of 2 when divided by 4. The seeded 640 gives 624, which divides
    // evenly.
    confirm(editor);
    EXPECT_EQ(h.port.u32(reg::kWidth), 640u);
    EXPECT_TRUE(h.changes.empty());
    // A refused entry is reported on the row itself, quoting the typed text together with the
    // limits and the step.
    EXPECT_EQ(
        h.find("Width", FeatureTreeModel::ValueColumn).data(FeatureTreeModel::WriteErrorRole).toString(),
        "\"642\" is no value of this feature: it takes 16 px to 1024 px in steps of 4");
}

TEST_F(Editors, AddressEditorsTakeTheirRepresentation) {
    auto* ip = openEditor<detail::Int64SpinBox>("GevCurrentIPAddress");
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->text(), "169.254.1.2");
    QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ip, "169.254.7.9");
    confirm(ip);
    // Each part of the dotted address fills one byte, the first being the highest: 169 is 0xA9,
    // 254 is 0xFE, then 7 and 9.
    EXPECT_EQ(h.port.u32(reg::kIp), 0xA9FE0709u);

    auto* link = openEditor<detail::Int64SpinBox>("GevLinkID");
    ASSERT_NE(link, nullptr);
    QTest::keyClick(link, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(link, "0xBEEF");
    confirm(link);
    EXPECT_EQ(h.port.u32(reg::kLinkId), 0xBEEFu);
    EXPECT_EQ(h.valueOf("GevLinkID"), "0xBEEF");
}

TEST_F(Editors, FloatSpinBoxShowsTheUnitAndWrites) {
    auto* editor = openEditor<detail::FloatSpinBox>("ExposureTime");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->suffix(), " us");
    editor->setValue(2500.5);
    confirm(editor);
    EXPECT_DOUBLE_EQ(h.port.real(reg::kExposure), 2500.5);
    EXPECT_EQ(h.changes, std::vector<std::string>{"ExposureTime"});
}

TEST_F(Editors, EnumerationOffersAvailableEntriesAndWritesTheChosenOne) {
    auto* editor = openEditor<QComboBox>("PixelFormat");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->count(), 2) << "BayerRG8 is not available on this sensor";
    EXPECT_EQ(editor->itemText(0), "Mono 8");
    EXPECT_EQ(editor->itemText(1), "Mono 16");
    EXPECT_EQ(editor->currentIndex(), 0);
    // Changing the index from code does not emit activated(), which QComboBox reserves for a
    // choice by the user. Settling afterwards would let a wrongly queued write reach the port
    // before the check.
    editor->setCurrentIndex(1);
    h.settle();
    EXPECT_EQ(h.port.u32(reg::kPixelFormat), kMono8) << "showing an entry is no choice";
    // Emitted by hand in place of the user's choice; this signal is what triggers the write.
    Q_EMIT editor->activated(1);
    h.settle();
    EXPECT_EQ(h.port.u32(reg::kPixelFormat), kMono16);
    EXPECT_EQ(h.valueOf("PixelFormat"), "Mono 16");
    EXPECT_EQ(h.changes, std::vector<std::string>{"PixelFormat"});
}

TEST_F(Editors, StringEditorWritesTheText) {
    auto* editor = openEditor<QLineEdit>("DeviceUserID");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "left");
    // The limit equals the 16 bytes that are read back from the register below.
    EXPECT_EQ(editor->maxLength(), 16);
    editor->setText("right");
    confirm(editor);
    EXPECT_EQ(h.port.text(reg::kUserId, 16), "right");
    EXPECT_EQ(h.valueOf("DeviceUserID"), "right");
}

TEST_F(Editors, ReadOnlyFeaturesAndRegistersOpenNoEditor) {
    for (const char* name : {"DeviceVendorName", "LutData"}) {
        const QModelIndex index = h.readRow(name, FeatureTreeModel::ValueColumn);
        EXPECT_FALSE(index.flags() & Qt::ItemIsEditable) << name;
        // Asks the view directly as well, so the test covers the attempt to open an editor and not
        // just the missing flag.
        h.tree()->edit(index);
        EXPECT_EQ(h.tree()->indexWidget(index), nullptr) << name;
    }
}

TEST_F(Editors, CheckBoxWritesOnClick) {
    const QModelIndex index = h.readRow("ReverseX", FeatureTreeModel::ValueColumn);
    ASSERT_TRUE(index.flags() & Qt::ItemIsUserCheckable);
    // visualRect() answers in viewport coordinates, which is why the click is sent to the viewport
    // and not to the tree.
    const QRect cell = h.tree()->visualRect(index);
    // The check box sits at the cell's left edge.
    QTest::mouseClick(h.tree()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    h.settle();
    EXPECT_EQ(h.port.u32(reg::kReverseX), 1u);
    EXPECT_EQ(h.readRow("ReverseX").data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(h.changes, std::vector<std::string>{"ReverseX"});
}

TEST_F(Editors, CommandButtonExecutesAndShowsWhenDone) {
    const QModelIndex index = h.readRow("UserSetLoad", FeatureTreeModel::ValueColumn);
    // Takes the rectangle from the delegate's own function, so the click still lands on the button
    // if its layout changes.
    const QRect button = detail::FeatureDelegate::buttonRect(h.tree()->visualRect(index));
    QTest::mouseClick(h.tree()->viewport(), Qt::LeftButton, {}, button.center());
    h.settle();
    EXPECT_EQ(h.port.u32(reg::kUserSetLoad), 1u);
    // The register still holds the 1 just written, so the command counts as running.
    EXPECT_EQ(h.valueOf("UserSetLoad"), "Executing…");
    EXPECT_EQ(h.changes, std::vector<std::string>{"UserSetLoad"});
    h.port.setU32(reg::kUserSetLoad, 0); // the device clears the register when it has finished
    // Keeps asking while events are processed, because the row turns to "Done" only after the
    // register has been read again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.valueOf("UserSetLoad") == "Done"; }))
        << h.valueOf("UserSetLoad").toStdString();
}

TEST_F(Editors, LeavingAnEditorWithoutConfirmingWritesNothing) {
    // Focus changes reach widgets only in an active window, and this test depends on the editor
    // losing focus.
    h.widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.widget.get()));
    auto* editor = openEditor<detail::Int64SpinBox>("Width");
    ASSERT_NE(editor, nullptr);
    // 800 is a valid width, since 784 above the minimum is 196 steps of 4. Only the missing
    // confirmation can therefore explain why nothing is written.
    editor->setValue(800);
    // The editor must hold the focus first; otherwise moving it to the search field would not
    // count as leaving the editor.
    editor->setFocus();
    h.search()->setFocus();
    h.settle();
    EXPECT_EQ(h.tree()->indexWidget(h.find("Width", FeatureTreeModel::ValueColumn)), nullptr) << "closed";
    EXPECT_EQ(h.port.u32(reg::kWidth), 640u);
    EXPECT_TRUE(h.changes.empty());
}

} // namespace
} // namespace explorer::testing
