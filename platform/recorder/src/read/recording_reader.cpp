// Reading a recording back: one scan at open lists every frame (its presentation time and tags), so that
// frame n is found by seeking to its time and reading on to exactly that frame, for finished files and
// for files cut short alike.
#include "recorder/recording_reader.h"

#include "av/av_log.h"
#include "av/av_ptr.h"
#include "write/container_writer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace recorder {

namespace {

// Opens a file through FFmpeg, settles which pixel format it hands out and builds an index with
// one entry per usable frame. RecordingReader passes its calls to ReaderImpl, whose read() looks
// up the frame's time in the index, seeks if the frame is not the next in line, and lets seekTo()
// pull packets until that time turns up. Encoded packets pass through the decoder first, raw ones
// go directly to conversion, and both end in one pixel buffer that is reused. File position,
// decoder and buffer are shared state, so reads on one reader must not overlap.
struct Entry {
    int64_t pts;
    detail::FrameTags tags;
};

// Counts from the end because the front varies: with the id once the data is 24 bytes and the
// values sit at 8 and 16, with the id twice it is 32 bytes and they sit at 16 and 24. Both are
// big-endian, as the writer stores them. Without matching side data the tags keep their defaults.
detail::FrameTags tagsOf(const AVPacket* p) {
    detail::FrameTags t;
    size_t size = 0;
    const uint8_t* side = av_packet_get_side_data(p, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &size);
    // The tags are the last 16 bytes: FFmpeg's NUT reader hands the id back twice, Matroska's once.
    if (side != nullptr && size >= 24 && AV_RB64(side) == detail::kFrameTagsId) {
        t.blockId = AV_RB64(side + size - 16);
        t.deviceTimestamp = AV_RB64(side + size - 8);
    }
    return t;
}

} // namespace

class ReaderImpl {
public:
    explicit ReaderImpl(const std::string& path) : packet_(av_packet_alloc()), decoded_(av_frame_alloc()) {
        // On failure avformat_open_input frees the context itself, so input_ takes ownership only
        // after success. From then on a throw further down closes the file through input_.
        AVFormatContext* opening = nullptr;
        if (const int opened = avformat_open_input(&opening, path.c_str(), nullptr, nullptr); opened < 0) {
            throw Error("Cannot open " + path + ": " + av::errorText(opened));
        }
        input_.reset(opening);
        context_ = opening;
        if (const int info = avformat_find_stream_info(context_, nullptr); info < 0) {
            throw Error("Cannot read " + path + ": " + av::errorText(info));
        }
        streamIndex_ = av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (streamIndex_ < 0) {
            throw Error(path + " holds no video");
        }
        stream_ = context_->streams[streamIndex_];
        const AVCodecParameters* p = stream_->codecpar;
        // Raw is also the fallback for any other codec id, which is why the next check has to turn
        // away what is not really raw video.
        codec_ = p->codec_id == AV_CODEC_ID_FFV1   ? Codec::Ffv1
                 : p->codec_id == AV_CODEC_ID_H264 ? Codec::H264
                                                   : Codec::Raw;
        if (codec_ == Codec::Raw && p->codec_id != AV_CODEC_ID_RAWVIDEO) {
            throw Error(path + " holds video this reader does not know");
        }
        // FFmpeg names this demuxer "matroska,webm", so only the start of the name is compared.
        container_ = std::string(context_->iformat->name).rfind("matroska", 0) == 0 ? "Matroska" : "NUT";

        // The file's own layout cannot name the camera format: a Bayer mosaic coded as grey looks
        // like plain grey, and 10 significant bits look like 16. The tag written with the
        // recording settles it.
        const auto stored = pixelFormatFromName(tag(detail::kTagPixelFormat));
        const auto layout = stored ? storedFormat(*stored) : std::nullopt;
        format_.width = static_cast<uint32_t>(p->width);
        format_.height = static_cast<uint32_t>(p->height);
        // H.264 has already turned the pixels into subsampled YUV, so the stored format is not
        // restored and RGB8 is handed out. A file whose tag is absent or names no recordable
        // format gets the same treatment.
        if (codec_ != Codec::H264 && layout) {
            format_.pixelFormat = *stored;
            outAv_ = av_get_pix_fmt(std::string(layout->avFormat).c_str());
        } else {
            format_.pixelFormat = pfnc::RGB8;
            outAv_ = AV_PIX_FMT_RGB24;
        }
        // Alignment 1 means rows without padding, the layout convert() writes. The buffer is sized
        // once here and keeps its address, which the frames handed out rely on.
        out_.resize(static_cast<size_t>(av_image_get_buffer_size(outAv_, p->width, p->height, 1)));

        // For raw video decoder_ stays null, and read() and seekTo() take that as the sign to use
        // packets directly.
        if (codec_ != Codec::Raw) {
            const AVCodec* decoder = avcodec_find_decoder(p->codec_id);
            if (decoder == nullptr) {
                throw Error(std::string("This machine's FFmpeg has no ") + codecName(codec_) + " decoder");
            }
            decoder_.reset(avcodec_alloc_context3(decoder));
            avcodec_parameters_to_context(decoder_.get(), p);
            // Zero lets FFmpeg pick the number of threads. With several, frames may come out some
            // packets late, which is why seekTo() drains the decoder at the end of the file.
            decoder_->thread_count = 0;
            decoder_->pkt_timebase = stream_->time_base;
            if (const int opened = avcodec_open2(decoder_.get(), decoder, nullptr); opened < 0) {
                throw Error("Cannot decode " + path + ": " + av::errorText(opened));
            }
        }
        // Comes last because the scan needs the stream and the codec settled above.
        scan();
    }

    uint64_t frameCount() const { return index_.size(); }
    FrameFormat format() const { return format_; }
    Codec codec() const { return codec_; }
    std::string containerName() const { return container_; }

    // av_dict_get ignores case unless told otherwise, so a key is still found if the container
    // changed its case. An absent key and an empty value look the same to the caller.
    std::string tag(std::string_view key) const {
        const AVDictionaryEntry* e = av_dict_get(context_->metadata, std::string(key).c_str(), nullptr, 0);
        return e != nullptr ? e->value : "";
    }

    std::vector<std::pair<std::string, std::string>> tags() const {
        std::vector<std::pair<std::string, std::string>> all;
        const AVDictionaryEntry* e = nullptr;
        // The empty key with AV_DICT_IGNORE_SUFFIX matches each entry, and passing the last one
        // back in moves on to the next.
        while ((e = av_dict_get(context_->metadata, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
            all.emplace_back(e->key, e->value);
        }
        return all;
    }

    // Answers from the index alone, without touching the file or the decoder, so it does not
    // disturb a run of reads. The pixel span is left empty.
    std::optional<RecordedFrame> frameTags(uint64_t n) const {
        if (n >= index_.size()) {
            return std::nullopt;
        }
        return RecordedFrame{n, index_[n].tags.blockId, index_[n].tags.deviceTimestamp, secondsOf(n), format_,
                             {}};
    }

    const RecordedFrame* read(uint64_t n) {
        if (n >= index_.size()) {
            return nullptr;
        }
        // Reading in order needs no seek: after frame 5, next_ is 6 and frame 6 simply follows.
        // Asking for 5 again does seek, to the key frame at or before its time, and seekTo() then
        // skips forward from there.
        if (n != next_) {
            if (av_seek_frame(context_, streamIndex_, index_[n].pts, AVSEEK_FLAG_BACKWARD) < 0) {
                return nullptr;
            }
            // Frames still inside the decoder belong to the old position. Flushing drops them and
            // also ends a drain, so the decoder takes packets again.
            if (decoder_) {
                avcodec_flush_buffers(decoder_.get());
            }
            draining_ = false;
        }
        // The count is no valid frame number, so if this read fails the next one is forced to
        // seek.
        next_ = index_.size(); // unknown until this read succeeds
        if (!seekTo(index_[n].pts)) {
            return nullptr;
        }
        next_ = n + 1;
        // The span points into out_ and the result into this object, so both hold only until the
        // next read or the end of the reader. A caller that wants to keep the pixels must copy
        // them.
        frame_ =
            RecordedFrame{n,       index_[n].tags.blockId,    index_[n].tags.deviceTimestamp, secondsOf(n),
                          format_, {out_.data(), out_.size()}};
        return &frame_;
    }

private:
    // Time since the first listed frame. With a time base of 1/1000, times 40 and 73 give 0.033 s.
    // The index must not be empty, which callers ensure by checking n first.
    double secondsOf(uint64_t n) const {
        return static_cast<double>(index_[n].pts - index_[0].pts) * av_q2d(stream_->time_base);
    }

    // Lists every frame of the stream, then returns to the start.
    void scan() {
        const int64_t fileBytes = avio_size(context_->pb);
        const AVCodecParameters* par = stream_->codecpar;
        // Raw frames all have one size, so a shorter packet is a cut one. Encoded packets vary in
        // size, and 0 switches that test off for them.
        const int rawBytes = codec_ == Codec::Raw
                                 ? av_image_get_buffer_size(static_cast<AVPixelFormat>(par->format),
                                                            par->width, par->height, 1)
                                 : 0;
        while (av_read_frame(context_, packet_.get()) >= 0) {
            // A frame cut by the end of the file (a full disk) is no frame.
            const bool cut = (packet_->flags & AV_PKT_FLAG_CORRUPT) != 0 || packet_->size < rawBytes ||
                             (fileBytes > 0 && packet_->pos >= 0 && packet_->pos + packet_->size > fileBytes);
            // A packet without a time is left out because read() finds frames by time alone. Frame
            // numbers are therefore positions in this list, not counts of packets in the file.
            if (packet_->stream_index == streamIndex_ && packet_->pts != AV_NOPTS_VALUE && !cut) {
                index_.push_back({packet_->pts, tagsOf(packet_.get())});
            }
            av_packet_unref(packet_.get());
        }
        // The scan has used up the file. Going back to the first frame lets next_ be 0, so that
        // read(0) starts without another seek.
        if (!index_.empty()) {
            (void)av_seek_frame(context_, streamIndex_, index_.front().pts, AVSEEK_FLAG_BACKWARD);
        }
        next_ = 0;
    }

    // Reads on until the frame of presentation time pts is in out_.
    bool seekTo(int64_t pts) {
        // Each turn first asks the decoder for a finished frame and feeds it one more packet only
        // if it has none. Frames before pts are thrown away. The first one at or after it ends the
        // search, and counts as found only if the times are equal: when looking for 80, frames at
        // 0 and 40 are skipped, 80 is delivered, and 120 would mean failure.
        for (;;) {
            if (decoder_) {
                const int got = avcodec_receive_frame(decoder_.get(), decoded_.get());
                if (got == 0) {
                    // A frame without any time carries AV_NOPTS_VALUE, the smallest 64-bit value,
                    // and so is skipped as too early.
                    const int64_t at = decoded_->best_effort_timestamp;
                    if (at < pts) {
                        av_frame_unref(decoded_.get());
                        continue;
                    }
                    const bool exact = at == pts && convert(decoded_->data, decoded_->linesize,
                                                            static_cast<AVPixelFormat>(decoded_->format));
                    av_frame_unref(decoded_.get());
                    return exact;
                }
                if (got == AVERROR_EOF || (got != AVERROR(EAGAIN))) {
                    return false;
                }
                // A draining decoder gets no more packets, so waiting for input here would loop
                // forever.
                if (draining_) {
                    return false;
                }
            }
            // With a decoder this is reached only after it reported EAGAIN, so it has room for the
            // packet sent below. A packet it rejects yields no frame, and the search goes on to
            // the next.
            const int read = av_read_frame(context_, packet_.get());
            if (read < 0) {
                if (!decoder_) {
                    return false;
                }
                // The end of the file need not be the end of the frames: the null packet makes the
                // decoder give out those it still holds, which the next turns of the loop collect.
                draining_ = true;
                (void)avcodec_send_packet(decoder_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index != streamIndex_) {
                av_packet_unref(packet_.get());
                continue;
            }
            if (!decoder_) {
                const int64_t at = packet_->pts;
                // Conversion has to come before the unref, since the planes point into the
                // packet's data. The time is tested first, so skipped frames cost no copy.
                const bool exact = at == pts && convertRaw();
                av_packet_unref(packet_.get());
                if (at < pts) {
                    continue;
                }
                return exact;
            }
            (void)avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
        }
    }

    bool convertRaw() {
        uint8_t* planes[4] = {};
        int strides[4] = {};
        const AVPixelFormat f = static_cast<AVPixelFormat>(stream_->codecpar->format);
        // Sets pointers into the packet without copying and returns the bytes the layout needs. A
        // packet with fewer is refused before its pixels are read.
        if (av_image_fill_arrays(planes, strides, packet_->data, f, stream_->codecpar->width,
                                 stream_->codecpar->height, 1) > packet_->size) {
            return false;
        }
        return convert(planes, strides, f);
    }

    // Fills out_ in the format outAv_, either by a plain copy or through swscale. The format
    // table's layouts and RGB24 have a single plane, so copying plane 0 moves the whole image.
    bool convert(uint8_t* const planes[], const int strides[], AVPixelFormat from) {
        const int w = static_cast<int>(format_.width);
        const int h = static_cast<int>(format_.height);
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(from);
        const AVPixFmtDescriptor* o = av_pix_fmt_desc_get(outAv_);
        // Same bytes under another name (Bayer stored as grey) copy as they are.
        const bool sameBytes =
            from == outAv_ || (d != nullptr && o != nullptr && d->nb_components == 1 &&
                               (o->flags & AV_PIX_FMT_FLAG_BAYER) != 0 &&
                               av_image_get_linesize(from, w, 0) == av_image_get_linesize(outAv_, w, 0));
        if (sameBytes) {
            av_image_copy_plane(out_.data(), av_image_get_linesize(outAv_, w, 0), planes[0], strides[0],
                                av_image_get_linesize(outAv_, w, 0), h);
            return true;
        }
        // sws_getCachedContext either returns the context it is given or frees it and makes a new
        // one. The owner must let go of it first, or it would be freed twice.
        scaler_.reset(sws_getCachedContext(scaler_.release(), w, h, from, w, h, outAv_,
                                           SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                           nullptr));
        if (!scaler_) {
            return false;
        }
        uint8_t* outPlanes[4] = {};
        int outStrides[4] = {};
        av_image_fill_arrays(outPlanes, outStrides, out_.data(), outAv_, w, h, 1);
        sws_scale(scaler_.get(), planes, strides, 0, h, outPlanes, outStrides);
        return true;
    }

public:
    // context_, stream_ and the span in frame_ point into what this one object owns, so a copy
    // could not use them as its own.
    ReaderImpl(const ReaderImpl&) = delete;
    ReaderImpl& operator=(const ReaderImpl&) = delete;

private:
    av::Input input_;
    AVFormatContext* context_{nullptr}; // input_'s
    int streamIndex_{-1};
    AVStream* stream_{nullptr};
    Codec codec_{Codec::Raw};
    std::string container_;
    FrameFormat format_;
    AVPixelFormat outAv_{AV_PIX_FMT_NONE};
    av::CodecContext decoder_;
    av::Packet packet_;
    av::Frame decoded_;
    av::Scaler scaler_;
    std::vector<uint8_t> out_;
    // In file order. seekTo() skips forward by time, so it depends on times that increase along
    // the file, as the writer makes them.
    std::vector<Entry> index_;
    uint64_t next_{0}; // the frame a plain read-on delivers
    // Set once the null packet has been sent, and cleared by a seek, which flushes the decoder.
    bool draining_{false};
    RecordedFrame frame_;
};

RecordingReader::RecordingReader(const std::string& path) {
    // Comes before the file is opened, so that FFmpeg's messages about opening it already reach
    // the handler.
    av::routeLog();
    impl_ = std::make_unique<ReaderImpl>(path);
}
// Defined here, where ReaderImpl is a complete type and can be deleted.
RecordingReader::~RecordingReader() = default;
uint64_t RecordingReader::frameCount() const {
    return impl_->frameCount();
}
FrameFormat RecordingReader::format() const {
    return impl_->format();
}
Codec RecordingReader::codec() const {
    return impl_->codec();
}
std::string RecordingReader::containerName() const {
    return impl_->containerName();
}
std::string RecordingReader::tag(std::string_view key) const {
    return impl_->tag(key);
}
std::vector<std::pair<std::string, std::string>> RecordingReader::tags() const {
    return impl_->tags();
}
std::optional<RecordedFrame> RecordingReader::frameTags(uint64_t index) const {
    return impl_->frameTags(index);
}
const RecordedFrame* RecordingReader::read(uint64_t index) {
    return impl_->read(index);
}

} // namespace recorder
