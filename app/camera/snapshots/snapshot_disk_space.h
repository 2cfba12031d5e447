// The free-space check of a snapshot series: asks the file system that holds the target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varda {

// How much a file system holding a path can still take. The real one asks statvfs; tests give a fake.
// Implementations are thread-safe: the series writer asks from its own thread.
class FreeSpace {
public:
    virtual ~FreeSpace() = default;
    // Bytes an unprivileged writer can still store on the file system of path's folder; nullopt when
    // the file system cannot be asked.
    virtual std::optional<std::uint64_t> availableBytes(const std::string& path) const = 0;

protected:
    FreeSpace() = default;
    FreeSpace(const FreeSpace&) = default;
    FreeSpace& operator=(const FreeSpace&) = default;
};

class StatvfsFreeSpace final : public FreeSpace {
public:
    std::optional<std::uint64_t> availableBytes(const std::string& path) const override;
};

// The program's StatvfsFreeSpace, for askers that may outlive the window they were asked for.
const FreeSpace& fileSystemFreeSpace();

// The free space the series needs before it writes a file of fileBytes: room for that file and two
// more, so that a run ends while the disk still has room for two files.
bool roomForSnapshot(const FreeSpace& space, const std::string& path, std::uint64_t fileBytes);

} // namespace varda
