// corvan-tool against a device that lies: a payload size meant to exhaust memory, a stream-channel count
// meant to make it read forever, and texts meant to drive the terminal it prints to.
// SPDX-License-Identifier: LGPL-2.1-or-later
#include "support/fake_gvcp_device.h"
#include "support/test_address.h"
#include "support/tool_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace corvan {
namespace {

using test::runTool;
using test::ToolRun;

constexpr uint32_t kXmlAddress = 0x10000;

// A description whose PayloadSize is whatever the test says and whose user name is the device's register.
std::string rogueDescription(const std::string& payloadSize) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<!-- \x1b]0;owned\x07 -->\r\n"
           "<RegisterDescription xmlns=\"http://www.genicam.org/GenApi/Version_1_1\" ModelName=\"Rogue\"\r\n"
           "    VendorName=\"Test\" StandardNameSpace=\"GEV\" SchemaMajorVersion=\"1\" "
           "SchemaMinorVersion=\"1\"\r\n"
           "    SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\"\r\n"
           "    ProductGuid=\"5E1A0C3B-2D4F-4A6B-8C9D-0E1F2A3B4C5D\"\r\n"
           "    VersionGuid=\"6F2B1D4C-3E5A-4B7C-9D0E-1F2A3B4C5D6E\">\r\n"
           "  <Category Name=\"Root\"><pFeature>DeviceUserID</pFeature><pFeature>PayloadSize</pFeature>"
           "</Category>\r\n"
           "  <StringReg Name=\"DeviceUserID\"><Address>0x00E8</Address><Length>16</Length>"
           "<AccessMode>RO</AccessMode><pPort>Device</pPort></StringReg>\r\n"
           "  <Integer Name=\"PayloadSize\"><Value>" +
           payloadSize +
           "</Value></Integer>\r\n"
           "  <Port Name=\"Device\"/>\r\n"
           "</RegisterDescription>\r\n";
}

class RogueDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        device_ = test::withFreeTestAddress(
            [](uint32_t address) { return std::make_unique<test::FakeGvcpDevice>(address); });
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", address().c_str(), 1);
        text(0x0048, "Fake\x9b"
                     "2J");               // vendor: an 8-bit CSI
        text(0x0068, "Peer\x1b[2J\r");    // model: erase the screen, back to the line's start
        text(0x00E8, "\x1b]0;owned\x07"); // user name: set the window title
        text(0x00D8, "SN\xc2\x9b"
                     "1"); // serial: a C1 control as UTF-8
        serve(rogueDescription("4294967295"));
    }
    void text(uint32_t address, const std::string& bytes) {
        device_->setMemory(address, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    void serve(const std::string& xml) {
        text(kXmlAddress, xml);
        char url[64];
        std::snprintf(url, sizeof url, "local:rogue.xml;%X;%zX", kXmlAddress, xml.size());
        text(0x0200, std::string(url) + '\0');
    }
    std::string address() const { return test::dotted(device_->address()); }
    size_t registerReads() const {
        const auto commands = device_->commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), uint16_t{0x0080}));
    }

    std::unique_ptr<test::FakeGvcpDevice> device_;
};

// Nothing a terminal takes as the start of a control sequence or a control of its own.
// A document keeps its CR LF line ends; a line has no CR at all.
void expectNoControls(std::string output, bool document = false) {
    for (size_t at = 0; document && (at = output.find("\r\n", at)) != std::string::npos;)
        output.erase(at, 1);
    for (const char c : {'\x1b', '\x07', '\r', '\x9b'}) {
        EXPECT_EQ(output.find(c), std::string::npos)
            << "control 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << " reached the terminal:\n"
            << output;
    }
    EXPECT_EQ(output.find("\xc2\x9b"), std::string::npos) << output;
}

TEST_F(RogueDeviceTest, GrabRefusesBuffersBeyondTheMemoryBound) {
    const ToolRun r = runTool("grab " + address() + " --count 1");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("refused: the device reports a payload size of 4294967295 bytes, and 16 buffers "
                            "would take 65536 MiB, more than the 1024 MiB allowed"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("bad_alloc"), std::string::npos) << r.output;
}

TEST_F(RogueDeviceTest, GrabTakesTheBoundFromTheCommandLine) {
    serve(rogueDescription("1048576"));
    const ToolRun r = runTool("grab " + address() + " --count 1 --buffers 4 --buffer-memory 3");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("4 buffers would take 4 MiB, more than the 3 MiB allowed"), std::string::npos)
        << r.output;
}

TEST_F(RogueDeviceTest, InfoReadsNoStreamChannelBeyondTheBootstrapRegisters) {
    device_->setRegister(0x0904, 0xFFFFFFFF);
    const ToolRun r = runTool("info " + address());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("stream channels: 4294967295 (more than the bootstrap registers hold: showing the "
                      "first 512)"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("  stream 511: "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("  stream 512: "), std::string::npos) << r.output;
    // Opening, the identity and the description take a few dozen reads; the channels at most 512.
    EXPECT_LT(registerReads(), 512u + 100u);
}

TEST_F(RogueDeviceTest, InfoShowsTheDeviceTextsDefused) {
    const ToolRun r = runTool("info " + address());
    ASSERT_EQ(r.status, 0) << r.output;
    expectNoControls(r.output);
    EXPECT_NE(r.output.find("?]0;owned?"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Peer?[2J?"), std::string::npos) << r.output;
}

struct CommandCase {
    const char* name;
    const char* command; // DEVICE stands for the device's address
    const char* shown;   // what the output holds where the device's text was
    bool document;       // the output is the description, with its line ends
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.command;
}

class RogueDeviceCommandTest : public RogueDeviceTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(RogueDeviceCommandTest, PrintsNoControlCharacterOfTheDevice) {
    std::string command = GetParam().command;
    if (const size_t at = command.find("DEVICE"); at != std::string::npos)
        command.replace(at, 6, address());
    const ToolRun r = runTool(command);
    ASSERT_EQ(r.status, 0) << r.output;
    expectNoControls(r.output, GetParam().document);
    EXPECT_NE(r.output.find(GetParam().shown), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RogueDeviceCommandTest,
    testing::Values(CommandCase{"list", "list", "IP ", false}, // the list names the device by its texts
                    CommandCase{"get", "get DEVICE DeviceUserID", "?]0;owned?", false},
                    CommandCase{"features", "features DEVICE", "DeviceUserID = ?]0;owned?", false},
                    CommandCase{"xml", "xml DEVICE", "<!-- ?]0;owned? -->", true}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(RogueDeviceTest, XmlKeepsTheDocumentsLineEnds) {
    const ToolRun r = runTool("xml " + address());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("encoding=\"utf-8\"?>\r\n<!--"), std::string::npos) << r.output;
}

} // namespace
} // namespace corvan
