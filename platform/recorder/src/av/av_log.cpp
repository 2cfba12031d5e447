// FFmpeg's log callback: warnings and errors to the recorder's handler, the rest dropped.
#include "av/av_log.h"

#include "recorder/log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace recorder {

namespace {

void toStderr(LogLevel, std::string_view text) {
    std::fprintf(stderr, "ffmpeg: %.*s\n", static_cast<int>(text.size()), text.data());
}

constinit std::atomic<LogHandler> handler{nullptr};

// FFmpeg's callback; runs on the thread that logs.
void fromFfmpeg(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_WARNING) {
        return;
    }
    // FFmpeg prefixes a message with its context's name unless it continues an unfinished line; each
    // thread continues its own lines.
    thread_local int printPrefix = 1;
    std::array<char, 1024> line{};
    const int length = av_log_format_line2(context, level, format, arguments, line.data(),
                                           static_cast<int>(line.size()), &printPrefix);
    if (length <= 0) {
        return;
    }
    std::string_view text(line.data(), std::min(static_cast<size_t>(length), line.size() - 1));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return;
    }
    const LogHandler receiver = handler.load(std::memory_order_acquire);
    (receiver != nullptr ? receiver : toStderr)(level <= AV_LOG_ERROR ? LogLevel::Error : LogLevel::Warning,
                                                text);
}

} // namespace

void setLogHandler(LogHandler receiver) {
    handler.store(receiver, std::memory_order_release);
}

namespace av {

void routeLog() {
    static std::once_flag routed;
    std::call_once(routed, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(&fromFfmpeg);
    });
}

} // namespace av

} // namespace recorder
