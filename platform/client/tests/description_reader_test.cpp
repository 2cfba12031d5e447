// readDescription over a scripted producer: every URL form, the size bounds and the folder confinement.
#include "client/description_reader.h"
#include "support/scripted_producer.h"
#include "support/zip_maker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>
#include <stop_token>
#include <unistd.h>

namespace client {
namespace {

namespace fs = std::filesystem;
using testing::makeZip;
using testing::ScriptedProducer;

// Drives readDescription against a ScriptedProducer and checks the text or the failure that comes
// back. The fixture supplies a temporary GENICAM_ROOT for "file:" URLs, while "local:" URLs take
// their bytes from scripted registers at kXmlAddress, spelled 10000 because URL numbers are
// hexadecimal. A test sets the URL and the content first and reads afterwards; the recorded read
// sizes then show how much, if anything, was fetched. Parameterized suites repeat this for
// announced lengths, failing producer calls and files on disk.
constexpr const char* kXml = "<RegisterDescription ModelName=\"Cam\"/>";
constexpr std::uint64_t kXmlAddress = 0x10000;

// Gives the bare lower-case digits that a URL's length field takes: the 38 bytes of kXml become
// "26". The buffer has room for the 16 digits of a 64-bit size and the closing zero.
std::string hex(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

// Pads the text with zeros up to size, so a read of the whole block still yields just the text
// once it is cut at the first zero. A size smaller than the text does not truncate it, because the
// larger of the two is taken.
std::vector<std::uint8_t> textBlock(const std::string& text, std::size_t size) {
    std::vector<std::uint8_t> block(std::max(size, text.size()), 0);
    std::memcpy(block.data(), text.data(), text.size());
    return block;
}

// Built from iterators, since archive bytes contain zeros that a C string would end at.
std::string zipped(const std::string& text) {
    const auto zip = makeZip({{"cam.xml", text}});
    return std::string(zip.begin(), zip.end());
}

// A zip bomb that lies: both headers of its one entry claim `claimed` unpacked bytes, while the stream
// inflates to the whole text.
std::string lyingAboutItsSize(std::string archive, std::uint32_t claimed) {
    const auto patch = [&](const char* signature, std::size_t sizeField) {
        // EXPECT_NE does not leave the lambda, so the loop below tests for npos again before it
        // writes. The field is stored low byte first: a claim of 64 becomes 40 00 00 00.
        const std::size_t at = archive.find(signature, 0, 4);
        EXPECT_NE(at, std::string::npos);
        for (std::size_t i = 0; i < 4 && at != std::string::npos; ++i)
            archive[at + sizeField + i] = static_cast<char>(claimed >> (8 * i));
    };
    patch("PK\x03\x04", 22); // local file header: uncompressed size
    patch("PK\x01\x02", 24); // central directory: uncompressed size
    return archive;
}

// A GenICam root with both description folders, and a producer whose device answers from it.
class DescriptionReaderTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time apart. Both
    // owners' folders are made up front, so a case that finds no file fails on the file and not on
    // a missing folder.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("client-xml-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "xml" / "Cameras" / "Dalo");
        fs::create_directories(root_ / "xml" / "TransportLayers" / "Dalo");
        ::setenv("GENICAM_ROOT", root_.c_str(), 1);
    }
    // The variable belongs to the whole process, so it is cleared before the folder it names is
    // removed.
    void TearDown() override {
        ::unsetenv("GENICAM_ROOT");
        fs::remove_all(root_);
    }

    // Creates parent folders as needed, which lets a case put a file outside the two description
    // folders. The temporary stream closes at the end of the statement, so the bytes are in the
    // file before the next read.
    void writeFile(const fs::path& relative, const std::string& bytes) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }
    DescriptionText readDevice() {
        return readDescription(producer_, ScriptedProducer::kDevice, DescriptionOwner::Device);
    }
    // A read that succeeds gives nullopt, so an unexpected success shows up as a failed comparison
    // instead of an access to an absent error.
    std::optional<DescriptionFailure> deviceFailure() {
        const DescriptionText read = readDevice();
        if (read.ok())
            return std::nullopt;
        return read.error->failure;
    }

    fs::path root_;
    ScriptedProducer producer_;
};

TEST_F(DescriptionReaderTest, ReadsLocalTextFromRegisterSpace) {
    // The length is 0x26, no multiple of four, so the fetch goes beyond the text; the larger block
    // supplies those bytes, and the zeros there do not show in the result.
    producer_.device.url = "local:cam.xml;10000;" + hex(std::strlen(kXml)) + "?SchemaVersion=1.1.0";
    producer_.device.setBytes(kXmlAddress, textBlock(kXml, 0x100));
    const DescriptionText read = readDevice();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.text, kXml);
}

TEST_F(DescriptionReaderTest, RoundsTheLocalLengthUpToWholeRegisters) {
    producer_.device.url = "local:cam.xml;10000;1001";
    producer_.device.setBytes(kXmlAddress, textBlock(kXml, 0x1004));
    EXPECT_EQ(readDevice().text, kXml);
    const std::vector<std::uint32_t> sizes = producer_.readSizes();
    ASSERT_FALSE(sizes.empty());
    // 0x1001 rounds up to 0x1004, or 4100 bytes: eight pieces of 512 and a tail of 4. A tail of 1
    // would mean that the unrounded length was used.
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), 0u), 0x1004u);
    EXPECT_EQ(sizes.back(), 4u) << "the last piece is the rounded tail";
}

// The text is read one protocol message at a time, so that a stop request ends it after the piece at work.
TEST_F(DescriptionReaderTest, ReadsInPiecesAndStopsBetweenThemWhenCancelled) {
    producer_.device.url = "local:cam.xml;10000;1200";
    producer_.device.setBytes(kXmlAddress, textBlock(kXml, 0x1200));
    EXPECT_EQ(readDevice().text, kXml);
    const std::vector<std::uint32_t> sizes = producer_.readSizes();
    // 0x1200 is 4608 bytes, exactly nine pieces of 512, so there is no shorter tail.
    EXPECT_EQ(sizes, std::vector<std::uint32_t>(9, kDescriptionPieceBytes));

    std::stop_source cancel;
    std::size_t reads = 0;
    // Installed after the first, complete read, so reads counts the second one alone. The stop
    // arrives while piece two is being served; that piece still finishes, and the check before
    // piece three ends the read.
    producer_.onRead = [&] {
        if (++reads == 2)
            cancel.request_stop();
    };
    const DescriptionText read =
        readDescription(producer_, ScriptedProducer::kDevice, DescriptionOwner::Device, cancel.get_token());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->failure, DescriptionFailure::Cancelled);
    EXPECT_EQ(reads, 2u) << "no piece is read after the stop";
}

TEST_F(DescriptionReaderTest, UnpacksAZippedLocalDescriptionTakingOnlyTheFirstEntry) {
    auto zip = makeZip({{"cam.xml", kXml}, {"other.xml", "<Other/>"}});
    // The announced length is the archive's true size, so it has to be taken before the padding
    // below. The capitals show that neither the scheme nor the extension depends on case.
    producer_.device.url = "LOCAL:CAM.ZIP;10000;" + hex(zip.size());
    // The reader fetches whole registers, so the block must reach the rounded length: 213 bytes
    // would become 216. The added zeros follow the archive and must not disturb unpacking.
    zip.resize((zip.size() + 3) / 4 * 4, 0);
    producer_.device.setBytes(kXmlAddress, zip);
    EXPECT_EQ(readDevice().text, kXml);
}

TEST_F(DescriptionReaderTest, ReadsTheProducerDescriptionFromItsOwnFolder) {
    // The same name exists in both folders with different text, so the result shows that the owner
    // selects the folder.
    writeFile("xml/TransportLayers/Dalo/tl.xml", "<Producer/>");
    writeFile("xml/Cameras/Dalo/tl.xml", "<WrongFolder/>");
    producer_.producer.url = "file:tl.xml";
    EXPECT_EQ(readDescription(producer_, ScriptedProducer::kProducer, DescriptionOwner::Producer).text,
              "<Producer/>");
}

TEST_F(DescriptionReaderTest, TakesALocalDescriptionOfTheLargestSize) {
    // The bound is inclusive: this length is still read, and one byte more is refused in the next
    // test.
    producer_.device.url = "local:cam.xml;10000;" + hex(kMaxDescriptionBytes);
    producer_.device.setBytes(kXmlAddress, textBlock(kXml, kMaxDescriptionBytes));
    EXPECT_EQ(readDevice().text, kXml);
}

TEST_F(DescriptionReaderTest, RefusesALocalLengthAboveTheBoundWithoutReading) {
    // One byte more rounds up to a whole register above the bound.
    producer_.device.url = "local:cam.xml;10000;" + hex(kMaxDescriptionBytes + 1);
    EXPECT_EQ(deviceFailure(), DescriptionFailure::OutOfMemory);
    EXPECT_TRUE(producer_.readSizes().empty());
}

TEST_F(DescriptionReaderTest, RefusesALocalLengthThatWouldWrapWhenRounded) {
    // Adding 3 to this length in 64 bits would wrap to 2 and round down to 0, and the description
    // would pass as an empty one. It has to stay huge so that the bound refuses it.
    producer_.device.url = "local:cam.xml;10000;ffffffffffffffff";
    EXPECT_EQ(deviceFailure(), DescriptionFailure::OutOfMemory);
    EXPECT_TRUE(producer_.readSizes().empty());
}

// Lengths a hostile device may announce, each refused before anything is read or allocated.
class AnnouncedLengthTest : public DescriptionReaderTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(AnnouncedLengthTest, IsRefusedWithoutReading) {
    producer_.device.url = std::string("local:cam.xml;10000;") + GetParam();
    EXPECT_EQ(deviceFailure(), DescriptionFailure::OutOfMemory);
    EXPECT_TRUE(producer_.readSizes().empty());
}

// Values at the edges of integer types: 7fffffff rounds up to 80000000, which is negative as a
// signed 32-bit number, 100000000 becomes 0 when cut to 32 bits, and 8000000000000000 is negative
// as a signed 64-bit number. A narrowing before the bound check could let such a length through.
INSTANTIATE_TEST_SUITE_P(Lengths, AnnouncedLengthTest,
                         ::testing::Values("80000000", "7fffffff", "fffffffc", "100000000",
                                           "8000000000000000"));

TEST_F(DescriptionReaderTest, LocalDescriptionOfNoBytesIsNotReadAndEmpty) {
    producer_.device.url = "local:cam.xml;10000;0";
    const DescriptionText read = readDevice();
    // Zero bytes of plain text are a valid, empty description, so callers must not take an empty
    // text for a failure.
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.text, "");
    EXPECT_TRUE(producer_.readSizes().empty());
}

TEST_F(DescriptionReaderTest, ZippedLocalDescriptionOfNoBytesIsABadArchive) {
    producer_.device.url = "local:cam.zip;10000;0";
    // Unlike plain text, zero bytes cannot be an archive, so the same length fails once the name
    // says zip.
    EXPECT_EQ(deviceFailure(), DescriptionFailure::BadArchive);
    EXPECT_TRUE(producer_.readSizes().empty());
}

TEST_F(DescriptionReaderTest, AbsoluteFileNameStaysInsideTheFolder) {
    writeFile("xml/secret.xml", "<Secret/>");
    const fs::path outside = root_ / "xml" / "secret.xml";
    // Joining paths with an absolute right side discards the left side, so a plain join would open
    // secret.xml outside the folder. The file exists, which makes FileNotFound proof that the name
    // was confined.
    producer_.device.url = "file:" + outside.string();
    EXPECT_EQ(deviceFailure(), DescriptionFailure::FileNotFound);
    // The same name below the folder is what the URL means.
    writeFile(fs::path("xml/Cameras/Dalo") / outside.relative_path(), kXml);
    EXPECT_EQ(readDevice().text, kXml);
}

TEST_F(DescriptionReaderTest, KeepsTheUnknownScheme) {
    producer_.device.url = "HTTP://example.invalid/cam.xml";
    const DescriptionText read = readDevice();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->failure, DescriptionFailure::UnknownScheme);
    // The scheme is reported in lower case, not as the URL spelled it.
    EXPECT_EQ(read.error->scheme, "http");
}

// One producer call to fail, the owner whose read reaches that call, and the step the error must
// name.
struct CallCase {
    const char* call;
    DescriptionOwner owner;
    DescriptionFailure failure;
};

class DescriptionCallTest : public DescriptionReaderTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(DescriptionCallTest, CarriesTheStepAndTheCode) {
    const CallCase& c = GetParam();
    // A "local:" URL is needed for the read to get as far as GCReadData. Both sides get valid
    // content, so the scripted failure is the only reason to fail.
    producer_.device.url = producer_.producer.url = "local:c;10000;10";
    producer_.device.setBytes(kXmlAddress, textBlock(kXml, 0x100));
    producer_.producer.setBytes(kXmlAddress, textBlock(kXml, 0x100));
    producer_.failures[c.call] = -8;
    const DescriptionText read = readDescription(
        producer_,
        c.owner == DescriptionOwner::Device ? ScriptedProducer::kDevice : ScriptedProducer::kProducer,
        c.owner);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->failure, c.failure);
    // The producer's code must arrive unchanged beside the failed step.
    EXPECT_EQ(read.error->code, -8);
}

// The vendor query depends on the owner: a device is asked through DevGetInfo, the producer
// through GCInfo. Both map to the same failure.
INSTANTIATE_TEST_SUITE_P(
    Calls, DescriptionCallTest,
    ::testing::Values(CallCase{"DevGetInfo", DescriptionOwner::Device, DescriptionFailure::VendorQuery},
                      CallCase{"GCInfo", DescriptionOwner::Producer, DescriptionFailure::VendorQuery},
                      CallCase{"GCGetURL", DescriptionOwner::Device, DescriptionFailure::UrlQuery},
                      CallCase{"GCReadData", DescriptionOwner::Producer, DescriptionFailure::RegisterRead}));

// A device URL and the one file below the root it may name; the outcome is a text or a failure.
struct FileCase {
    const char* name;
    const char* file;                     // relative to the root; null: no file is written
    std::function<std::string()> content; // the file's bytes
    const char* url;
    const char* text; // the description read, or null when it fails
    DescriptionFailure failure;
};

// GoogleTest uses this to print the parameter, so a failed case shows its URL instead of the raw
// bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.url;
}

class DescriptionFileTest : public DescriptionReaderTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DescriptionFileTest, ReadsOrNamesTheFailure) {
    const FileCase& c = GetParam();
    if (c.file != nullptr)
        writeFile(c.file, c.content());
    producer_.device.url = c.url;
    // The expected failure is looked at only when no text is expected; rows that succeed therefore
    // carry kNone there.
    if (c.text != nullptr)
        EXPECT_EQ(readDevice().text, c.text);
    else
        EXPECT_EQ(deviceFailure(), c.failure);
}

// Content for rows without bytes. EmptyFile writes it as a file of size zero; MissingFile has a
// null file, so it is not called there.
std::string nothing() {
    return {};
}

constexpr auto kNone = DescriptionFailure::VendorQuery; // unused where the case succeeds

// The texts with an inner zero pass their length, 9, because a string built from the literal alone
// would end at the zero. The two oversized archives differ in honesty: one claims 64 bytes but
// inflates to 16 MiB and is a BadArchive, the other states its real size above the bound and is
// OutOfMemory. "../../secret.xml" names a file that does exist, so its FileNotFound comes from the
// confinement. The last argument turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Forms, DescriptionFileTest,
    ::testing::Values(
        FileCase{"FileNameInAnotherCase", "xml/Cameras/Dalo/cam_v2.xml", [] { return std::string(kXml); },
                 "FILE:Cam_V2.XML", kXml, kNone},
        FileCase{"FileNameAsSpelled", "xml/Cameras/Dalo/MyCam.xml", [] { return std::string(kXml); },
                 "File:MyCam.xml", kXml, kNone},
        FileCase{"SchemaVersionQuery", "xml/Cameras/Dalo/MyCam.zip", [] { return zipped(kXml); },
                 "file:MyCam.zip?SchemaVersion=1.1.0", kXml, kNone},
        FileCase{"ZippedFile", "xml/Cameras/Dalo/cam.zip", [] { return zipped(kXml); }, "file:cam.zip", kXml,
                 kNone},
        FileCase{"TextCutAtItsFirstZeroByte", "xml/Cameras/Dalo/cam.xml",
                 [] { return std::string("<A/>\0<B/>", 9); }, "file:cam.xml", "<A/>", kNone},
        FileCase{"ZippedTextCutAtItsFirstZeroByte", "xml/Cameras/Dalo/cam.zip",
                 [] { return zipped(std::string("<A/>\0<B/>", 9)); }, "file:cam.zip", "<A/>", kNone},
        FileCase{"MissingFile", nullptr, nothing, "file:missing.xml", nullptr,
                 DescriptionFailure::FileNotFound},
        FileCase{"EmptyFile", "xml/Cameras/Dalo/empty.xml", nothing, "file:empty.xml", nullptr,
                 DescriptionFailure::FileUnreadable},
        FileCase{"NameLeavingTheFolder", "xml/secret.xml", [] { return std::string(kXml); },
                 "file:../../secret.xml", nullptr, DescriptionFailure::FileNotFound},
        FileCase{"NoArchive", "xml/Cameras/Dalo/cam.zip", [] { return std::string("PK this is no archive"); },
                 "file:cam.zip", nullptr, DescriptionFailure::BadArchive},
        FileCase{"TruncatedArchive", "xml/Cameras/Dalo/cam.zip",
                 [] {
                     // Half the archive keeps the leading signature but loses the end record,
                     // which a zip stores last.
                     const std::string whole = zipped(std::string(4096, 'x'));
                     return whole.substr(0, whole.size() / 2);
                 },
                 "file:cam.zip", nullptr, DescriptionFailure::BadArchive},
        FileCase{"ZipBombLyingAboutItsSize", "xml/Cameras/Dalo/cam.zip",
                 [] { return lyingAboutItsSize(zipped(std::string(16 << 20, ' ')), 64); }, "file:cam.zip",
                 nullptr, DescriptionFailure::BadArchive},
        FileCase{"HugeZippedEntry", "xml/Cameras/Dalo/cam.zip",
                 [] { return zipped(std::string(kMaxDescriptionBytes + 1, ' ')); }, "file:cam.zip", nullptr,
                 DescriptionFailure::OutOfMemory}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Needs a file system that tells case apart; otherwise the three writes would land in one file.
TEST_F(DescriptionReaderTest, TheNameAsSpelledWinsOverOtherCases) {
    writeFile("xml/Cameras/Dalo/mycam.xml", "<Lower/>");
    writeFile("xml/Cameras/Dalo/MyCam.xml", "<Spelled/>");
    writeFile("xml/Cameras/Dalo/MYCAM.XML", "<Upper/>");
    producer_.device.url = "file:mycam.xml";
    EXPECT_EQ(readDevice().text, "<Lower/>");
    producer_.device.url = "file:MyCam.xml";
    EXPECT_EQ(readDevice().text, "<Spelled/>");
    // No exact match: the first of the others in sorted order, every time.
    producer_.device.url = "file:Mycam.Xml";
    // Byte order puts capitals before small letters: MYCAM.XML, MyCam.xml, mycam.xml. Without a
    // fixed order the choice would depend on how the directory happens to be listed.
    EXPECT_EQ(readDevice().text, "<Upper/>");
}

TEST_F(DescriptionReaderTest, AFileLargerThanTheBoundIsRefusedUnread) {
    writeFile("xml/Cameras/Dalo/huge.xml", kXml);
    // Sparse: the bound is checked against the size, before a byte is read.
    fs::resize_file(root_ / "xml/Cameras/Dalo/huge.xml", kMaxDescriptionBytes + 1);
    producer_.device.url = "file:huge.xml";
    EXPECT_EQ(deviceFailure(), DescriptionFailure::OutOfMemory);
    // At exactly the bound the file is accepted; the bytes added by the resize are zeros.
    fs::resize_file(root_ / "xml/Cameras/Dalo/huge.xml", kMaxDescriptionBytes);
    EXPECT_TRUE(readDevice().ok());
}

TEST_F(DescriptionReaderTest, AMissingFileNamesTheFolderSearched) {
    producer_.device.url = "file:missing.xml";
    const DescriptionText device = readDevice();
    ASSERT_FALSE(device.ok());
    // The error carries the full folder path, which differs by owner, so a user can see where the
    // file was expected.
    EXPECT_EQ(device.error->folder, (root_ / "xml" / "Cameras" / "Dalo").string());
    producer_.producer.url = "file:missing.xml";
    const DescriptionText producer =
        readDescription(producer_, ScriptedProducer::kProducer, DescriptionOwner::Producer);
    ASSERT_FALSE(producer.ok());
    EXPECT_EQ(producer.error->folder, (root_ / "xml" / "TransportLayers" / "Dalo").string());
}

TEST_F(DescriptionReaderTest, SaysWhenTheRootIsNotSet) {
    ::unsetenv("GENICAM_ROOT");
    producer_.device.url = "file:cam.xml";
    // Without a root no folder can be formed, and this must stay distinguishable from a file that
    // is absent. SetUp had set the variable, so the test clears it first.
    EXPECT_EQ(deviceFailure(), DescriptionFailure::RootNotSet);
}

} // namespace
} // namespace client
