// corvan-tool against a camera whose description computes its PayloadSize, reaches Width through a
// converter and gives its commands a pValue: the description a real camera ships, not camsim's own.
#include "support/tool_fixture.h"

#include <GenApi/GenApi.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <wire/byte_io.h>

namespace corvan {
namespace {

using test::runTool;
using test::ToolRun;
using test::ToolTest;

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

} // namespace
} // namespace corvan
