// Export and import of device configuration files over a node map in memory: what a file holds and in
// which order, what an import sets and reports, the XML-level faults, and a GUI that keeps running.
#include "config/dev_cfg_export_import_dlg.h"
#include "config/device_configuration.h"
#include "support/recording_message_boxes.h"

#include <GenApi/GenApi.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QXmlStreamReader>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace varda::testing {
namespace {

using namespace std::chrono_literals;

// Register addresses of tests/data/dcf_features.xml (all big-endian).
constexpr std::int64_t kWidth = 0x00;
constexpr std::int64_t kSensorWidth = 0x04;
constexpr std::int64_t kReverseX = 0x08;
constexpr std::int64_t kExposureTime = 0x10;
constexpr std::int64_t kTestPattern = 0x18;
constexpr std::int64_t kGain = 0x34;
constexpr std::int64_t kTLParamsLocked = 0x3C;

std::string dataFile(const char* name) {
    std::ifstream file(std::string(VARDA_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Device memory behind the node map. The node map calls it from the export's or import's worker
// thread, the test reads it from its own: bytes_ is guarded by mutex_. A write can be held until the
// test releases it, to show that the GUI thread runs meanwhile.
class MemoryPort final : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, std::int64_t address, std::int64_t length) override {
        const std::lock_guard lock(mutex_);
        std::memcpy(buffer, bytes_.data() + address, static_cast<std::size_t>(length));
    }
    void Write(const void* buffer, std::int64_t address, std::int64_t length) override {
        if (holdWrites) {
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (!released && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            heldInVain = !released;
        }
        const std::lock_guard lock(mutex_);
        std::memcpy(bytes_.data() + address, buffer, static_cast<std::size_t>(length));
        ++writes;
    }

    std::uint32_t u32(std::int64_t address) const {
        const std::lock_guard lock(mutex_);
        std::uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + address, 4);
        return __builtin_bswap32(value);
    }
    void setU32(std::int64_t address, std::uint32_t value) {
        const std::lock_guard lock(mutex_);
        value = __builtin_bswap32(value);
        std::memcpy(bytes_.data() + address, &value, 4);
    }
    void setDouble(std::int64_t address, double value) {
        const std::lock_guard lock(mutex_);
        std::uint64_t raw = __builtin_bswap64(std::bit_cast<std::uint64_t>(value));
        std::memcpy(bytes_.data() + address, &raw, 8);
    }
    double f64(std::int64_t address) const {
        const std::lock_guard lock(mutex_);
        std::uint64_t raw = 0;
        std::memcpy(&raw, bytes_.data() + address, 8);
        return std::bit_cast<double>(__builtin_bswap64(raw));
    }

    std::atomic<bool> holdWrites{false};
    std::atomic<bool> released{false};
    std::atomic<bool> heldInVain{false};
    std::atomic<int> writes{0};

private:
    mutable std::mutex mutex_; // guards bytes_
    std::array<std::uint8_t, 0x40> bytes_{};
};

struct Element {
    QString tag;
    QString name;
    QString text;
    bool operator==(const Element&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Element& element) {
    return out << "<" << element.tag.toStdString() << " Name=\"" << element.name.toStdString() << "\">"
               << element.text.toStdString();
}

class DeviceConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xml = dataFile("dcf_features.xml");
        ASSERT_FALSE(xml.empty()) << "test data not found in " << VARDA_TEST_DATA;
        map_._LoadXMLFromString(xml.c_str());
        ASSERT_TRUE(map_._Connect(&port_, "Device"));
        port_.setU32(kWidth, 640);
        port_.setU32(kSensorWidth, 2048);
        port_.setU32(kReverseX, 1);
        port_.setDouble(kExposureTime, 1234.567890123);
        port_.setU32(kTestPattern, 1);
        port_.setU32(kGain, 12);
        ASSERT_TRUE(dir_.isValid());
        window_.show();
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void write(const QString& file, const std::string& text) const {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The root's name and its child elements as an independent reader sees them; the test fails on
    // anything but elements and whitespace, or on attributes other than "Name".
    std::vector<Element> readBack(const QString& file, QString* rootName = nullptr) const {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        QXmlStreamReader reader(&in);
        std::vector<Element> elements;
        int depth = 0;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement && depth++ == 0) {
                if (rootName)
                    *rootName = reader.name().toString();
                EXPECT_TRUE(reader.attributes().isEmpty());
            } else if (token == QXmlStreamReader::StartElement) {
                EXPECT_EQ(reader.attributes().size(), 1);
                Element element{reader.name().toString(), reader.attributes().value("Name").toString(), {}};
                element.text = reader.readElementText();
                --depth;
                elements.push_back(element);
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::Comment ||
                       token == QXmlStreamReader::ProcessingInstruction) {
                ADD_FAILURE() << "the file holds a " << reader.tokenString().toStdString();
            }
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        return elements;
    }

    bool exportTo(const QString& file) { return ExportDeviceConfiguration(file, map_, boxes_, &window_); }
    bool importFrom(const QString& file) { return ImportDeviceConfiguration(file, map_, boxes_, &window_); }

    QString valueOf(const char* feature) {
        return QString::fromUtf8(GenApi::CValuePtr(map_._GetNode(feature))->ToString().c_str());
    }

    MemoryPort port_;
    GenApi::CNodeMapRef map_{"Device"};
    RecordingMessageBoxes boxes_;
    QWidget window_;
    QTemporaryDir dir_;
};

TEST_F(DeviceConfigurationTest, ExportsReadWriteIntegersBooleansAndFloatsInNodeOrder) {
    ASSERT_TRUE(exportTo(path("camera.dcf")));
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text.toStdString();

    QString root;
    const std::vector<Element> elements = readBack(path("camera.dcf"), &root);
    EXPECT_EQ(root, "CameraDeviceConfiguration");
    // Registers (WidthReg, FlipBit, UserName), read-only and write-only features, the enumeration and
    // the command are left out.
    const std::vector<Element> expected = {{"Integer", "Width", "640"},
                                           {"Boolean", "ReverseX", valueOf("ReverseX")},
                                           {"Float", "ExposureTime", valueOf("ExposureTime")},
                                           {"Integer", "Gain", "12"}};
    EXPECT_EQ(elements, expected);
}

// A file saved while an acquisition runs (the parameter lock set, Width locked) restores a stopped camera
// to what one saved while stopped does, and leaves it unlocked.
class SavedWhileLocked : public DeviceConfigurationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SavedWhileLocked, RestoresAStoppedCameraToTheSameStateAndLeavesItUnlocked) {
    const bool playing = GetParam();
    port_.setU32(kTLParamsLocked, playing ? 1 : 0);
    map_._InvalidateNodes();
    ASSERT_EQ(GenApi::IsWritable(map_._GetNode("Width")), !playing) << "the fixture's lock holds Width";
    ASSERT_TRUE(exportTo(path("saved.dcf")));
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text.toStdString();
    const std::vector<Element> expected = {{"Integer", "Width", "640"},
                                           {"Boolean", "ReverseX", valueOf("ReverseX")},
                                           {"Float", "ExposureTime", valueOf("ExposureTime")},
                                           {"Integer", "Gain", "12"}};
    EXPECT_EQ(readBack(path("saved.dcf")), expected) << "the lock is no setting; what it locks is";

    // The camera stops, and its settings change.
    port_.setU32(kTLParamsLocked, 0);
    port_.setU32(kWidth, 1024);
    port_.setU32(kGain, 3);
    map_._InvalidateNodes();
    ASSERT_TRUE(importFrom(path("saved.dcf")));
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text.toStdString();
    EXPECT_EQ(port_.u32(kWidth), 640u);
    EXPECT_EQ(port_.u32(kGain), 12u);
    EXPECT_EQ(port_.u32(kTLParamsLocked), 0u) << "importing locked the stopped camera";
}

INSTANTIATE_TEST_SUITE_P(Acquisition, SavedWhileLocked, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& playing) {
                             return std::string(playing.param ? "WhilePlaying" : "WhileStopped");
                         });

// The copy a camera window keeps to write back after a reconnect: the file's document and rules on a text,
// taken while playing, with what a file import would show collected instead of shown.
TEST_F(DeviceConfigurationTest, AConfigurationInMemoryRestoresWhatItsFileWouldAndShowsNoBox) {
    port_.setU32(kTLParamsLocked, 1);
    map_._InvalidateNodes();
    ASSERT_TRUE(exportTo(path("saved.dcf")));
    const ConfigurationText kept = ExportDeviceConfigurationText(map_);
    EXPECT_TRUE(kept.failures.empty()) << kept.failures.front();
    QFile file(path("saved.dcf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.text, file.readAll().toStdString()) << "the document a file export writes";

    // The camera comes back stopped, with other settings.
    port_.setU32(kTLParamsLocked, 0);
    port_.setU32(kWidth, 1024);
    port_.setU32(kGain, 3);
    port_.setDouble(kExposureTime, 10.0);
    map_._InvalidateNodes();
    std::vector<std::string> problems;
    ASSERT_TRUE(ImportDeviceConfigurationText(kept.text, map_, problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(port_.u32(kWidth), 640u);
    EXPECT_EQ(port_.u32(kGain), 12u);
    EXPECT_DOUBLE_EQ(port_.f64(kExposureTime), 1234.567890123);
    EXPECT_EQ(port_.u32(kTLParamsLocked), 0u) << "writing back locked the camera";

    // A value the camera refuses is reported, in words, and the rest is set.
    problems.clear();
    ASSERT_TRUE(
        ImportDeviceConfigurationText("<CameraDeviceConfiguration><Integer Name=\"Width\">5000</Integer>"
                                      "<Integer Name=\"Gain\">7</Integer></CameraDeviceConfiguration>",
                                      map_, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Width"), std::string::npos) << problems[0];
    EXPECT_EQ(port_.u32(kWidth), 640u);
    EXPECT_EQ(port_.u32(kGain), 7u);
    problems.clear();
    EXPECT_FALSE(ImportDeviceConfigurationText("<CameraDeviceConfiguration><Integer", map_, problems));
    EXPECT_EQ(problems.size(), 1u) << "a text that is no configuration says so";
    EXPECT_TRUE(boxes_.boxes.empty()) << "never a box: " << boxes_.boxes.front().text.toStdString();
}

TEST_F(DeviceConfigurationTest, AnOldFileThatHoldsTheLockDoesNotLockTheCamera) {
    write(path("old.dcf"), "<CameraDeviceConfiguration><Integer Name=\"TLParamsLocked\">1</Integer>"
                           "<Integer Name=\"Gain\">7</Integer></CameraDeviceConfiguration>");
    ASSERT_TRUE(importFrom(path("old.dcf")));
    EXPECT_EQ(port_.u32(kTLParamsLocked), 0u);
    EXPECT_EQ(port_.u32(kGain), 7u);
}

TEST_F(DeviceConfigurationTest, ExportedFileIsWellFormedForXmllint) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    ASSERT_TRUE(exportTo(path("camera.dcf")));
    const std::string command = "xmllint --noout '" + path("camera.dcf").toStdString() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(DeviceConfigurationTest, ProgressEndsAtTheNumberOfNodesAndChildren) {
    // The progress window lives only for its command; watch it while it is there.
    int exportMaximum = -1;
    int exportValue = -1;
    QString caption;
    QString label;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = window_.findChild<CDevCfgExportImportDlg*>()) {
            caption = dialog->windowTitle();
            exportMaximum = dialog->progress().maximum();
            exportValue = dialog->progress().value();
            label = dialog->label().text();
        }
    });
    watch.start(0);
    ASSERT_TRUE(exportTo(path("camera.dcf")));
    GenApi::NodeList_t nodes;
    map_._GetNodes(nodes);
    EXPECT_EQ(caption, "Exporting device configuration...");
    EXPECT_EQ(exportMaximum, static_cast<int>(nodes.size()));
    EXPECT_EQ(window_.findChild<CDevCfgExportImportDlg*>(), nullptr)
        << "the progress window outlived its command";

    EXPECT_LE(exportValue, exportMaximum);

    write(path("three.dcf"), "<a><b Name='Gain'>3</b><b Name='Nothing'>1</b><b Name='Width'>64</b></a>");
    caption.clear();
    ASSERT_TRUE(importFrom(path("three.dcf")));
    EXPECT_EQ(caption, "Importing device configuration...");
    EXPECT_EQ(exportMaximum, 3);
    EXPECT_TRUE(label.isEmpty() || label.startsWith("Importing ")) << label.toStdString();

    // A step past the end stays at the end.
    CDevCfgExportImportDlg dialog(&window_, "x");
    dialog.setSteps(2);
    for (int i = 0; i < 3; ++i)
        dialog.step();
    EXPECT_EQ(dialog.progress().value(), 2);
}

TEST_F(DeviceConfigurationTest, ExportReplacesAnExistingFileWithoutAsking) {
    write(path("camera.dcf"), "old contents");
    ASSERT_TRUE(exportTo(path("camera.dcf")));
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(readBack(path("camera.dcf")).size(), 4u);
}

TEST_F(DeviceConfigurationTest, ExportThatCannotWriteSaysSoAndReturnsFalse) {
    EXPECT_FALSE(exportTo(path("no-such-folder/camera.dcf")));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_EQ(boxes_.boxes[0].icon, BoxIcon::Error);
    EXPECT_TRUE(boxes_.boxes[0].text.contains("no-such-folder/camera.dcf"))
        << boxes_.boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(path("no-such-folder/camera.dcf")));
}

TEST_F(DeviceConfigurationTest, ImportSetsTheNamedFeaturesWhateverTheElementNames) {
    write(path("other.dcf"), "<Settings>\n  <Value Name=\"Width\"> 1024 </Value>\n"
                             "  <X Name=\"Gain\">40</X>\n  <Integer Name=\"ExposureTime\">500</Integer>\n"
                             "</Settings>\n");
    ASSERT_TRUE(importFrom(path("other.dcf")));
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text.toStdString();
    EXPECT_EQ(port_.u32(kWidth), 1024u);
    EXPECT_EQ(port_.u32(kGain), 40u);
    EXPECT_DOUBLE_EQ(port_.f64(kExposureTime), 500.0);
}

TEST_F(DeviceConfigurationTest, ImportOfAnotherModelsFileSetsWhatMatchesAndNamesTheRest) {
    write(path("model-b.dcf"), "<CameraDeviceConfiguration>"
                               "<Integer Name=\"Width\">800</Integer>"
                               "<Integer Name=\"BlackLevel\">4</Integer>"
                               "<Integer Name=\"SensorWidth\">100</Integer>"
                               "<Integer Name=\"Gain\">7</Integer>"
                               "</CameraDeviceConfiguration>");
    ASSERT_TRUE(importFrom(path("model-b.dcf")));
    EXPECT_EQ(port_.u32(kWidth), 800u);
    EXPECT_EQ(port_.u32(kGain), 7u);
    EXPECT_EQ(port_.u32(kSensorWidth), 2048u);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(boxes_.boxes[0].caption, "Varda-Software");
    EXPECT_TRUE(boxes_.boxes[0].text.contains("BlackLevel")) << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes_.boxes[0].text.contains("SensorWidth"));
    EXPECT_FALSE(boxes_.boxes[0].text.contains("Gain"));
}

TEST_F(DeviceConfigurationTest, RefusedValuesAreReportedInOrderAndTheRestIsSet) {
    write(path("values.dcf"), "<CameraDeviceConfiguration>"
                              "<Integer Name=\"Width\">5000</Integer>"
                              "<Boolean Name=\"ReverseX\">0</Boolean>"
                              "<Integer Name=\"Gain\">twelve</Integer>"
                              "<Float Name=\"ExposureTime\">2000</Float>"
                              "</CameraDeviceConfiguration>");
    ASSERT_TRUE(importFrom(path("values.dcf")));
    ASSERT_EQ(boxes_.boxes.size(), 1u) << "one box for all the refusals";
    const RecordedBox& box = boxes_.boxes[0];
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_TRUE(box.text.contains("refused 2 setting(s)")) << box.text.toStdString();
    const qsizetype width = box.text.indexOf("Width");
    const qsizetype gain = box.text.indexOf("Gain");
    EXPECT_TRUE(width >= 0 && gain > width) << "in the file's order: " << box.text.toStdString();
    EXPECT_EQ(port_.u32(kWidth), 640u);
    EXPECT_EQ(port_.u32(kGain), 12u);
    EXPECT_EQ(port_.u32(kReverseX), 0u);
    EXPECT_DOUBLE_EQ(port_.f64(kExposureTime), 2000.0);
}

TEST_F(DeviceConfigurationTest, ASingleRefusalGetsTheEnginesOwnBox) {
    write(path("one.dcf"), "<r><Integer Name=\"Width\">5000</Integer><Integer Name=\"Gain\">4</Integer></r>");
    ASSERT_TRUE(importFrom(path("one.dcf")));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_FALSE(boxes_.boxes[0].text.contains("refused")) << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes_.boxes[0].text.contains("Width")) << boxes_.boxes[0].text.toStdString();
    EXPECT_EQ(port_.u32(kGain), 4u);
}

TEST_F(DeviceConfigurationTest, ThousandsOfRefusalsAskForOneClick) {
    std::string text = "<r>";
    for (int i = 0; i < 5000; ++i)
        text += "<Integer Name=\"Gain\">" + std::to_string(100 + i) + "</Integer>";
    write(path("many.dcf"), text + "<Integer Name=\"Width\">64</Integer></r>");
    ASSERT_TRUE(importFrom(path("many.dcf")));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_TRUE(boxes_.boxes[0].text.contains("refused 5000 setting(s)"))
        << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes_.boxes[0].text.contains("... and 4988 more")) << boxes_.boxes[0].text.toStdString();
    EXPECT_EQ(port_.u32(kWidth), 64u) << "the entry after the refusals is set";
}

TEST_F(DeviceConfigurationTest, APipeIsRefusedAtOnceInsteadOfWaitingForAWriter) {
    const QByteArray fifo = path("pipe.dcf").toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << std::strerror(errno);
    // Without a writer, a blocking open of the pipe would never return and the test would hang.
    EXPECT_FALSE(importFrom(path("pipe.dcf")));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_TRUE(boxes_.boxes[0].text.contains("pipe")) << boxes_.boxes[0].text.toStdString();
    EXPECT_EQ(port_.writes, 0);
}

struct HostileFile {
    const char* what;
    std::string text;
    int writesBeforeTheFault; // features a file sets before its fault ends the import
};

std::string nested(int depth) {
    std::string text = "<CameraDeviceConfiguration><Integer Name=\"Gain\">9</Integer><Deep>";
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text + "</Deep></CameraDeviceConfiguration>";
}

class HostileFileTest : public DeviceConfigurationTest, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostileFileTest, EndsWithOneErrorAndKeepsWhatWasSetBeforeIt) {
    write(path("hostile.dcf"), GetParam().text);
    EXPECT_FALSE(importFrom(path("hostile.dcf")));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Error");
    EXPECT_FALSE(boxes_.boxes[0].text.isEmpty());
    EXPECT_EQ(port_.writes, GetParam().writesBeforeTheFault);
    EXPECT_EQ(port_.u32(kWidth), 640u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        HostileFile{"NotXml", "Width=1024\nGain=40\n", 0}, HostileFile{"Empty", "", 0},
        HostileFile{"Truncated", "<CameraDeviceConfiguration><Integer Name=\"Width\">1024", 0},
        HostileFile{"TextBesideTheElements",
                    "<r><Integer Name=\"Gain\">9</Integer>stray<Integer Name=\"Width\">64</Integer></r>", 1},
        HostileFile{"CommentBesideTheElements",
                    "<r><Integer Name=\"Gain\">9</Integer><!-- x --><Integer Name=\"Width\">64</Integer></r>",
                    1},
        HostileFile{"ElementWithoutName",
                    "<r><Integer Name=\"Gain\">9</Integer><Integer>64</Integer>"
                    "<Integer Name=\"Width\">64</Integer></r>",
                    1},
        HostileFile{"DeeplyNestedChild", nested(100000), 1}),
    [](const ::testing::TestParamInfo<HostileFile>& file) { return std::string(file.param.what); });

TEST_F(DeviceConfigurationTest, FilesTooLargeOrMissingAreRefusedUnread) {
    {
        QFile big(path("big.dcf"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize((qint64{4} << 20) + 1));
    }
    EXPECT_FALSE(importFrom(path("big.dcf")));
    EXPECT_FALSE(importFrom(path("missing.dcf")));
    EXPECT_FALSE(importFrom(dir_.path()));
    ASSERT_EQ(boxes_.boxes.size(), 3u);
    EXPECT_TRUE(boxes_.boxes[0].text.contains("4 MiB")) << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes_.boxes[1].text.contains("missing.dcf")) << boxes_.boxes[1].text.toStdString();
    EXPECT_TRUE(boxes_.boxes[2].text.contains("is not a file")) << boxes_.boxes[2].text.toStdString();
    EXPECT_EQ(port_.writes, 0);
}

TEST_F(DeviceConfigurationTest, TheGuiThreadRunsWhileTheDeviceIsSlow) {
    write(path("gain.dcf"), "<r><Integer Name=\"Gain\">30</Integer></r>");
    port_.holdWrites = true;
    // Only a GUI thread that keeps handling events fires this timer while the write is held.
    QTimer::singleShot(50, [this] { port_.released = true; });
    ASSERT_TRUE(importFrom(path("gain.dcf")));
    EXPECT_FALSE(port_.heldInVain) << "the device write waited while the GUI thread stood still";
    EXPECT_EQ(port_.u32(kGain), 30u);
}

TEST_F(DeviceConfigurationTest, RoundTripRestoresEveryExportedValue) {
    ASSERT_TRUE(exportTo(path("first.dcf")));
    port_.setU32(kWidth, 1600);
    port_.setU32(kReverseX, 0);
    port_.setDouble(kExposureTime, 99.25);
    port_.setU32(kGain, 1);
    map_._InvalidateNodes();
    ASSERT_TRUE(importFrom(path("first.dcf")));
    ASSERT_TRUE(exportTo(path("second.dcf")));
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text.toStdString();
    QFile first(path("first.dcf"));
    QFile second(path("second.dcf"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), second.readAll());
    EXPECT_EQ(port_.f64(kExposureTime), 1234.567890123) << "the file did not hold the value exactly";
}

} // namespace
} // namespace varda::testing
