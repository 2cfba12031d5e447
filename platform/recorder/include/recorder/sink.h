// Where a recording's bytes go: a file, or in tests a stand-in that is slow or fills up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace recorder {

// Thread-bound: used by the recorder's writer thread only, once the recording has started.
class Sink {
public:
    virtual ~Sink() = default;
    // Writes all of data or fails; false with error() telling why.
    virtual bool write(std::span<const uint8_t> data) = 0;
    // Moves the write position (SEEK_SET, SEEK_CUR, SEEK_END) and returns it, or nullopt.
    virtual std::optional<uint64_t> seek(int64_t offset, int whence) = 0;
    // Makes what was written durable where it can (end of a recording).
    virtual bool flush() = 0;
    virtual std::string error() const = 0;

protected:
    Sink() = default;
    Sink(const Sink&) = default;
    Sink& operator=(const Sink&) = default;
};

// A new file at path (an existing one is replaced); throws recorder::Error when it cannot be made.
std::unique_ptr<Sink> openFileSink(const std::string& path);

// Bytes an unprivileged writer can still store on the file system that holds path's folder.
std::optional<uint64_t> freeBytes(const std::string& path);

} // namespace recorder
