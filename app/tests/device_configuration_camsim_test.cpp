// Configuration files against a simulated camera over loopback through the real producer: a round
// trip restores the camera exactly, and a file of another model sets what this camera has.
#include "config/device_configuration.h"
#include "device/node_maps.h"
#include "device/require_feature.h"
#include "support/camsim_device.h"
#include "support/recording_message_boxes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <camsim/simulator.h>
#include <client/corvan_producer.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace varda::testing {
namespace {

// Cameras of these tests live in 127.21.<block>.1, a block per test: the tests run in parallel.
camsim::CameraOptions camera(int block) {
    camsim::CameraOptions options = camsimCamera(21, block, "Config Camera");
    options.width = 640;
    options.height = 480;
    options.pixelFormat = "Mono8";
    return options;
}

class CamsimConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override {
        maps_.reset();
        closeCamsimDevice(producer_, producerHandle_, device_);
    }

    // Starts the camera and opens it with control access; skips when the simulator cannot start.
    void open(const camsim::CameraOptions& options) {
        if (const std::string failure = startCamsim(simulator_, options); !failure.empty())
            VARDA_CAMSIM_CANNOT_START(failure);
        ASSERT_TRUE(dir_.isValid());
        openCamsimDevice(producer_, options, producerHandle_, device_);
        if (HasFatalFailure())
            return;
        maps_ = std::make_unique<NodeMaps>(producer_, producerHandle_, device_);
        std::string failure;
        ASSERT_TRUE(maps_->LoadNodeMaps([&failure](const std::string& text) { failure = text; })) << failure;
        window_.show();
    }

    GenApi::CNodeMapRef& map() { return maps_->deviceMap(); }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QByteArray contents(const QString& file) const {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        return in.readAll();
    }
    std::string boxTexts() const {
        std::string texts;
        for (const RecordedBox& box : boxes_.boxes)
            texts += box.text.toStdString() + "\n";
        return texts;
    }

    std::optional<camsim::Simulator> simulator_;
    client::CorvanProducer producer_;
    GcHandle producerHandle_ = 0;
    GcHandle device_ = 0;
    std::unique_ptr<NodeMaps> maps_;
    RecordingMessageBoxes boxes_;
    QWidget window_;
    QTemporaryDir dir_;
};

TEST_F(CamsimConfigurationTest, ExportChangeImportExportGivesTheSameFile) {
    open(camera(1));
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(ExportDeviceConfiguration(path("first.dcf"), map(), boxes_, &window_)) << boxTexts();
    const QByteArray first = contents(path("first.dcf"));
    ASSERT_TRUE(first.contains("<Integer Name=\"Width\">640</Integer>")) << first.toStdString();
    ASSERT_TRUE(first.contains("<Float Name=\"ExposureTime\">")) << first.toStdString();

    GenApi::CIntegerPtr(RequireFeature(map(), "Width"))->SetValue(320);
    GenApi::CIntegerPtr(RequireFeature(map(), "Height"))->SetValue(240);
    GenApi::CFloatPtr exposure = RequireFeature(map(), "ExposureTime");
    exposure->SetValue(exposure->GetValue() / 2 + 3.3);
    GenApi::CFloatPtr gain = RequireFeature(map(), "Gain");
    gain->SetValue(gain->GetMax());
    map()._InvalidateNodes();
    ASSERT_TRUE(ExportDeviceConfiguration(path("changed.dcf"), map(), boxes_, &window_)) << boxTexts();
    ASSERT_NE(contents(path("changed.dcf")), first) << "the changes did not reach the camera";

    ASSERT_TRUE(ImportDeviceConfiguration(path("first.dcf"), map(), boxes_, &window_)) << boxTexts();
    map()._InvalidateNodes();
    ASSERT_TRUE(ExportDeviceConfiguration(path("second.dcf"), map(), boxes_, &window_)) << boxTexts();
    EXPECT_TRUE(boxes_.boxes.empty()) << boxTexts();
    EXPECT_EQ(contents(path("second.dcf")).toStdString(), first.toStdString());
}

TEST_F(CamsimConfigurationTest, FileOfAnotherModelSetsWhatMatchesAndNamesTheRest) {
    open(camera(2));
    if (IsSkipped() || HasFatalFailure())
        return;
    QFile other(path("other-model.dcf"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<?xml version=\"1.0\"?>\n<CameraDeviceConfiguration>\n"
                "  <Integer Name=\"Width\">512</Integer>\n"
                "  <Boolean Name=\"ReverseX\">1</Boolean>\n"
                "  <Integer Name=\"Height\">100000</Integer>\n"
                "  <Float Name=\"ExposureTime\">2500</Float>\n"
                "</CameraDeviceConfiguration>\n");
    other.close();

    ASSERT_TRUE(ImportDeviceConfiguration(path("other-model.dcf"), map(), boxes_, &window_));
    map()._InvalidateNodes();
    EXPECT_EQ(GenApi::CIntegerPtr(RequireFeature(map(), "Width"))->GetValue(), 512);
    EXPECT_EQ(GenApi::CIntegerPtr(RequireFeature(map(), "Height"))->GetValue(), 480);
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(RequireFeature(map(), "ExposureTime"))->GetValue(), 2500.0);
    // The height out of range, then the feature this model lacks.
    ASSERT_EQ(boxes_.boxes.size(), 2u) << boxTexts();
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_TRUE(boxes_.boxes[0].text.contains("Height")) << boxTexts();
    EXPECT_EQ(boxes_.boxes[1].icon, BoxIcon::Warning);
    EXPECT_TRUE(boxes_.boxes[1].text.contains("ReverseX")) << boxTexts();
}

} // namespace
} // namespace varda::testing
