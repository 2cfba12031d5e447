// Fuzz target: a device configuration file as an import reads it, from any bytes: the reader must
// never read past what it was given, and what it reports must agree with itself (every entry counted
// among the root's children, an entry for each child before the first fault, a fault or failure worded).
#include "config/dcf_reader.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

using kitfuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const varda::DcfContents contents = varda::parseDcfText(text, "fuzz.dcf");

    if (!contents.loadFailure.empty()) {
        require(contents.entries.empty() && contents.childCount == 0,
                "a file that failed to load has no entries");
        return 0;
    }
    require(contents.entries.size() <= contents.childCount, "entries are children of the root");
    if (contents.fault.empty())
        require(contents.entries.size() == contents.childCount, "without a fault every child is an entry");
    else
        require(contents.entries.size() < contents.childCount, "a fault names a child after the entries");
    for (const varda::DcfEntry& entry : contents.entries) {
        require(entry.value.empty() || (entry.value.front() != ' ' && entry.value.back() != ' '),
                "values are trimmed");
    }
    return 0;
}
