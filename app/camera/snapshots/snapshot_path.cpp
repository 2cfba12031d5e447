// Snapshot file names: extension and series numbering.
#include "camera/snapshots/snapshot_path.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace varda {
namespace {

// Position of the "." that starts the extension, or npos. A "." in a folder name does not count.
std::size_t extensionDot(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

} // namespace

std::string snapshotExtension(const std::string& path) {
    const std::size_t dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool isTiffPath(const std::string& path) {
    std::string extension = snapshotExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension == "TIF" || extension == "TIFF";
}

std::string numberedSnapshotPath(const std::string& path, std::int32_t index) {
    char number[16];
    std::snprintf(number, sizeof number, "-%05d", index);
    const std::size_t dot = extensionDot(path);
    if (dot == std::string::npos)
        return path + number + ".bmp";
    return path.substr(0, dot) + number + path.substr(dot);
}

} // namespace varda
