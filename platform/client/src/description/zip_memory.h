// Unpacking the first entry of a zip archive held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace client {

enum class UnzipStatus {
    Ok,
    Invalid,  // not an archive, no entry, or the first entry cannot be unpacked whole
    TooLarge, // the first entry declares more bytes than the caller allows
};

// Unpacks the archive's first entry (no password) into text. Entries larger than sizeLimit are refused
// before anything is allocated. The archive bytes are only read. Reentrant.
[[nodiscard]] UnzipStatus unzipFirstEntry(std::span<const std::byte> archive, std::uint64_t sizeLimit,
                                          std::string& text);

} // namespace client
