// The producer's register space and its description: what the grabber node map reads and writes.
#include "api/producer_description.h"
#include "api/producer_settings.h"
#include "wire/byte_io.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>

namespace corvan {
namespace {

// The bytes start as zeros, so a failed read that leaves them alone returns 0 besides failing the
// expectation. It has to be EXPECT, because ASSERT needs a function returning void.
uint32_t readRegister(const ProducerSettings& s, uint32_t address) {
    std::array<uint8_t, 4> bytes{};
    size_t done = 0;
    EXPECT_EQ(s.read(address, bytes, done), Status::Success);
    return wire::loadBe32(bytes.data());
}

// Hands the status back instead of checking it, since several cases want the write to be refused.
Status writeRegister(ProducerSettings& s, uint32_t address, uint32_t value) {
    std::array<uint8_t, 4> bytes{};
    wire::storeBe32(bytes.data(), value);
    size_t done = 0;
    return s.write(address, bytes, done);
}

TEST(ProducerSettings, HeartbeatIsEnabledByDefaultAndCanBeSwitchedOff) {
    ProducerSettings s;
    EXPECT_TRUE(s.heartbeatEnabled());
    EXPECT_EQ(readRegister(s, producer_register::kHeartBeatMgmt), 1u);
    ASSERT_EQ(writeRegister(s, producer_register::kHeartBeatMgmt, 0), Status::Success);
    EXPECT_FALSE(s.heartbeatEnabled());
    // The register takes 0 and 1 here; 2 is refused as a value, not as an address.
    EXPECT_EQ(writeRegister(s, producer_register::kHeartBeatMgmt, 2), Status::InvalidParameter);
}

// Writes go in through the register space and come out through the settings struct, so a register
// wired to the wrong field shows up. The three values differ from one another for that reason.
TEST(ProducerSettings, StreamSettingsFollowTheirRegisters) {
    ProducerSettings s;
    ASSERT_EQ(writeRegister(s, producer_register::kResendMaxRetries, 7), Status::Success);
    ASSERT_EQ(writeRegister(s, producer_register::kFrameTimeoutMs, 250), Status::Success);
    ASSERT_EQ(writeRegister(s, producer_register::kResendEnabled, 0), Status::Success);
    const StreamSettings st = s.streamSettings();
    EXPECT_EQ(st.resendMaxRetries, 7u);
    EXPECT_EQ(st.frameTimeoutMs, 250u);
    EXPECT_FALSE(st.resendEnabled);
    // A packet time-out of zero is refused as a value.
    EXPECT_EQ(writeRegister(s, producer_register::kPacketTimeoutMs, 0), Status::InvalidParameter);
}

// Tells two refusals apart: an address that exists but may not be written gives AccessDenied, one
// that is unmapped or not a multiple of four gives InvalidAddress.
TEST(ProducerSettings, ReadOnlyUnknownAndMisalignedAccessesFail) {
    ProducerSettings s;
    EXPECT_EQ(writeRegister(s, producer_register::kVersion, 1), Status::AccessDenied);
    EXPECT_EQ(writeRegister(s, 0x0800, 1), Status::InvalidAddress);
    EXPECT_EQ(writeRegister(s, kProducerDescriptionAddress, 1), Status::AccessDenied);
    std::array<uint8_t, 4> bytes{};
    size_t done = 0;
    EXPECT_EQ(s.write(producer_register::kStatsIds + 1, bytes, done), Status::InvalidAddress);
    EXPECT_EQ(s.read(0x0800, bytes, done), Status::InvalidAddress);
}

TEST(ProducerDescription, UrlLengthRoundedUpToWordsReadsTheWholeText) {
    unsigned address = 0;
    unsigned length = 0;
    // Both numbers in the URL are hexadecimal without a prefix; the result 2 means that both were
    // converted.
    ASSERT_EQ(std::sscanf(producerDescriptionUrl().c_str(), "local:corvan.xml;%x;%x", &address, &length), 2);
    EXPECT_EQ(address, kProducerDescriptionAddress);
    EXPECT_EQ(length, producerDescription().size());
    ProducerSettings s;
    // Rounds up to the next multiple of four: a length of 1001 gives 1004, while 1000 stays 1000.
    std::vector<uint8_t> text((length + 3) & ~3u);
    size_t done = 0;
    ASSERT_EQ(s.read(address, text, done), Status::Success);
    // Compares the text alone; up to three padding bytes after it are left out.
    EXPECT_EQ(std::string(text.begin(), text.begin() + length), producerDescription());
    // One word more than the rounded length: the read must fail as a whole instead of being cut
    // short.
    std::vector<uint8_t> beyond(text.size() + 4);
    EXPECT_EQ(s.read(address, beyond, done), Status::InvalidAddress);
}

TEST(ProducerDescription, NamesTheFeaturesTheApplicationLooksUp) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(producerDescription().c_str()));
    const auto root = doc.child("RegisterDescription");
    // Searches direct children of the root only, so these nodes must not be nested in a group.
    ASSERT_TRUE(root.find_child_by_attribute("Enumeration", "Name", "HeartBeatMgmt"));
    ASSERT_TRUE(root.find_child_by_attribute("Port", "Name", "GrabberPort"));
    const auto stats = root.find_child_by_attribute("Enumeration", "Name", "StatsIds");
    ASSERT_TRUE(stats);
    std::set<long> ids;
    for (const auto entry : stats.children("EnumEntry")) {
        ids.insert(entry.child("Value").text().as_llong());
    }
    for (const long required : {0L, 1401L, 1402L, 1403L, 1404L, 1405L, 1406L, 1407L, 1408L}) {
        EXPECT_TRUE(ids.count(required)) << required;
    }
    EXPECT_FALSE(ids.count(3)) << "the application adds LostBuffersQueueFull (info 3) itself";
}

TEST(ProducerDescription, ValidatesAgainstTheGenApiSchema) {
    const std::filesystem::path schema =
        std::filesystem::path(CORVAN_SHARED_DIR) / "genicam-schema/GenApiSchema_Version_1_1.xsd";
    // Without the schema file or xmllint the case is skipped, so a pass means that the validation
    // really ran.
    if (!std::filesystem::exists(schema)) {
        GTEST_SKIP() << "schema not found at " << schema;
    }
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    // The process id keeps test processes running at the same time from writing to one another's
    // file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("corvan-description-" + std::to_string(::getpid()) + ".xml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(file) << producerDescription();
    // Single quotes keep paths with spaces in one piece. The messages are discarded, so the exit
    // status is the whole verdict.
    const std::string command =
        "xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // EXPECT above does not leave the function, so the file is removed after a failed validation
    // too.
    std::filesystem::remove(file);
}

} // namespace
} // namespace corvan
