// Terminal and JSON escaping.
#include "cli/text_escape.h"

#include <array>
#include <cstdio>

namespace wendal {

std::string jsonString(std::string_view latin1) {
    std::string text = "\"";
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(byte));
            text += escaped.data();
        } else {
            text += c;
        }
    }
    return text + "\"";
}

} // namespace wendal
