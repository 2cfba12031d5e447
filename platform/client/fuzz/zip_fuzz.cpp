// Fuzz target: a hostile zip archive in memory through the client's unpacking of its first entry. Bombs
// that lie about their size, broken headers, truncated streams: nothing beyond the bound is unpacked.
#include "description/zip_memory.h"
#include "fuzz_check.h"

#include <span>
#include <string>

namespace {

using kitfuzz::require;

constexpr std::uint64_t kLimit = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::byte> archive(reinterpret_cast<const std::byte*>(data), size);
    std::string text = "untouched";
    const client::UnzipStatus status = client::unzipFirstEntry(archive, kLimit, text);
    if (status == client::UnzipStatus::Ok)
        require(text.size() <= kLimit, "an entry above the bound unpacked");
    else
        require(text == "untouched", "a refused archive changed the text");
    return 0;
}
