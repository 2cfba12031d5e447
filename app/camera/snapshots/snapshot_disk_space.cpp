// The free-space check of a snapshot series.
#include "camera/snapshots/snapshot_disk_space.h"

#include <sys/statvfs.h>

namespace varda {
namespace {

// The folder that will hold the file: statvfs needs a path that exists.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::optional<std::uint64_t> StatvfsFreeSpace::availableBytes(const std::string& path) const {
    struct statvfs figures {};
    if (::statvfs(folderOf(path).c_str(), &figures) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(figures.f_bavail) * figures.f_frsize;
}

const FreeSpace& fileSystemFreeSpace() {
    static const StatvfsFreeSpace space;
    return space;
}

bool roomForSnapshot(const FreeSpace& space, const std::string& path, std::uint64_t fileBytes) {
    const std::optional<std::uint64_t> available = space.availableBytes(path);
    // A folder that cannot be asked cannot be written either; the save then reports it.
    if (!available)
        return true;
    return *available / 3 >= fileBytes;
}

} // namespace varda
