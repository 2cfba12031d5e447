// Serving forms of the built-in description.
#include "features/description.h"

#include "features/zip_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace camsim {

namespace embedded {
extern const unsigned char kCamsimXml[];
extern const unsigned long kCamsimXmlSize;
} // namespace embedded

std::string_view builtInDescription() {
    return {reinterpret_cast<const char*>(embedded::kCamsimXml), embedded::kCamsimXmlSize};
}

namespace {
std::string localUrl(const char* fileName, size_t length) {
    char url[128];
    std::snprintf(url, sizeof url, "Local:%s;%X;%zX?SchemaVersion=1.1.0", fileName,
                  static_cast<unsigned>(kDescriptionBase), length);
    return url;
}
} // namespace

ServedDescription serveDescription(const std::string& xml) {
    const std::string_view text = builtInDescription();
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (xml == "local") {
        return {bytes, localUrl("camsim.xml", bytes.size())};
    }
    if (xml == "zip") {
        std::vector<uint8_t> zipped = zipSingleFile("camsim.xml", bytes);
        const size_t size = zipped.size();
        return {std::move(zipped), localUrl("camsim.zip", size)};
    }
    if (xml.starts_with("file:")) {
        const std::filesystem::path path = std::filesystem::path(xml.substr(5)) / "camsim.xml";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write the description to " + path.string());
        }
        // The file name alone: clients resolve it below their own description folder.
        return {{}, "File:camsim.xml"};
    }
    throw std::invalid_argument("--xml must be local, zip or file:DIR, not '" + xml + "'");
}

} // namespace camsim
