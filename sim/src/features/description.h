// The camera's GenICam description: the text built into the program, and the forms it is served in
// ("local:" from device memory, zipped, or as a file with a "file:" URL).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace camsim {

// Where the description text lives in device memory (the "local:" URL points here).
inline constexpr uint32_t kDescriptionBase = 0x00100000;

std::string_view builtInDescription();

struct ServedDescription {
    std::vector<uint8_t> memory; // bytes placed at the description address (empty for "file:")
    std::string url;             // first URL register
};

// `xml` is "local", "zip" or "file:DIR". For "file:DIR" the text is written to DIR/camsim.xml (throws
// std::runtime_error when that fails).
ServedDescription serveDescription(const std::string& xml);

} // namespace camsim
