// The playback window's reader thread: reads the frame asked for, converts it for the screen with the
// camera window's own conversion (Pixmill) and turns it into the window's frame slot, all into buffers
// made once the file is open.
#include "camera/recording/playback_reader.h"

#include "camera/recording/recording_log.h"
#include "camera/stream/frame_converter.h"
#include "camera/stream/pixel_format_table.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <recorder/recording_reader.h>

namespace varda {

namespace {

// The summary of an open file: its format and what the frames' tags say, without reading a frame.
RecordingSummary summaryOf(const recorder::RecordingReader& reader) {
    const recorder::FrameFormat format = reader.format();
    RecordingSummary s;
    s.frames = reader.frameCount();
    s.width = format.width;
    s.height = format.height;
    s.pixelFormatCode = format.pixelFormat;
    s.pixelFormat = QString::fromStdString(std::string(recorder::pixelFormatName(format.pixelFormat)));
    s.codec = QString::fromUtf8(recorder::codecName(reader.codec()));
    s.container = QString::fromStdString(reader.containerName());
    const std::string fps = reader.tag("AcquisitionFrameRate");
    s.nominalFps = fps.empty() ? 0 : std::atof(fps.c_str());
    std::optional<recorder::RecordedFrame> previous;
    for (std::uint64_t i = 0; i < s.frames; ++i) {
        const std::optional<recorder::RecordedFrame> frame = reader.frameTags(i);
        if (previous) {
            const double interval = frame->seconds - previous->seconds;
            s.shortestInterval = i == 1 ? interval : std::min(s.shortestInterval, interval);
            s.longestInterval = std::max(s.longestInterval, interval);
            if (frame->blockId > previous->blockId)
                s.missingBlocks += frame->blockId - previous->blockId - 1;
        }
        previous = frame;
    }
    s.duration = previous ? previous->seconds : 0;
    return s;
}

} // namespace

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
        const std::lock_guard lock(requestMutex_);
        wanted_ = index;
    }
    changed_.notify_one();
}

void PlaybackReader::redraw(int angle) {
    angle_.store(angle, std::memory_order_relaxed);
    {
        const std::lock_guard lock(requestMutex_);
        redrawWanted_ = true;
    }
    changed_.notify_one();
}

void PlaybackReader::setSeries(SnapshotSeries* series) {
    const wire::MutexLock lock(frameMutex_);
    series_ = series;
}

SnapshotCopy PlaybackReader::captureSnapshot(SnapshotKind kind) const {
    std::size_t bytes = 0;
    {
        const wire::MutexLock lock(frameMutex_);
        if (!shown_.valid())
            return {};
        bytes = snapshotPictureBytes(shown_.width, shown_.height, shown_.pixelFormat, kind);
    }
    // Made before the lock is taken again, so that the reader thread never waits for the allocation; the
    // geometry cannot change, the file has one.
    SnapshotCopy copy(bytes);
    const wire::MutexLock lock(frameMutex_);
    if (!copy.assign(snapshotPictureOf(shown_, kind)))
        copy.clear();
    return copy;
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
    format_ = reader->format();
    if (!isSupportedPixelFormat(format_.pixelFormat)) {
        failed_(
            QStringLiteral("This window cannot show %1 frames")
                .arg(QString::fromUtf8(std::string(recorder::pixelFormatName(format_.pixelFormat)).c_str())));
        return;
    }
    converted_ = isConvertedPixelFormat(format_.pixelFormat);
    try {
        kept_.resize(recorder::cameraFrameBytes(format_));
        working_.allocate(format_.width, format_.height, converted_);
        frames_.reserve(format_.width, format_.height, displayBytesPerPixel(format_.pixelFormat));
    } catch (const std::bad_alloc&) {
        failed_(QStringLiteral("There is not enough memory to show frames of %1 x %2 pixels")
                    .arg(format_.width)
                    .arg(format_.height));
        return;
    }
    opened_(summaryOf(*reader));

    std::optional<PlaybackFrame> last;
    for (;;) {
        std::optional<std::uint64_t> index;
        {
            std::unique_lock lock(requestMutex_);
            if (!changed_.wait(lock, stop, [this] { return wanted_.has_value() || redrawWanted_; }))
                return;
            // A new frame is drawn at the current angle anyway: it answers a redraw too.
            index = wanted_;
            wanted_.reset();
            redrawWanted_ = false;
        }
        const int angle = angle_.load(std::memory_order_relaxed);
        if (!index) {
            // A turn only: the kept frame again, no new read (a read at the same index would seek).
            if (last) {
                draw(angle);
                PlaybackFrame frame = *last;
                frame.redrawn = true;
                delivered_(frame);
            }
            continue;
        }
        const recorder::RecordedFrame* f = reader->read(*index);
        if (f == nullptr) {
            failed_(QStringLiteral("Frame %1 cannot be read").arg(*index + 1));
            continue;
        }
        PlaybackFrame frame{f->index, f->blockId, f->deviceTimestamp, f->seconds, 0, false};
        if (f->index > 0) {
            if (const auto before = reader->frameTags(f->index - 1))
                frame.interval = f->seconds - before->seconds;
        }
        keep(f->data.data(), f->data.size());
        draw(angle);
        last = frame;
        delivered_(frame);
    }
}

void PlaybackReader::keep(const std::uint8_t* pixels, std::size_t bytes) {
    const wire::MutexLock lock(frameMutex_);
    std::memcpy(kept_.data(), pixels, std::min(bytes, kept_.size()));
    const std::uint8_t* displayed = kept_.data();
    if (converted_) {
        convertFrame(format_.pixelFormat, format_.width, format_.height, kept_.data(), working_.conversion(),
                     working_.unpack());
        displayed = working_.conversion();
    }
    shown_ = ShownFrame{format_.width, format_.height, format_.pixelFormat,
                        displayed,     kept_.data(),   working_.unpack()};
    if (series_ != nullptr)
        series_->step(shown_);
}

void PlaybackReader::draw(int angle) {
    // The kept pixels are written by this thread only, so reading them needs no lock.
    const std::uint8_t* displayed = converted_ ? working_.conversion() : kept_.data();
    FrameSlot::Frame& frame = frames_.write();
    frame.rotateFrom(format_.width, format_.height, displayed, displayBytesPerPixel(format_.pixelFormat),
                     angle);
    frames_.publish();
}

} // namespace varda
