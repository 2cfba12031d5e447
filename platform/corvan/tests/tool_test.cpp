// corvan-tool as a user runs it, against an in-process simulated camera: exit status and output.
#include "support/test_address.h"

#include <GenApi/GenApi.h>
#include <array>
#include <camsim/simulator.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace corvan {
namespace {

struct ToolRun {
    int status{-1};
    std::string output;
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(CORVAN_TOOL_PATH) + " " + arguments + " 2>&1";
    ToolRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return r;
    }
    std::array<char, 4096> chunk{};
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        r.output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class ToolTest : public testing::Test {
protected:
    void SetUp() override {
        sim_ = test::withFreeTestAddress([&](uint32_t address) {
            camsim::CameraOptions o;
            o.address = test::dotted(address);
            char mac[13];
            std::snprintf(mac, sizeof mac, "02C1%08X", address);
            o.mac = mac;
            o.width = 160;
            o.height = 120;
            o.pixelFormat = "BayerGR8";
            o.fps = 100;
            o.xml = xml_;
            o.packetLossPermille = lossPermille_;
            auto sim = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
            sim->start();
            address_ = address;
            mac_ = mac;
            return sim;
        });
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", test::dotted(address_).c_str(), 1);
    }
    unsigned lossPermille_{0};
    std::string xml_{"zip"};
    uint32_t address_{0};
    std::string mac_;
    std::unique_ptr<camsim::Simulator> sim_;
};

TEST_F(ToolTest, GrabCheckVerifiesEveryFrameAndSucceeds) {
    const ToolRun r = runTool("grab " + mac_ + " --count 5 --check");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t verified = 0;
    for (size_t at = r.output.find("verified"); at != std::string::npos;
         at = r.output.find("verified", at + 1)) {
        ++verified;
    }
    EXPECT_EQ(verified, 5u) << r.output;
    EXPECT_NE(r.output.find("PacketsMissing"), std::string::npos);
}

TEST_F(ToolTest, XmlPrintsTheUnzippedDescription) {
    const ToolRun r = runTool("xml " + test::dotted(address_));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.substr(0, 200), sim_->description(0).substr(0, 200));
}

TEST_F(ToolTest, ListShowsAddressAndMac) {
    const ToolRun r = runTool("list");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("IP " + test::dotted(address_) + "  MAC " + mac_), std::string::npos) << r.output;
}

TEST_F(ToolTest, WriteThenReadARegister) {
    ASSERT_EQ(runTool("write " + mac_ + " 0x10000100 64").status, 0); // Width
    const ToolRun r = runTool("read " + mac_ + " 0x10000100");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("10000100: 00 00 00 40"), std::string::npos) << r.output;
}

TEST_F(ToolTest, DiagnoseReportsBuffersAndTheLargestPacketThatArrives) {
    const ToolRun r = runTool("diagnose " + mac_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("net.core.rmem_max"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RcvbufErrors"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("GigE Vision\\lo 127.0.0.1/8: MTU 65536"), std::string::npos) << r.output;
    // The simulated camera's largest packet size; loopback carries it.
    EXPECT_NE(r.output.find("largest test packet that arrives: 16384 bytes"), std::string::npos) << r.output;
}

class LossyToolTest : public ToolTest {
protected:
    void SetUp() override {
        lossPermille_ = 30;
        ToolTest::SetUp();
    }
};

TEST_F(LossyToolTest, GrabFailsWhenFramesStayIncomplete) {
    const ToolRun r = runTool("grab " + mac_ + " --count 10 --no-resend");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("INCOMPLETE"), std::string::npos) << r.output;
    const ToolRun recovered = runTool("grab " + mac_ + " --count 10 --check");
    EXPECT_EQ(recovered.status, 0) << recovered.output;
}

namespace fs = std::filesystem;

std::string fixtureText() {
    std::ifstream file(CORVAN_TOOL_FIXTURE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The camera serves a "file:" URL; the tool finds the fixture description under that name below its own
// GENICAM_ROOT, while camsim's own text goes to a folder nobody reads.
class FixtureToolTest : public ToolTest {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("corvan-tool-root-" + std::to_string(::getpid()));
        const fs::path folder = root_ / "xml" / "Cameras" / "Dalo";
        fs::create_directories(folder);
        fs::create_directories(root_ / "camsim");
        fs::copy_file(CORVAN_TOOL_FIXTURE, folder / "camsim.xml", fs::copy_options::overwrite_existing);
        ::setenv("GENICAM_ROOT", root_.c_str(), 1);
        xml_ = "file:" + (root_ / "camsim").string();
        ToolTest::SetUp();
    }
    void TearDown() override {
        ::unsetenv("GENICAM_ROOT");
        fs::remove_all(root_);
    }
    uint32_t deviceRegister(uint32_t address) const { return sim_->readRegister(0, address); }

    fs::path root_;
};

using Features = camsim::Simulator::FeatureAddresses;

TEST_F(FixtureToolTest, GrabSetsTheFormatAndSizesBuffersByTheComputedPayload) {
    const ToolRun r =
        runTool("grab " + mac_ + " --width 64 --height 48 --pixel-format Mono16 --count 3 --check");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Width = 64\nHeight = 48\nPixelFormat = Mono16\n"), std::string::npos)
        << r.output;
    // 64 x 48 pixels of 16 bits: what the SwissKnife computes is what arrives.
    EXPECT_NE(r.output.find("64x48 Mono16 0x01100007 6144 bytes complete, verified"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("3 frames (3 complete)"), std::string::npos) << r.output;
    EXPECT_EQ(deviceRegister(Features::kWidth), 64u);
}

TEST_F(FixtureToolTest, GetReadsThroughConverterAndSwissKnife) {
    const ToolRun width = runTool("get " + mac_ + " Width");
    ASSERT_EQ(width.status, 0) << width.output;
    EXPECT_EQ(width.output, "160\n");
    const ToolRun payload = runTool("get " + mac_ + " PayloadSize");
    ASSERT_EQ(payload.status, 0) << payload.output;
    EXPECT_EQ(payload.output, std::to_string(160 * 120) + "\n");
    const ToolRun format = runTool("get " + mac_ + " PixelFormat");
    EXPECT_EQ(format.output, "BayerGR8\n");
}

TEST_F(FixtureToolTest, SetWritesVerifiesAndPrintsTheValueReadBack) {
    const ToolRun r = runTool("set " + mac_ + " Width 96");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Width = 96\n");
    EXPECT_EQ(deviceRegister(Features::kWidth), 96u);
    EXPECT_EQ(runTool("get " + mac_ + " PayloadSize").output, std::to_string(96 * 120) + "\n");
}

TEST_F(FixtureToolTest, FeaturesShowsTheCategoryTreeWithValues) {
    const ToolRun r = runTool("features " + mac_);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* line : {"DeviceControl\n  DeviceVendorName = Camsim\n", "ImageFormatControl\n",
                             "  Width = 160\n", "  Height = 120\n", "  PixelFormat = BayerGR8\n",
                             "AcquisitionControl\n  AcquisitionStart = (command)\n",
                             "TransportLayerControl\n  PayloadSize = 19200\n"}) {
        EXPECT_NE(r.output.find(line), std::string::npos) << line << " in\n" << r.output;
    }
}

TEST_F(FixtureToolTest, ExecuteRunsTheCommandUntilTheDeviceIsDone) {
    sim_->writeRegister(0, Features::kWidth, 96);
    const ToolRun r = runTool("execute " + mac_ + " UserSetLoad");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "UserSetLoad done\n");
    EXPECT_EQ(deviceRegister(Features::kWidth), 160u) << "the factory set was not loaded";
}

// A register space of 32-bit big-endian registers for the engine alone, to learn the words it uses.
class RegisterMap final : public GenApi::IPort {
public:
    std::map<int64_t, uint32_t> registers;

    void Read(void* buffer, int64_t address, int64_t length) override {
        const uint32_t value = registers[address];
        const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        std::memcpy(buffer, bytes, static_cast<size_t>(std::min<int64_t>(length, 4)));
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        uint8_t bytes[4] = {};
        std::memcpy(bytes, buffer, static_cast<size_t>(std::min<int64_t>(length, 4)));
        registers[address] =
            (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    }
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
};

struct RefusedSet {
    const char* name;
    const char* feature;
    const char* value;
};

class RefusedSetTest : public FixtureToolTest, public testing::WithParamInterface<RefusedSet> {};

// The tool says what the engine says, word for word, and leaves the device as it was.
TEST_P(RefusedSetTest, PrintsTheEnginesTextAndFails) {
    RegisterMap port;
    for (const uint32_t address : {Features::kWidth, Features::kHeight, Features::kPixelFormat}) {
        port.registers[address] = deviceRegister(address);
    }
    port.registers[0x1000011C] = deviceRegister(0x1000011C); // SensorWidth
    GenApi::CNodeMapRef map;
    map._LoadXMLFromString(fixtureText().c_str());
    ASSERT_TRUE(map._Connect(&port, "Device"));
    std::string engineText;
    try {
        GenApi::CValuePtr(map._GetNode(GetParam().feature))->FromString(GetParam().value);
    } catch (const GenICam::GenericException& e) {
        engineText = e.GetDescription();
    }
    ASSERT_FALSE(engineText.empty()) << "the engine took the value";

    const uint32_t widthBefore = deviceRegister(Features::kWidth);
    const ToolRun r = runTool(std::string("set ") + mac_ + " " + GetParam().feature + " " + GetParam().value);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, "corvan-tool: " + engineText + "\n");
    EXPECT_EQ(deviceRegister(Features::kWidth), widthBefore);
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedSetTest,
                         testing::Values(RefusedSet{"OffTheIncrement", "Width", "97"},
                                         RefusedSet{"BelowTheMinimum", "Width", "8"},
                                         RefusedSet{"AboveTheSensor", "Width", "4096"},
                                         RefusedSet{"ComputedFeature", "PayloadSize", "5"},
                                         RefusedSet{"NoSuchEntry", "PixelFormat", "Mono12"},
                                         RefusedSet{"NotANumber", "Height", "tall"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ToolFixture, ValidatesAgainstTheGenApiSchema) {
    const fs::path schema = fs::path(CORVAN_SHARED_DIR) / "genicam-schema/GenApiSchema_Version_1_1.xsd";
    if (!fs::exists(schema)) {
        GTEST_SKIP() << "schema not found at " << schema;
    }
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    const std::string command =
        "xmllint --noout --schema '" + schema.string() + "' '" + CORVAN_TOOL_FIXTURE + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

struct BadUse {
    const char* name;
    const char* arguments;
    int status;
};

class ToolErrors : public ToolTest, public testing::WithParamInterface<BadUse> {};

TEST_P(ToolErrors, BadUseExitsWithItsStatus) {
    const ToolRun r = runTool(GetParam().arguments);
    EXPECT_EQ(r.status, GetParam().status) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolErrors,
                         testing::Values(BadUse{"no_command", "", 2},
                                         BadUse{"unknown_command", "frobnicate", 2},
                                         BadUse{"bad_address", "read 127.0.0.1 zz", 2},
                                         BadUse{"unknown_device", "info 02FFFFFFFFFF", 1},
                                         BadUse{"grab_without_device", "grab --count 3", 2}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace corvan
