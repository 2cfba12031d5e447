// Text a device supplied (names, URLs, feature values, a description) made safe to print on a terminal, so
// that a camera cannot drive it with escape sequences (ESC, OSC, BEL, CR, the 8-bit C1 controls).
// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wire {

enum class TextShape {
    Line,     // one line: every control character shows as '?'
    Document, // many lines: line feeds, tabs and the CR of a CR LF pair stay
};

namespace detail {

// The length of the well-formed UTF-8 sequence at text[at] (shortest form, no surrogates, at most
// U+10FFFF), 0 when there is none.
inline std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace detail

// UTF-8 for a terminal. Well-formed UTF-8 stays as it is; any other byte is read as Latin-1, which is what
// GigE Vision devices mostly send. C0 controls, DEL and C1 controls (as a byte or as U+0080..U+009F) show
// as '?'.
[[nodiscard]] inline std::string terminalText(std::string_view text, TextShape shape = TextShape::Line) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte < 0x80) {
            const bool kept = shape == TextShape::Document &&
                              (byte == '\n' || byte == '\t' ||
                               (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n'));
            shown += byte >= 0x20 && byte != 0x7F ? text[at] : kept ? text[at] : '?';
            ++at;
        } else if (const std::size_t length = detail::utf8SequenceAt(text, at); length != 0) {
            const bool c1 = byte == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0;
            shown += c1 ? std::string_view("?") : text.substr(at, length);
            at += length;
        } else {
            if (byte < 0xA0) {
                shown += '?';
            } else {
                shown += static_cast<char>(0xC0 | (byte >> 6));
                shown += static_cast<char>(0x80 | (byte & 0x3F));
            }
            ++at;
        }
    }
    return shown;
}

} // namespace wire
