// ReadDescription over the scripted producer: the texts the user is shown for every failure.
#include "device/description_reader.h"
#include "device/gc_error.h"
#include "support/fake_producer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace varda {
namespace {

namespace fs = std::filesystem;
using testing::FakeDevice;
using testing::FakeInterface;
using testing::FakeProducer;

constexpr const char* kXml = "<RegisterDescription ModelName=\"Cam\"/>";
constexpr std::uint64_t kXmlAddress = 0x10000;

// A producer with one open device, a GenICam root with both description folders, and the handles.
class DescriptionReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("varda-xml-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "xml" / "Cameras" / "Dalo");
        fs::create_directories(root_ / "xml" / "TransportLayers" / "Dalo");
        ::setenv("GENICAM_ROOT", root_.c_str(), 1);

        producer_.interfaces = {FakeInterface{"GigE Vision\\lo", {FakeDevice{"Dev::Cam::MAC001122334455"}}}};
        ASSERT_EQ(producer_.TLOpen(producerHandle_), 0);
        GcHandle interfaceHandle = 0;
        ASSERT_EQ(producer_.TLOpenInterface(producerHandle_, "GigE Vision\\lo", interfaceHandle), 0);
        ASSERT_EQ(producer_.TLOpenDevice(interfaceHandle, "Dev::Cam::MAC001122334455", 1, device_), 0);
    }
    void TearDown() override {
        ::unsetenv("GENICAM_ROOT");
        fs::remove_all(root_);
    }

    FakeDevice& camera() { return producer_.interfaces[0].devices[0]; }
    void writeFile(const fs::path& relative, const std::string& bytes) {
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }
    std::string readDevice() { return ReadDescription(producer_, device_, true); }
    // The failure text ReadDescription raises for the device, or "" when it succeeds.
    std::string deviceFailure() {
        try {
            readDevice();
        } catch (const FailureText& failure) {
            return failure.what();
        }
        return "";
    }

    fs::path root_;
    FakeProducer producer_;
    GcHandle producerHandle_ = 0;
    GcHandle device_ = 0;
};

TEST_F(DescriptionReaderTest, ReadsLocalTextFromRegisterSpace) {
    camera().url = "local:cam.xml;10000;26?SchemaVersion=1.1.0"; // the length of kXml
    camera().registers.setText(kXmlAddress, kXml, 0x100);
    EXPECT_EQ(readDevice(), kXml);
}

TEST_F(DescriptionReaderTest, ReadsTheProducerDescriptionFromItsOwnFolder) {
    writeFile("xml/TransportLayers/Dalo/tl.xml", "<Producer/>");
    writeFile("xml/Cameras/Dalo/tl.xml", "<WrongFolder/>");
    producer_.url = "file:tl.xml";
    EXPECT_EQ(ReadDescription(producer_, producerHandle_, false), "<Producer/>");
}

TEST_F(DescriptionReaderTest, SaysWhenTheRootIsNotSet) {
    ::unsetenv("GENICAM_ROOT");
    camera().url = "file:cam.xml";
    EXPECT_EQ(deviceFailure(), "GENICAM_ROOT is not set");
}

// A device URL and the one file below the root it may name; the outcome is a text or a failure.
struct FileCase {
    const char* name;
    const char* file;                     // relative to the root; null: no file is written
    std::function<std::string()> content; // the file's bytes
    const char* url;
    const char* text;    // the description read, or null when it fails
    const char* failure; // the failure text, when it fails
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.url;
}

class DescriptionFileTest : public DescriptionReaderTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DescriptionFileTest, ReadsOrWordsTheFailure) {
    const FileCase& c = GetParam();
    if (c.file != nullptr)
        writeFile(c.file, c.content());
    camera().url = c.url;
    if (c.text != nullptr)
        EXPECT_EQ(readDevice(), c.text);
    else
        EXPECT_EQ(deviceFailure(), c.failure);
}

std::string nothing() {
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DescriptionFileTest,
    ::testing::Values(FileCase{"UnknownScheme", nullptr, nothing, "HTTP://example.invalid/cam.xml", nullptr,
                               "Invalid XML URL prefix: http"},
                      FileCase{"MissingFile", nullptr, nothing, "file:missing.xml", nullptr, "XML not found"},
                      FileCase{"EmptyFile", "xml/Cameras/Dalo/empty.xml", nothing, "file:empty.xml", nullptr,
                               "Error reading XML"},
                      FileCase{"NoArchive", "xml/Cameras/Dalo/cam.zip",
                               [] { return std::string("PK this is no archive"); }, "file:cam.zip", nullptr,
                               "Invalid zipped XML"},
                      FileCase{"LocalLengthAboveTheBound", nullptr, nothing, "local:cam.xml;10000;4000001",
                               nullptr, "Out of memory"}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct CallFailureCase {
    const char* call;
    bool device;
    const char* url;
    const char* text;
};

void PrintTo(const CallFailureCase& c, std::ostream* out) {
    *out << c.call << (c.device ? " on the device" : " on the producer");
}

class DescriptionCallFailureTest : public DescriptionReaderTest,
                                   public ::testing::WithParamInterface<CallFailureCase> {};

TEST_P(DescriptionCallFailureTest, WordsTheFailedCall) {
    const CallFailureCase& c = GetParam();
    camera().url = c.url;
    producer_.url = c.url;
    camera().registers.setText(kXmlAddress, kXml, 0x100);
    producer_.registers.setText(kXmlAddress, kXml, 0x100);
    producer_.failCall(c.call, -8);
    try {
        ReadDescription(producer_, c.device ? device_ : producerHandle_, c.device);
        FAIL() << "no failure raised";
    } catch (const FailureText& failure) {
        EXPECT_STREQ(failure.what(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DescriptionCallFailureTest,
    ::testing::Values(
        CallFailureCase{"DevGetInfo", true, "local:c;10000;10",
                        "Failed to get device manufacturer: GC_ERR_TIMEOUT"},
        CallFailureCase{"GCInfo", false, "local:c;10000;10",
                        "Failed to get grabber manufacturer: GC_ERR_TIMEOUT"},
        CallFailureCase{"GCGetURL", true, "local:c;10000;10", "Failed to get URL: GC_ERR_TIMEOUT"},
        CallFailureCase{"GCGetURL", false, "local:c;10000;10", "Failed to get URL: GC_ERR_TIMEOUT"},
        CallFailureCase{"GCReadData", true, "local:c;10000;10", "Failed to read XML: GC_ERR_TIMEOUT"},
        CallFailureCase{"GCReadData", false, "local:c;10000;10", "Failed to read XML: GC_ERR_TIMEOUT"}));

} // namespace
} // namespace varda
