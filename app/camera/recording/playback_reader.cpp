// The playback window's reader thread: decodes the frame asked for and converts it for the screen with the
// camera window's own conversion (Pixmill, into preallocated working buffers).
#include "camera/recording/playback_reader.h"

#include "camera/recording/recording_log.h"
#include "camera/stream/frame_converter.h"
#include "camera/stream/pixel_format_table.h"
#include "camera/stream/working_buffers.h"

#include <pthread.h>
#include <recorder/recording_reader.h>

namespace varda {

PlaybackReader::PlaybackReader(std::string path, std::function<void(RecordingSummary)> opened,
                               std::function<void(QString)> failed,
                               std::function<void(PlaybackFrame)> delivered)
    : path_(std::move(path)), opened_(std::move(opened)), failed_(std::move(failed)),
      delivered_(std::move(delivered)) {
    sendRecorderLogToQt();
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

PlaybackReader::~PlaybackReader() = default;

void PlaybackReader::request(std::uint64_t index) {
    {
        const std::lock_guard lock(mutex_);
        wanted_ = index;
    }
    changed_.notify_one();
}

// Reader thread, owned by this object: opens the file, then serves requests until the stop request.
void PlaybackReader::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "playback");
    std::optional<recorder::RecordingReader> reader;
    try {
        reader.emplace(path_);
    } catch (const std::exception& failure) {
        failed_(QString::fromUtf8(failure.what()));
        return;
    }
    const recorder::FrameFormat format = reader->format();
    if (!isSupportedPixelFormat(format.pixelFormat)) {
        failed_(
            QStringLiteral("This window cannot show %1 frames")
                .arg(QString::fromUtf8(std::string(recorder::pixelFormatName(format.pixelFormat)).c_str())));
        return;
    }
    RecordingSummary summary;
    summary.frames = reader->frameCount();
    summary.width = format.width;
    summary.height = format.height;
    summary.pixelFormat = QString::fromStdString(std::string(recorder::pixelFormatName(format.pixelFormat)));
    summary.codec = QString::fromUtf8(recorder::codecName(reader->codec()));
    summary.container = QString::fromStdString(reader->containerName());
    const std::string fps = reader->tag("AcquisitionFrameRate");
    summary.nominalFps = fps.empty() ? 0 : std::atof(fps.c_str());
    opened_(summary);

    WorkingBuffers working;
    working.allocate(format.width, format.height, isConvertedPixelFormat(format.pixelFormat));
    const std::uint32_t bytesPerPixel = displayBytesPerPixel(format.pixelFormat);
    for (;;) {
        std::uint64_t index = 0;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return wanted_.has_value(); }))
                return;
            index = *wanted_;
            wanted_.reset();
        }
        const recorder::RecordedFrame* f = reader->read(index);
        if (f == nullptr) {
            failed_(QStringLiteral("Frame %1 cannot be read").arg(index + 1));
            continue;
        }
        const std::uint8_t* shown = f->data.data();
        if (isConvertedPixelFormat(format.pixelFormat)) {
            convertFrame(format.pixelFormat, format.width, format.height, shown, working.conversion(),
                         working.unpack());
            shown = working.conversion();
        }
        // The window keeps the image after this thread moves on: it gets its own copy.
        const QImage view(shown, static_cast<int>(format.width), static_cast<int>(format.height),
                          static_cast<qsizetype>(format.width) * bytesPerPixel,
                          bytesPerPixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
        delivered_(PlaybackFrame{f->index, f->blockId, f->deviceTimestamp, f->seconds, view.copy()});
    }
}

} // namespace varda
