// The snapshot file dialogs: a save dialog of the snapshot types in which the user can make a folder.
#include "camera/snapshots/snapshot_file_dialog.h"
#include "support/modal_answer.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace varda::testing {
namespace {

// Opens each snapshot file chooser in turn and inspects its dialog from a callback while the
// chooser is still blocked in it. One test body serves both choosers, which differ in whether they
// ask before overwriting. The callback makes a folder and cancels, and the checks after it cover
// the empty result and the folder on disk.
struct DialogCase {
    const char* name;
    std::function<QString(QWidget*)> choose;
    bool confirmsOverwrite;
};

class SnapshotFileDialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(SnapshotFileDialogTest, OffersTheSnapshotTypesAndMakesANewFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    bool seen = false;
    // Has to be set up before the chooser is called, since that call returns only when the dialog
    // closes.
    const auto watch = whenDialogOpens([&](QDialog& opened) {
        auto* dialog = qobject_cast<QFileDialog*>(&opened);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dialog->testOption(QFileDialog::DontConfirmOverwrite), !GetParam().confirmsOverwrite);
        EXPECT_EQ(dialog->nameFilters().size(), 3);
        dialog->setDirectory(folder.path());
        // This is the object name inside Qt's own widget dialog; a native dialog would have no
        // such child.
        auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        ASSERT_NE(newFolder, nullptr);
        EXPECT_TRUE(newFolder->isEnabled());
        newFolder->click();
        // Lets the events that follow the click run before the dialog is dismissed.
        QTest::qWait(50);
        dialog->reject();
    });
    EXPECT_TRUE(GetParam().choose(nullptr).isEmpty()) << "a cancelled dialog chose a file";
    // Without this, a callback that never ran would leave its checks silently unmade.
    EXPECT_TRUE(seen);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1)
        << "no folder was made";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SnapshotFileDialogTest,
                         ::testing::Values(DialogCase{"Snapshot", chooseSnapshotFile, true},
                                           DialogCase{"Series", chooseSeriesFile, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace varda::testing
