// Description retrieval and a small reader for the first entry of an in-memory zip archive.
#include "description.h"

#include "tool_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <zlib.h>

namespace corvan::tool {

namespace {

uint32_t le16(std::span<const uint8_t> d, size_t at) {
    if (at + 2 > d.size())
        throw std::runtime_error("Invalid zipped XML");
    return d[at] | (d[at + 1] << 8);
}
uint32_t le32(std::span<const uint8_t> d, size_t at) {
    return le16(d, at) | (le16(d, at + 2) << 16);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A "file:" name resolved below the producer's description folder; never outside it.
std::filesystem::path descriptionFile(const std::string& name, bool isDevice) {
    const char* root = std::getenv("GENICAM_ROOT");
    if (!root || !*root) {
        throw std::runtime_error("GENICAM_ROOT is not set; a file: description cannot be found");
    }
    const std::filesystem::path base =
        std::filesystem::path(root) / "xml" / (isDevice ? "Cameras" : "TransportLayers") / "Dalo";
    std::filesystem::path relative = std::filesystem::path(name).relative_path();
    for (const auto& part : relative) {
        if (part == "..") {
            throw std::runtime_error("XML not found: '" + name + "' leaves the description folder");
        }
    }
    return base / relative;
}

} // namespace

std::string unzipFirstEntry(std::span<const uint8_t> archive) {
    // The end-of-central-directory record sits in the last 64 KiB + 22 bytes.
    if (archive.size() < 22)
        throw std::runtime_error("Invalid zipped XML");
    size_t eocd = archive.size() - 22;
    while (le32(archive, eocd) != 0x06054b50) {
        if (eocd == 0 || archive.size() - eocd > 0xFFFF + 22)
            throw std::runtime_error("Invalid zipped XML");
        --eocd;
    }
    const size_t central = le32(archive, eocd + 16);
    if (le32(archive, central) != 0x02014b50)
        throw std::runtime_error("Invalid zipped XML");
    const uint32_t method = le16(archive, central + 10);
    const uint32_t packed = le32(archive, central + 20);
    const uint32_t unpacked = le32(archive, central + 24);
    const size_t local = le32(archive, central + 42);
    if (le32(archive, local) != 0x04034b50)
        throw std::runtime_error("Invalid zipped XML");
    const size_t data = local + 30 + le16(archive, local + 26) + le16(archive, local + 28);
    if (data > archive.size() || packed > archive.size() - data)
        throw std::runtime_error("Invalid zipped XML");
    const auto* in = archive.data() + data;
    if (method == 0) {
        return std::string(reinterpret_cast<const char*>(in), packed);
    }
    if (method != 8)
        throw std::runtime_error("Invalid zipped XML");
    std::string out(unpacked, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("Invalid zipped XML");
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = packed;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = unpacked;
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (r != Z_STREAM_END || z.total_out != unpacked)
        throw std::runtime_error("Invalid zipped XML");
    return out;
}

std::string readDescription(PORT_HANDLE port, bool isDevice) {
    char urlBuffer[2048] = {};
    uint32_t size = sizeof urlBuffer;
    check(GCGetURL(port, urlBuffer, &size, CORVAN_URL_DESCRIPTION), "Failed to get URL");
    const std::string url = lower(urlBuffer);
    const size_t colon = url.find(':');
    const std::string scheme = url.substr(0, colon);
    std::vector<uint8_t> bytes;
    if (scheme == "local") {
        const size_t first = url.find(';', colon + 1);
        if (first == std::string::npos)
            throw std::runtime_error("Invalid XML URL: " + url);
        const unsigned long address = std::strtoul(url.c_str() + first + 1, nullptr, 16);
        const size_t second = url.find(';', first + 1);
        if (second == std::string::npos)
            throw std::runtime_error("Invalid XML URL: " + url);
        const unsigned long length = std::strtoul(url.c_str() + second + 1, nullptr, 16);
        bytes.resize((length + 3) & ~3ul);
        uint32_t n = static_cast<uint32_t>(bytes.size());
        check(GCReadData(port, address, bytes.data(), &n), "Failed to read XML");
        bytes.resize(length);
    } else if (scheme == "file") {
        const auto path = descriptionFile(url.substr(colon + 1), isDevice);
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("XML not found: " + path.string());
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes.empty())
            throw std::runtime_error("Error reading XML");
    } else {
        throw std::runtime_error("Invalid XML URL prefix: " + scheme);
    }
    std::string text = url.find(".zip") != std::string::npos ? unzipFirstEntry(bytes)
                                                             : std::string(bytes.begin(), bytes.end());
    text.resize(std::strlen(text.c_str())); // the text ends at its first NUL
    return text;
}

} // namespace corvan::tool
