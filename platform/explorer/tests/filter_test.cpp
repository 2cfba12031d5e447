// Search by name or display name as the user types, and the three visibility levels.
#include "support/explorer_harness.h"

#include <GenApi/types.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own harness, with the registers seeded before the description is opened over
// them. The tests then drive the search field and the visibility box as a user would, and check
// the names left in the tree, the hint below the field and the title in the details pane. The
// level starts at Beginner, the first entry of the box, so Expert and Guru features are out of
// reach until a test raises it.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        seedFixture(h.port);
        h.open(fixtureDescription());
    }
    ExplorerHarness h;
};

// Key events change the text one character at a time, so the filter runs on each: "exp" matches,
// "expx" does not, and the backspace has to bring the rows back.
TEST_F(Search, KeepsMatchesWithTheirCategoriesAsTheUserTypes) {
    QTest::keyClicks(h.search(), "exp");
    EXPECT_THAT(h.shownNames(), ElementsAre("AcquisitionControl", "ExposureTime"));
    QTest::keyClicks(h.search(), "x");
    EXPECT_THAT(h.shownNames(), IsEmpty());
    QTest::keyClick(h.search(), Qt::Key_Backspace);
    EXPECT_THAT(h.shownNames(), ElementsAre("AcquisitionControl", "ExposureTime"));
}

// The space in "pixel f" does not occur in the name PixelFormat, so that match can only come from
// the display name.
TEST_F(Search, MatchesDisplayNamesAndIgnoresCase) {
    h.search()->setText("pixel f");
    EXPECT_THAT(h.shownNames(), ElementsAre("ImageFormatControl", "PixelFormat"));
    h.search()->setText("USERSET");
    EXPECT_THAT(h.shownNames(), ElementsAre("DeviceControl", "UserSetLoad"));
}

// "Control" occurs in the names of several categories but in no feature shown here. The full list
// is taken first, so the last check also covers the order of the restored rows.
TEST_F(Search, CategoryNamesAloneMatchNothingAndClearingRestoresTheTree) {
    const auto all = h.shownNames();
    h.search()->setText("Control");
    EXPECT_THAT(h.shownNames(), IsEmpty()) << "only features match; categories follow them";
    h.search()->clear();
    EXPECT_EQ(h.shownNames(), all);
}

TEST_F(Search, StaysWithinTheVisibilityLevelAndSaysWhereTheOtherMatchesAre) {
    QLabel* hint = h.label("searchHint");
    ASSERT_NE(hint, nullptr);
    // isHidden() tells whether the label itself was hidden. isVisible() would be false throughout,
    // as this test never shows the window.
    EXPECT_TRUE(hint->isHidden());
    h.search()->setText("Gev");
    EXPECT_THAT(h.shownNames(), IsEmpty()) << "transport features are for experts";
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), "3 more features match at higher levels: choose Expert or Guru.");
    h.visibility()->setCurrentIndex(GenApi::Expert);
    EXPECT_THAT(h.shownNames(),
                ElementsAre("TransportLayerControl", "GevCurrentIPAddress", "GevMACAddress", "GevLinkID"));
    EXPECT_TRUE(hint->isHidden()) << "nothing matching is hidden at Expert";

    // At Expert only one level is left above, so the hint takes its singular form and names Guru
    // alone.
    h.search()->setText("TLParams");
    EXPECT_EQ(hint->text(), "1 more feature matches at a higher level: choose Guru.");
    h.search()->setText("NoSuchFeature");
    EXPECT_EQ(hint->text(), "No feature matches \"NoSuchFeature\".");
    h.search()->clear();
    EXPECT_TRUE(hint->isHidden());
}

TEST_F(Search, TheDetailsLeaveAFeatureTheSearchHidesUntilItIsShownAgain) {
    h.select("ExposureTime");
    // Takes the first label found below the details pane as its title.
    QLabel* title = h.widget->findChild<QWidget*>(QStringLiteral("details"))->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->text().isEmpty());
    const QString chosen = title->text();
    h.search()->setText("Width");
    EXPECT_TRUE(title->text().isEmpty()) << title->text().toStdString();
    h.search()->clear();
    EXPECT_EQ(title->text(), chosen) << "chosen again when it is shown again";
}

// Filtering out the current row makes the selection model move to a neighbour. This guards against
// that move being taken for the user's choice, which would put Gain in the details and lose
// ExposureTime for good.
TEST_F(Search, TypingPastTheChosenFeatureLeavesTheChoiceToTheUser) {
    h.select("ExposureTime");
    QLabel* title = h.widget->findChild<QWidget*>(QStringLiteral("details"))->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    const QString chosen = title->text();
    // "g" hides ExposureTime while its neighbour Gain still matches.
    QTest::keyClicks(h.search(), "g");
    EXPECT_THAT(h.shownNames(), ::testing::Contains("Gain"));
    EXPECT_TRUE(title->text().isEmpty()) << "no neighbour stands in: " << title->text().toStdString();
    QTest::keyClick(h.search(), Qt::Key_Backspace);
    EXPECT_EQ(title->text(), chosen);
    // Two keystrokes filter twice while ExposureTime is hidden, so the choice has to survive more
    // than one pass.
    QTest::keyClicks(h.search(), "ga");
    h.search()->clear();
    EXPECT_EQ(title->text(), chosen) << "the feature chosen before the search";
}

struct LevelCase {
    GenApi::EVisibility level;
    bool expertCategoryShown; // GevMACAddress, Beginner itself, in an Expert category
    bool guruFeatureShown;    // TLParamsLocked, Guru, in that category
    bool guruCategoryShown;   // LutData, in a Guru category
};

class VisibilityLevels : public ::testing::TestWithParam<LevelCase> {};

// A feature is shown only when both it and its category are within the level: GevMACAddress is a
// Beginner feature, yet stays hidden at Beginner because its category is for experts. Width has to
// be there at each level, and WidthReg at none.
TEST_P(VisibilityLevels, ShowWhatTheLevelAndTheCategoriesAllow) {
    ExplorerHarness h;
    seedFixture(h.port);
    h.open(fixtureDescription());
    const LevelCase& c = GetParam();
    h.visibility()->setCurrentIndex(c.level);
    EXPECT_TRUE(h.find("Width").isValid());
    EXPECT_EQ(h.find("GevMACAddress").isValid(), c.expertCategoryShown);
    EXPECT_EQ(h.find("TLParamsLocked").isValid(), c.guruFeatureShown);
    EXPECT_EQ(h.find("LutData").isValid(), c.guruCategoryShown);
    EXPECT_FALSE(h.find("WidthReg").isValid()) << "not listed by a category";
}

// The levels are cumulative, so a flag that turns true stays true in the rows after it. Expert
// opens the category of GevMACAddress but not the Guru feature inside it; Guru shows all three.
INSTANTIATE_TEST_SUITE_P(Levels, VisibilityLevels,
                         ::testing::Values(LevelCase{GenApi::Beginner, false, false, false},
                                           LevelCase{GenApi::Expert, true, false, false},
                                           LevelCase{GenApi::Guru, true, true, true}));

} // namespace
} // namespace explorer::testing
