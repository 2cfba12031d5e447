// Where FFmpeg's own messages go while recordings are written and read.
#pragma once

#include <string_view>

namespace recorder {

enum class LogLevel { Warning, Error };

// Receives one message of FFmpeg's (its warnings and errors only), without the line break, on whichever
// thread FFmpeg speaks from: the writer, a reader or a codec's slice threads. Must be thread-safe and quick.
using LogHandler = void (*)(LogLevel level, std::string_view text);

// Any thread. Makes handler the receiver of FFmpeg's messages; nullptr restores the default, which writes
// "ffmpeg: <text>" lines to stderr. Messages below warning level (x264's statistics, stream information)
// reach no handler. The recorder and the reader route FFmpeg's log here before they first call it.
void setLogHandler(LogHandler handler);

} // namespace recorder
