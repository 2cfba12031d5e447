// FFmpeg's warnings and errors from recordings and playback, into the program's Qt message log.
#pragma once

namespace varda {

// Any thread, any number of times: the recorder's log handler becomes Qt's warning and critical output.
void sendRecorderLogToQt();

} // namespace varda
