// FFmpeg's messages, as the recorder hands them on, into Qt's message log.
#include "camera/recording/recording_log.h"

#include <QtGlobal>
#include <recorder/log.h>

namespace varda {

namespace {

// Called on FFmpeg's threads; Qt's message log may be written from any thread.
void toQt(recorder::LogLevel level, std::string_view text) {
    const int length = static_cast<int>(text.size());
    if (level == recorder::LogLevel::Error)
        qCritical("ffmpeg: %.*s", length, text.data());
    else
        qWarning("ffmpeg: %.*s", length, text.data());
}

} // namespace

void sendRecorderLogToQt() {
    recorder::setLogHandler(&toQt);
}

} // namespace varda
