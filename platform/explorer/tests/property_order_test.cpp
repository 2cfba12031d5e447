// The host's properties build the node map over its port; the tree follows the description's categories.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"

#include <QComboBox>
#include <QLabel>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using ::testing::ElementsAre;

// Checks how the host's properties turn into a tree, and what the widget reports when they cannot.
// The fixture only seeds the registers; the tests open the widget themselves, because the port
// name and the description differ between them. Results are read from the rows, their values,
// loadError() and the label that shows it.
class PropertyOrder : public ::testing::Test {
protected:
    void SetUp() override { seedFixture(h.port); }
    ExplorerHarness h;
};

TEST_F(PropertyOrder, DescriptionSetLastBuildsTheTreeOverThePortSetBefore) {
    h.open(fixtureDescription());
    // Guru is needed for the full list below; at a lower level DebugControl and LutData would be
    // missing from it.
    h.visibility()->setCurrentIndex(GenApi::Guru);
    EXPECT_TRUE(h.widget->loadError().isEmpty()) << h.widget->loadError().toStdString();
    // The order is that of the walk: each category, then its features. A feature listed under the
    // wrong category would therefore fail here too.
    EXPECT_THAT(h.shownNames(),
                ElementsAre("DeviceControl", "DeviceVendorName", "DeviceUserID", "DeviceTemperature",
                            "UserSetLoad", "ImageFormatControl", "Width", "PixelFormat", "ReverseX",
                            "AcquisitionControl", "ExposureTime", "Gain", "AcquisitionStart",
                            "TransportLayerControl", "GevCurrentIPAddress", "GevMACAddress", "GevLinkID",
                            "TLParamsLocked", "DebugControl", "LutData"));
    EXPECT_EQ(h.find("ImageFormatControl").data().toString(), "Image Format Control");
    EXPECT_EQ(h.find("Width").data().toString(), "Width") << "no display name: the name";
    EXPECT_EQ(h.valueOf("Width"), "640 px");
    EXPECT_EQ(h.valueOf("DeviceVendorName"), "Test");
    EXPECT_EQ(h.valueOf("PixelFormat"), "Mono 8");
    EXPECT_EQ(h.valueOf("ExposureTime"), "1000 us");
    EXPECT_EQ(h.valueOf("GevCurrentIPAddress"), "169.254.1.2");
    EXPECT_EQ(h.valueOf("GevMACAddress"), "00:0C:DF:01:02:03");
    EXPECT_EQ(h.valueOf("GevLinkID"), "0x1A");
    // The register holds 415, so the value shown also proves that the description's scaling to
    // 41.5 is applied.
    EXPECT_EQ(h.valueOf("DeviceTemperature"), "41.5 C");
    EXPECT_EQ(h.valueOf("LutData"), "01 02 03 04 05 06 07 08");
    // A Boolean is compared through its check state, which is what the tree draws for it.
    EXPECT_EQ(h.readRow("ReverseX").data(Qt::CheckStateRole), Qt::Unchecked);
}

// A bool given as text, text given as a port and text given as a bool must each be turned down, as
// must the ids 0 and 6. SetProperty reports this by returning false.
TEST_F(PropertyOrder, WrongTypesAndUnknownIdsAreRefused) {
    EXPECT_FALSE(h.widget->SetProperty(static_cast<int>(Property::DescriptionText), true));
    EXPECT_FALSE(h.widget->SetProperty(static_cast<int>(Property::PortObject), QStringLiteral("port")));
    EXPECT_FALSE(h.widget->SetProperty(static_cast<int>(Property::Locked), QStringLiteral("yes")));
    EXPECT_FALSE(h.widget->SetProperty(6, true));
    EXPECT_FALSE(h.widget->SetProperty(0, QStringLiteral("x")));
}

TEST_F(PropertyOrder, APortNodeTheDescriptionLacksIsReportedAndNothingIsRead) {
    h.open(fixtureDescription(), false, QStringLiteral("CameraPort"));
    EXPECT_EQ(h.widget->loadError(), "The description has no port named \"CameraPort\"");
    // The widget is never shown in this test, so isVisible() would be false whatever the label's
    // state; isVisibleTo() tells whether it would appear along with its parent.
    EXPECT_TRUE(h.label("loadError")->isVisibleTo(h.widget.get()));
    // The tree is still built from the description; only the values are lacking.
    EXPECT_EQ(h.valueOf("Width"), detail::FeatureTreeModel::kNotAvailable) << "no port: nothing to read";
}

TEST_F(PropertyOrder, ADescriptionTheEngineRefusesShowsItsReason) {
    // pValue points to a node that does not exist, so the engine cannot link the map. Its message
    // must reach the user with the name of that node, and no rows may remain.
    h.open(QStringLiteral("<RegisterDescription><Integer Name=\"Broken\"><pValue>Missing</pValue></Integer>"
                          "</RegisterDescription>"));
    EXPECT_THAT(h.widget->loadError().toStdString(), ::testing::HasSubstr("Missing"));
    EXPECT_EQ(h.label("loadError")->text(), h.widget->loadError());
    EXPECT_TRUE(h.shownNames().empty());
}

TEST_F(PropertyOrder, ANewDescriptionReplacesTheTree) {
    h.open(fixtureDescription());
    // Only the description is set again; the port and its name stay as open() left them. The new
    // feature holds the constant 7, so its value needs no register.
    h.widget->SetProperty(
        static_cast<int>(Property::DescriptionText),
        QStringLiteral("<RegisterDescription><Category Name=\"Root\"><pFeature>Only</pFeature>"
                       "</Category><Integer Name=\"Only\"><Value>7</Value></Integer>"
                       "</RegisterDescription>"));
    EXPECT_THAT(h.shownNames(), ElementsAre("Only"));
    EXPECT_EQ(h.valueOf("Only"), "7");
}

} // namespace
} // namespace explorer::testing
