// Camera-supplied text (raw bytes, read as Latin-1) made safe for a terminal or a JSON document.
#pragma once

#include <string>
#include <string_view>
#include <wire/terminal_text.h>

namespace wendal {

// UTF-8, with control characters shown as '?' so a camera's name cannot drive the terminal.
using wire::terminalText;

// A quoted JSON string; everything outside printable ASCII is written as \u00XX.
[[nodiscard]] std::string jsonString(std::string_view latin1);

} // namespace wendal
