// Device text on a terminal: escape sequences of every kind are defused, readable text survives.
// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>
#include <wire/terminal_text.h>

namespace wire {
namespace {

// Each row runs terminalText on one input in one shape and compares the whole result, with the
// row's label printed on failure.
struct Case {
    const char* what;
    std::string_view in;
    TextShape shape;
    std::string_view out;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class TerminalText : public testing::TestWithParam<Case> {};

TEST_P(TerminalText, ShowsWhatATerminalMayShow) {
    EXPECT_EQ(terminalText(GetParam().in, GetParam().shape), GetParam().out);
}

using std::string_view_literals::operator""sv;
// The shapes differ in layout characters: Line turns a line feed into '?', while Document keeps
// tabs, line feeds and a CR that is followed by one.
constexpr auto kLine = TextShape::Line;
constexpr auto kDoc = TextShape::Document;

// The sv suffix keeps the bytes after the embedded NUL, which a plain literal would lose. The
// split literals end the hex escape, since \x9b would otherwise take in the digit 2. Bytes that
// are not valid UTF-8 are read as Latin-1: the truncated e2 82 gives U+00E2, written c3 a2, then
// the C1 control 0x82, written '?'.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalText,
    testing::Values(Case{"plain", "Cam 1", kLine, "Cam 1"}, Case{"CSI", "a\x1b[2Jb", kLine, "a?[2Jb"},
                    Case{"OSC title with BEL", "\x1b]0;owned\x07", kLine, "?]0;owned?"},
                    Case{"CR overwrites the line", "ok\rEVIL", kLine, "ok?EVIL"},
                    Case{"DEL and NUL", "a\x7f\0b"sv, kLine, "a??b"},
                    Case{"8-bit CSI byte",
                         "a\x9b"
                         "2J",
                         kLine, "a?2J"},
                    Case{"C1 as UTF-8",
                         "a\xc2\x9b"
                         "2J",
                         kLine, "a?2J"},
                    Case{"Latin-1 letter", "Caf\xe9", kLine, "Caf\xc3\xa9"},
                    Case{"UTF-8 letter stays", "Caf\xc3\xa9", kLine, "Caf\xc3\xa9"},
                    Case{"no-break space as UTF-8 stays", "a\xc2\xa0z", kLine, "a\xc2\xa0z"},
                    Case{"overlong form is Latin-1", "\xc0\xaf", kLine, "\xc3\x80\xc2\xaf"},
                    Case{"truncated sequence at the end", "x\xe2\x82", kLine, "x\xc3\xa2?"},
                    Case{"line feed in a line", "a\nb", kLine, "a?b"},
                    Case{"document keeps lines and tabs", "<a>\r\n\t<b/>\n", kDoc, "<a>\r\n\t<b/>\n"},
                    Case{"document defuses a lone CR and ESC", "a\rb\x1b[m\n", kDoc, "a?b?[m\n"}));

} // namespace
} // namespace wire
