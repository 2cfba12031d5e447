// LoadNodeMaps and RequireFeature over a scripted producer and small descriptions from tests/data.
#include "device/node_maps.h"
#include "device/require_feature.h"
#include "support/fake_producer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace varda {
namespace {

using testing::FakeDevice;
using testing::FakeInterface;
using testing::FakeProducer;

constexpr std::uint64_t kXmlAddress = 0x10000;

std::string dataFile(const char* name) {
    std::ifstream file(std::string(VARDA_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string localUrl(const std::string& text) {
    char url[64];
    std::snprintf(url, sizeof url, "local:d.xml;%llx;%zx", static_cast<unsigned long long>(kXmlAddress),
                  text.size());
    return url;
}

// A device serving a description from its registers, a producer serving the grabber description,
// width 640 at 0x100 and two stream channels at 0x904.
class NodeMapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        grabberXml_ = dataFile("grabber.xml");
        ASSERT_FALSE(grabberXml_.empty()) << "test data not found in " << VARDA_TEST_DATA;
        producer_.interfaces = {FakeInterface{"GigE Vision\\lo", {FakeDevice{"Dev::Cam::MAC001122334455"}}}};
        camera().registers.setRegister(0x100, 640);
        camera().registers.setRegister(0x904, 2);
        producer_.registers.setRegister(0x100, 1400);
        producer_.url = localUrl(grabberXml_);
        producer_.registers.setText(kXmlAddress, grabberXml_, (grabberXml_.size() + 3) / 4 * 4);
        ASSERT_EQ(producer_.TLOpen(producerHandle_), 0);
        GcHandle interfaceHandle = 0;
        ASSERT_EQ(producer_.TLOpenInterface(producerHandle_, "GigE Vision\\lo", interfaceHandle), 0);
        ASSERT_EQ(producer_.TLOpenDevice(interfaceHandle, "Dev::Cam::MAC001122334455", 1, device_), 0);
    }

    FakeDevice& camera() { return producer_.interfaces[0].devices[0]; }
    void serveDeviceDescription(const std::string& xml) {
        camera().url = localUrl(xml);
        camera().registers.setText(kXmlAddress, xml, (xml.size() + 3) / 4 * 4);
    }
    // Loads and returns the failures shown.
    std::vector<std::string> load(NodeMaps& maps, bool& loaded) {
        std::vector<std::string> shown;
        loaded = maps.LoadNodeMaps([&shown](const std::string& text) { shown.push_back(text); });
        return shown;
    }

    FakeProducer producer_;
    GcHandle producerHandle_ = 0;
    GcHandle device_ = 0;
    std::string grabberXml_;
};

struct PortNameCase {
    const char* file;
    const char* portName;
};

class NodeMapsPortNameTest : public NodeMapsTest, public ::testing::WithParamInterface<PortNameCase> {};

TEST_P(NodeMapsPortNameTest, ConnectsTheDevicePortByTheDescriptionsPortName) {
    const std::string xml = dataFile(GetParam().file);
    serveDeviceDescription(xml);
    NodeMaps maps(producer_, producerHandle_, device_);
    bool loaded = false;
    EXPECT_TRUE(load(maps, loaded).empty());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(maps.devicePortName(), GetParam().portName);
    EXPECT_EQ(maps.description(), xml);
    EXPECT_EQ(maps.numberOfStreams(), 2u);

    // Both maps reach their own register space through their ports.
    GenApi::CIntegerPtr width = RequireFeature(maps.deviceMap(), "Width");
    EXPECT_EQ(width->GetValue(), 640);
    GenApi::CEnumerationPtr stats = RequireFeature(maps.grabberMap(), "StatsIds");
    ASSERT_NE(stats->GetCurrentEntry(), nullptr);
    EXPECT_EQ(stats->GetCurrentEntry()->GetValue(), 1400);
    EXPECT_EQ(std::string(stats->GetCurrentEntry()->GetSymbolic().c_str()), "FramesComplete");
}

INSTANTIATE_TEST_SUITE_P(Descriptions, NodeMapsPortNameTest,
                         ::testing::Values(PortNameCase{"device_port_named_device.xml", "Device"},
                                           PortNameCase{"device_port_named_camera_port.xml", "CameraPort"}));

TEST_F(NodeMapsTest, ShowsTheStreamCountFailureAndKeepsWhatWasLoaded) {
    serveDeviceDescription(dataFile("device_port_named_device.xml"));
    camera().registers.blocks.erase(0x904);
    NodeMaps maps(producer_, producerHandle_, device_);
    bool loaded = true;
    const auto shown = load(maps, loaded);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unable to obtain the number of supported video streams: GC_ERR_INVALID_ADDRESS");
    EXPECT_TRUE(maps.deviceMap()._IsLoaded());
}

TEST_F(NodeMapsTest, ShowsADescriptionFailureUnchanged) {
    camera().url = "http:cam.xml";
    NodeMaps maps(producer_, producerHandle_, device_);
    bool loaded = true;
    const auto shown = load(maps, loaded);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Invalid XML URL prefix: http");
}

TEST_F(NodeMapsTest, ShowsAGenICamFailureByItsDescription) {
    const std::string broken = "<RegisterDescription>not closed";
    // What the engine itself says of this text: its description, without the source location that
    // what() adds.
    std::string description;
    try {
        GenApi::CNodeMapRef("Device")._LoadXMLFromString(broken.c_str());
    } catch (const GenICam::GenericException& exception) {
        description = exception.GetDescription();
        ASSERT_NE(description, exception.what())
            << "the engine's what() names no source; this test shows nothing";
    }
    ASSERT_FALSE(description.empty()) << "the engine loaded a broken description";

    serveDeviceDescription(broken);
    NodeMaps maps(producer_, producerHandle_, device_);
    bool loaded = true;
    const auto shown = load(maps, loaded);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], description);
}

TEST_F(NodeMapsTest, RequireFeatureNamesTheMissingFeature) {
    serveDeviceDescription(dataFile("device_port_named_device.xml"));
    NodeMaps maps(producer_, producerHandle_, device_);
    bool loaded = false;
    load(maps, loaded);
    ASSERT_TRUE(loaded);
    try {
        RequireFeature(maps.deviceMap(), "PixelFormat");
        FAIL() << "no exception";
    } catch (const GenICam::GenericException& exception) {
        EXPECT_STREQ(exception.GetDescription(),
                     "GenICam feature 'PixelFormat' is missing. Please update the XML file.");
        EXPECT_STREQ(exception.GetSourceFileName(), "");
        EXPECT_EQ(exception.GetSourceLine(), 0u);
    }
}

} // namespace
} // namespace varda
