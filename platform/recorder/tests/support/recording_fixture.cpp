// Test helpers of the recorder tests.
#include "support/recording_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <random>
#include <stdexcept>
#include <thread>

namespace recorder::test {

// Gives the recorder tests known input, controlled disk trouble and a second opinion on the files
// written. Frames come from the camera simulator's pattern, in a buffer sized by the simulator for
// the same geometry, so equal arguments serve both for recording and for checking. The slow and
// the full disk are one sink class around a real file, set up with a delay or a capacity. The
// probe uses libavformat only and shares no code with the recorder's reader.
std::vector<uint8_t> patternFrame(uint32_t pixelFormat, uint32_t width, uint32_t height, uint64_t blockId) {
    camsim::FrameGeometry g;
    g.pixelFormat = pixelFormat;
    g.width = width;
    g.height = height;
    std::vector<uint8_t> frame(camsim::payloadSize(g));
    camsim::fillTestPattern(g, blockId, frame);
    return frame;
}

// The random number in the name keeps test processes that run at once out of each other's files.
ScratchFolder::ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("recorder-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Passes everything to a real file sink, with a delay or a capacity on top.
class WrappedSink final : public Sink {
public:
    WrappedSink(const std::string& path, std::chrono::milliseconds delay, uint64_t capacity)
        : file_(openFileSink(path)), delay_(delay), capacity_(capacity) {}
    bool write(std::span<const uint8_t> data) override {
        std::this_thread::sleep_for(delay_);
        // With capacity 100 and 90 bytes written, a write of 30 passes on 10, sets written_ to 100
        // and fails. A later write of 5 finds no room and fails too.
        if (written_ + data.size() > capacity_) {
            // A full disk takes what fits, then refuses.
            const auto fits = static_cast<size_t>(capacity_ - written_);
            (void)file_->write(data.first(fits));
            written_ = capacity_;
            full_ = true;
            return false;
        }
        // Counts bytes handed over, not the file's size: seek() leaves the count alone, so
        // rewriting an earlier part uses up capacity again.
        written_ += data.size();
        return file_->write(data);
    }
    std::optional<uint64_t> seek(int64_t offset, int whence) override { return file_->seek(offset, whence); }
    // Once full, flushing fails as well, and error() keeps reporting the full disk instead of the
    // state of the file.
    bool flush() override { return !full_ && file_->flush(); }
    std::string error() const override { return full_ ? "No space left on device" : file_->error(); }

private:
    std::unique_ptr<Sink> file_;
    std::chrono::milliseconds delay_;
    uint64_t capacity_;
    uint64_t written_{0};
    bool full_{false};
};

} // namespace

std::unique_ptr<Sink> slowSink(const std::string& path, std::chrono::milliseconds delay) {
    // No 64-bit sum exceeds UINT64_MAX, so this sink never counts as full.
    return std::make_unique<WrappedSink>(path, delay, UINT64_MAX);
}

std::unique_ptr<Sink> fullDiskSink(const std::string& path, uint64_t capacity) {
    return std::make_unique<WrappedSink>(path, std::chrono::milliseconds(0), capacity);
}

Probe probe(const std::string& path) {
    AVFormatContext* c = nullptr;
    // On failure avformat_open_input frees the context itself, so throwing here leaks nothing.
    if (avformat_open_input(&c, path.c_str(), nullptr, nullptr) < 0) {
        throw std::runtime_error("libavformat cannot open " + path);
    }
    Probe p;
    // If no video stream is found, the Probe keeps its defaults, and a packet count of 0 gives
    // that away.
    if (avformat_find_stream_info(c, nullptr) >= 0) {
        const int s = av_find_best_stream(c, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (s >= 0) {
            const AVCodecParameters* par = c->streams[s]->codecpar;
            p.container = c->iformat->name;
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
            p.pixelFormat = name != nullptr ? name : "";
            p.width = par->width;
            p.height = par->height;
            const AVDictionaryEntry* e = nullptr;
            while ((e = av_dict_get(c->metadata, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
                p.tags.emplace_back(e->key, e->value);
            }
            AVPacket* packet = av_packet_alloc();
            // The lowest value, so that any valid first timestamp counts as an increase.
            int64_t last = INT64_MIN;
            while (av_read_frame(c, packet) >= 0) {
                if (packet->stream_index == s) {
                    // Strictly increasing, and once false it stays false: 0, 10, 10 fails on the
                    // repeat.
                    p.increasingPts = p.increasingPts && packet->pts != AV_NOPTS_VALUE && packet->pts > last;
                    last = packet->pts;
                    // Copied because av_packet_unref below gives up the packet's buffer.
                    std::vector<uint8_t> data(packet->data, packet->data + packet->size);
                    // The first packet is copied before data is moved into lastPacket; with a
                    // single packet both hold the same bytes.
                    if (p.packets++ == 0) {
                        p.firstPacket = data;
                    }
                    p.lastPacket = std::move(data);
                }
                // Runs for packets of other streams too, since each successful read hands over a
                // reference that must be released.
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&c);
    return p;
}

} // namespace recorder::test
