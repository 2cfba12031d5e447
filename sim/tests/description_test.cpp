// The GenICam description: schema-valid, with the features the application requires, and served zipped
// or as a file as asked.
#include "support/camera_fixture.h"
#include "support/gvcp_client.h"

#include <camsim/simulator.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <unzip.h>
#include <vector>

namespace camsim::test {
namespace {

TEST(Description, IsValidAgainstTheGenApiSchema) {
    const std::string schema = CAMSIM_SCHEMA, xml = CAMSIM_XML;
    if (!std::filesystem::exists(schema)) {
        GTEST_SKIP() << "GenICam schema not found (" << schema << ")";
    }
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    const std::string command = "xmllint --noout --schema '" + schema + "' '" + xml + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Description, NamesEveryFeatureTheApplicationRequires) {
    const RunningCamera camera = startCamera({});
    const std::string text = camera.simulator->description(0);
    for (const char* name :
         {"PixelFormat", "Width", "Height", "AcquisitionStart", "AcquisitionStop", "GevSCDA",
          "AcquisitionMode", "AcquisitionFrameCount", "TLParamsLocked", "HeartbeatMode", "Device"}) {
        EXPECT_NE(text.find(std::string("Name=\"") + name + "\""), std::string::npos) << name;
    }
}

// A file in the temporary folder, removed when the test is done with it.
class TempFile {
public:
    explicit TempFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::vector<uint8_t>& bytes) const {
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

// The text of one entry of a zip archive, read by minizip; empty when the archive or the entry is unreadable.
std::string unzipEntry(const std::filesystem::path& archive, const char* entry) {
    const std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(archive.c_str()), unzClose);
    unz_file_info64 info{};
    if (!zip || unzLocateFile(zip.get(), entry, 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip.get()) != UNZ_OK) {
        return {};
    }
    std::string out(static_cast<size_t>(info.uncompressed_size), '\0');
    const int read = unzReadCurrentFile(zip.get(), out.data(), static_cast<unsigned>(out.size()));
    // Closing checks the CRC of what was read.
    if (unzCloseCurrentFile(zip.get()) != UNZ_OK || read != static_cast<int>(out.size())) {
        return {};
    }
    return out;
}

// The zipped description as a client fetches it: the URL's address and length, read with READMEM.
std::vector<uint8_t> fetchZippedDescription(const RunningCamera& camera) {
    const std::string url = camera.simulator->descriptionUrl(0);
    EXPECT_EQ(url.rfind("Local:camsim.zip;", 0), 0u) << url;
    const size_t first = url.find(';'), second = url.find(';', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        return {};
    }
    const auto address = static_cast<uint32_t>(std::stoul(url.substr(first + 1), nullptr, 16));
    const size_t length = std::stoul(url.substr(second + 1), nullptr, 16);
    GvcpClient client(camera.address);
    std::vector<uint8_t> zip;
    for (size_t at = 0; at < length; at += 512) {
        const auto piece =
            client.readMem(static_cast<uint32_t>(address + at),
                           static_cast<uint16_t>(std::min<size_t>(512, (length - at + 3) & ~size_t{3})));
        EXPECT_TRUE(piece);
        if (!piece) {
            return {};
        }
        EXPECT_EQ(piece->status, 0);
        zip.insert(zip.end(), piece->payload.begin() + 4, piece->payload.end());
    }
    zip.resize(length);
    return zip;
}

RunningCamera startZippedCamera() {
    CameraOptions o;
    o.xml = "zip";
    return startCamera(o);
}

TEST(Description, ZippedDescriptionUnpacksToTheText) {
    const RunningCamera camera = startZippedCamera();
    const TempFile archive("camsim-zip");
    archive.write(fetchZippedDescription(camera));
    EXPECT_EQ(unzipEntry(archive.path(), "camsim.xml"), camera.simulator->description(0));
}

TEST(Description, ZippedDescriptionPassesUnzipTest) {
    if (std::system("command -v unzip >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "unzip is not installed";
    }
    const RunningCamera camera = startZippedCamera();
    const TempFile archive("camsim-unzip-t");
    archive.write(fetchZippedDescription(camera));
    const std::string command = "unzip -tq '" + archive.path().string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Description, FileFormIsWrittenAndAnnouncedByName) {
    const auto dir = std::filesystem::temp_directory_path() / ("camsim-xml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    CameraOptions o;
    o.xml = "file:" + dir.string();
    const RunningCamera camera = startCamera(o);
    EXPECT_EQ(camera.simulator->descriptionUrl(0), "File:camsim.xml");
    std::ifstream in(dir / "camsim.xml");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), camera.simulator->description(0));
    std::filesystem::remove_all(dir);
}

TEST(Description, UnwritableFolderIsABadOption) {
    CameraOptions o;
    o.xml = "file:/nonexistent/camsim-folder";
    EXPECT_THROW(Simulator({o}), std::invalid_argument);
}

} // namespace
} // namespace camsim::test
