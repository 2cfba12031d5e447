// Makes zip archives in memory for tests, through minizip's writer and a temporary file.
#include "support/zip_maker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <minizip/zip.h>
#include <stdexcept>
#include <unistd.h>

namespace client::testing {

// Writes each entry in turn to an archive on disk, closes it, reads the finished file back as
// bytes and deletes it; an empty list skips the loop.
std::vector<std::uint8_t> makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The process id separates test processes running side by side; calls within one process share
    // the name, so they must not overlap.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("client-zip-" + std::to_string(::getpid()) + ".zip");
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, content.size() > 0xFFFFFFFFull ? 1 : 0);
        zipWriteInFileInZip(archive, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(archive);
    }
    // Closing writes the central directory, so it has to come before the file is read back.
    zipClose(archive, nullptr);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

} // namespace client::testing
