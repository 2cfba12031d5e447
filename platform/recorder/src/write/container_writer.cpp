// Muxing and encoding of a recording. Presentation times are device timestamps in nanoseconds since the
// first frame (NUT keeps them so; Matroska rounds to milliseconds), made strictly increasing; each frame's
// block id and exact device timestamp travel beside it as frame tags.
#include "write/container_writer.h"

#include "format/unpack.h"
#include "recorder/frame_format.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <thread>

namespace recorder::detail {

namespace {

// Small against a frame: each frame is flushed to the sink as it is written (see write()).
constexpr int kIoBufferBytes = 256 << 10;
// The time base of the encoder, and the one asked for on the stream, though a container may settle
// on another.
constexpr AVRational kNanoseconds{1, 1'000'000'000};

// The format the encoder reads, and whether the stored bytes can go in as they are.
struct EncoderInput {
    AVPixelFormat format;
    // True when the bytes are copied row by row into the encoder's frame, false when swscale
    // converts them.
    bool reinterpret;
};

// Picks the layout that keeps the pixel values for FFV1, while H.264 always gets 4:2:0.
// AV_PIX_FMT_NONE says there is no way to feed the encoder, and openEncoder() refuses it.
EncoderInput encoderInput(Codec codec, AVPixelFormat raw, uint32_t significantBits) {
    if (codec == Codec::H264) {
        return {AV_PIX_FMT_YUV420P, false};
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(raw);
    if (d != nullptr && (d->flags & AV_PIX_FMT_FLAG_BAYER) != 0) {
        // FFV1 has no Bayer layouts; the mosaic is stored as grey of the same bits and restored on reading.
        if (av_get_bits_per_pixel(d) == 8) {
            return {AV_PIX_FMT_GRAY8, true};
        }
        // FFmpeg has one 16-bit Bayer layout for 10, 12 and 16 significant bits, so the depth
        // comes from the format table: BayerRG12 is bayer_rggb16le with 12 bits and is coded as
        // GRAY12LE. Its values are right-aligned, as that grey layout expects.
        return {significantBits == 10   ? AV_PIX_FMT_GRAY10LE
                : significantBits == 12 ? AV_PIX_FMT_GRAY12LE
                                        : AV_PIX_FMT_GRAY16LE,
                true};
    }
    switch (raw) {
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_GRAY10LE:
    case AV_PIX_FMT_GRAY12LE:
    case AV_PIX_FMT_GRAY16LE:
        return {raw, true};
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24:
        return {AV_PIX_FMT_0RGB32, false}; // FFV1's 8-bit RGB; the conversion only moves bytes
    // The packed YUV layouts are only split into planes of the same subsampling, so no colour
    // sample is interpolated.
    case AV_PIX_FMT_UYVY422:
    case AV_PIX_FMT_YUYV422:
        return {AV_PIX_FMT_YUV422P, false};
    case AV_PIX_FMT_UYYVYY411:
        return {AV_PIX_FMT_YUV411P, false};
    default:
        return {AV_PIX_FMT_NONE, false};
    }
}

} // namespace

ContainerWriter::ContainerWriter(const RecordingOptions& options, std::unique_ptr<Sink> sink,
                                 Container container)
    : format_(options.format), storedFormat_(0), ticksPerSecond_(options.ticksPerSecond),
      container_(container), sink_(std::move(sink)), packet_(av_packet_alloc()) {
    const auto stored = storedFormat(format_.pixelFormat);
    if (!stored) {
        throw Error(unsupportedReason(options.codec, format_));
    }
    if (const std::string why = unsupportedReason(options.codec, format_); !why.empty()) {
        throw Error(why);
    }
    // The format after unpacking. Its name goes into the tag from which a reader restores the
    // pixels, while the camera's own format gets a second tag.
    storedFormat_ = stored->stored;
    rawFormat_ = av_get_pix_fmt(std::string(stored->avFormat).c_str());
    // The buffer exists only for packed formats, and write() takes its being non-empty as the sign
    // to unpack.
    if (isPacked(format_.pixelFormat)) {
        unpacked_.resize(storedFrameBytes(format_));
    }
    // An unknown tick rate is read as nanoseconds. nextPts() divides by this value, so it must not
    // stay 0.
    if (ticksPerSecond_ == 0) {
        ticksPerSecond_ = 1'000'000'000;
    }

    if (avformat_alloc_output_context2(&format_context_, nullptr,
                                       container == Container::Matroska ? "matroska" : "nut",
                                       options.path.c_str()) < 0) {
        throw Error("This FFmpeg cannot write " + std::string(containerName(container)) + " files");
    }
    // Must come from av_malloc, since FFmpeg may replace the buffer while it works. For the same
    // reason it is later freed through io_->buffer and not through this pointer.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &ContainerWriter::writePacket,
                             &ContainerWriter::seekPacket);
    if (io_ == nullptr || packet_ == nullptr) {
        av_free(buffer);
        avformat_free_context(format_context_);
        throw Error("Out of memory");
    }
    format_context_->pb = io_;
    // Tells FFmpeg that the I/O context is the caller's, so that this class alone frees it.
    format_context_->flags |= AVFMT_FLAG_CUSTOM_IO;

    stream_ = avformat_new_stream(format_context_, nullptr);
    // Only a request: avformat_write_header may replace it, and Matroska ends up with
    // milliseconds. Code that runs after the header therefore converts through stream_->time_base
    // instead of assuming nanoseconds.
    stream_->time_base = kNanoseconds;
    // A hint for players and for the encoder. The real timing is in each frame's presentation
    // time, so the value used when no rate is given does not shift frames.
    stream_->avg_frame_rate = av_d2q(options.nominalFps > 0 ? options.nominalFps : 30, 100000);
    if (options.codec == Codec::Raw) {
        AVCodecParameters* p = stream_->codecpar;
        p->codec_type = AVMEDIA_TYPE_VIDEO;
        p->codec_id = AV_CODEC_ID_RAWVIDEO;
        p->format = rawFormat_;
        p->width = static_cast<int>(format_.width);
        p->height = static_cast<int>(format_.height);
        // The tag tells a reader of the container how the raw bytes are laid out.
        p->codec_tag = avcodec_pix_fmt_to_codec_tag(rawFormat_);
        p->bits_per_coded_sample = av_get_bits_per_pixel(av_pix_fmt_desc_get(rawFormat_));
    } else {
        openEncoder(options);
    }

    // A reference, because av_dict_set allocates the dictionary and changes the pointer. The tags
    // must be in place before the header is written.
    AVDictionary*& tags = format_context_->metadata;
    av_dict_set(&tags, kTagPixelFormat, std::string(pixelFormatName(storedFormat_)).c_str(), 0);
    av_dict_set(&tags, kTagCameraPixelFormat, std::string(stored->name).c_str(), 0);
    av_dict_set_int(&tags, kTagSignificantBits, stored->significantBits, 0);
    av_dict_set_int(&tags, kTagTimestampFrequency, static_cast<int64_t>(ticksPerSecond_), 0);
    for (const auto& [key, value] : options.tags) {
        av_dict_set(&tags, key.c_str(), value.c_str(), 0);
    }
    AVDictionary* muxerOptions = nullptr;
    if (container == Container::Nut) {
        // Frame tags need NUT's version 4 (side data per frame), which FFmpeg writes only with its
        // extended syncpoints and marks experimental; every FFmpeg since 2013 reads it.
        av_dict_set(&muxerOptions, "syncpoints", "timestamped", 0);
        format_context_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    }
    const int written = avformat_write_header(format_context_, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (written < 0) {
        // The sink's own message says more than the bare I/O error that FFmpeg passes on, so it is
        // preferred.
        const std::string why = sink_->error().empty() ? av::errorText(written) : sink_->error();
        // The destructor does not run for an object whose constructor throws, so this path
        // releases the context, the buffer and the I/O context itself.
        avformat_free_context(format_context_);
        av_freep(&io_->buffer);
        avio_context_free(&io_);
        throw Error("Cannot write the header of " + options.path + ": " + why);
    }
}

// Releases memory and writes no trailer, so finish() has to come first for a complete file.
// Freeing the format context leaves the custom I/O alone, which is then freed buffer first.
ContainerWriter::~ContainerWriter() {
    avformat_free_context(format_context_);
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

// Runs between making the stream and writing the header: it reads the stream's frame rate and
// fills in the codec parameters that the header describes.
void ContainerWriter::openEncoder(const RecordingOptions& options) {
    const auto stored = storedFormat(format_.pixelFormat);
    const EncoderInput in = encoderInput(options.codec, rawFormat_, stored->significantBits);
    const AVCodec* codec = av::encoderFor(options.codec == Codec::Ffv1 ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_H264);
    if (codec == nullptr || in.format == AV_PIX_FMT_NONE) {
        throw Error(unsupportedReason(options.codec, format_));
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = encoder_.get();
    c->width = static_cast<int>(format_.width);
    c->height = static_cast<int>(format_.height);
    c->pix_fmt = in.format;
    c->time_base = kNanoseconds;
    c->framerate = stream_->avg_frame_rate;
    // hardware_concurrency() may return 0 when the number is unknown, hence the lower bound of
    // one.
    const unsigned threads = options.encoderThreads != 0 ? options.encoderThreads
                                                         : std::max(1u, std::thread::hardware_concurrency());
    c->thread_count = static_cast<int>(threads);
    // Such containers keep the codec's headers once, at the front of the file. The encoder has to
    // know this before it is opened.
    if (format_context_->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* opts = nullptr;
    if (options.codec == Codec::Ffv1) {
        // Each FFV1 frame is a key frame, so a reader can seek directly to it. Level 3 is the
        // version of FFV1 that has slices with checksums, and threading by slice keeps the encoder
        // from holding frames back.
        c->gop_size = 1;
        c->level = 3;
        c->thread_type = FF_THREAD_SLICE;
        // More slices than threads keeps every core busy; 24 is one of the counts FFV1 accepts.
        av_dict_set(&opts, "slices", threads > 12 ? "24" : threads > 4 ? "16" : "4", 0);
        // A checksum in each slice lets a decoder notice damaged data.
        av_dict_set(&opts, "slicecrc", "1", 0);
    } else {
        // About one key frame per second, which bounds how far a reader must decode after a seek:
        // 29.97 gives 29, and a rate below 1 gives 1.
        c->gop_size = std::max(1, static_cast<int>(options.nominalFps));
        // Without B-frames packets leave in the order the frames went in, which the queue of
        // pending tags and the reader's forward search depend on.
        c->max_b_frames = 0;
        av_dict_set(&opts, "preset", "veryfast", 0);
        av_dict_set(&opts, "tune", "zerolatency", 0);
        av_dict_set(&opts, "crf", "23", 0);
    }
    const int opened = avcodec_open2(c, codec, &opts);
    // avcodec_open2 leaves behind the options that the encoder does not know. They are dropped
    // here, so an encoder other than libx264 may ignore them.
    av_dict_free(&opts);
    if (opened < 0) {
        throw Error(std::string("Cannot start the ") + codecName(options.codec) +
                    " encoder: " + av::errorText(opened));
    }
    // Only after opening, since the encoder produces its global headers there.
    avcodec_parameters_from_context(stream_->codecpar, c);
    // One frame, reused for each write. Its rows are aligned for the encoder and can be longer
    // than the pixels in them.
    input_.reset(av_frame_alloc());
    input_->format = in.format;
    input_->width = c->width;
    input_->height = c->height;
    if (av_frame_get_buffer(input_.get(), 64) < 0) {
        throw Error("Out of memory");
    }
    reinterpret_ = in.reinterpret;
    if (!reinterpret_) {
        scaler_.reset(sws_getContext(c->width, c->height, rawFormat_, c->width, c->height, in.format,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr));
        if (!scaler_) {
            throw Error(unsupportedReason(options.codec, format_));
        }
    }
}

// FFmpeg's write callback. An error returned here is kept in io_->error, where the methods below
// look for it. bytes_ counts what was handed over, so parts rewritten after a seek count again.
int ContainerWriter::writePacket(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<ContainerWriter*>(opaque);
    if (!self->sink_->write({data, static_cast<size_t>(size)})) {
        return AVERROR(EIO);
    }
    self->bytes_ += static_cast<uint64_t>(size);
    return size;
}

// FFmpeg also uses this callback to ask for the size, which is answered as unsupported.
// AVSEEK_FORCE is a flag on top of the origin and is removed, so that the sink sees a plain
// origin.
int64_t ContainerWriter::seekPacket(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<ContainerWriter*>(opaque);
    if (whence == AVSEEK_SIZE) {
        return -1;
    }
    const auto at = self->sink_->seek(offset, whence & ~AVSEEK_FORCE);
    return at ? static_cast<int64_t>(*at) : AVERROR(EIO);
}

// Call it once per frame, as it moves the clock on. At 125,000,000 ticks per second, 1,250,000
// ticks after the first frame are 10,000,000 ns, or 10 in a stream of milliseconds. If the last
// time was 40 and the frame is at 40.3 ms, it rounds to 40 and becomes 41.
int64_t ContainerWriter::nextPts(uint64_t deviceTimestamp) {
    if (first_) {
        first_ = false;
        origin_ = deviceTimestamp;
    }
    int64_t pts = lastPts_ + 1;
    // A timestamp before the first frame's, as after a reset of the device clock, would wrap
    // around in the unsigned subtraction. Such a frame just gets the next free time.
    if (deviceTimestamp >= origin_) {
        const int64_t ns = av_rescale(static_cast<int64_t>(deviceTimestamp - origin_), 1'000'000'000,
                                      static_cast<int64_t>(ticksPerSecond_));
        pts = std::max(pts, av_rescale_q(ns, kNanoseconds, stream_->time_base));
    }
    lastPts_ = pts;
    return pts;
}

// Returns false so that callers can return its result directly. The failure is final: later writes
// return at once and finish() leaves out the trailer.
bool ContainerWriter::fail(const std::string& what, int code) {
    failed_ = true;
    error_ = !sink_->error().empty() ? sink_->error() : what + ": " + av::errorText(code);
    return false;
}

bool ContainerWriter::writePacketWithTags(AVPacket* packet, const FrameTags& tags) {
    // Both containers carry this side data: Matroska as a BlockAdditional, NUT as codec-specific side data.
    uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, 24);
    // If the memory for the tags cannot be had, the frame is still written, without them.
    if (side != nullptr) {
        // Three big-endian 64-bit values: the id in front, as FFmpeg expects for this kind of side
        // data, then block id and timestamp. The reader checks the id and takes the other two from
        // the end, so both sides must change together.
        AV_WB64(side, kFrameTagsId);
        AV_WB64(side + 8, tags.blockId);
        AV_WB64(side + 16, tags.deviceTimestamp);
    }
    packet->stream_index = stream_->index;
    // Does not take over the packet, which suits the borrowed pixels of raw frames. With a single
    // stream there is nothing to interleave.
    const int written = av_write_frame(format_context_, packet);
    // Raw frames reuse one packet without an unref, so side data left on it would still be there
    // for the next frame.
    av_packet_free_side_data(packet);
    if (written < 0) {
        return fail("Cannot write a frame", written);
    }
    // A frame counted as written is in the file: on a full disk the count says what a reader will find.
    avio_flush(io_);
    // avio_flush returns nothing, so a failed write shows only in this field.
    if (io_->error < 0) {
        return fail("Cannot write a frame", io_->error);
    }
    return true;
}

// The payload must hold a whole frame, as the sizes used below come from the format and not from
// the span. Raw frames reach the file within this call, while an encoder may keep a frame and
// deliver it during a later call or in finish().
bool ContainerWriter::write(std::span<const uint8_t> payload, const FrameTags& tags) {
    if (failed_) {
        return false;
    }
    const uint8_t* pixels = payload.data();
    if (!unpacked_.empty()) {
        unpack(format_.pixelFormat, payload, unpacked_);
        pixels = unpacked_.data();
    }
    const int64_t pts = nextPts(tags.deviceTimestamp);
    if (!encoder_) {
        AVPacket* p = packet_.get();
        p->data = const_cast<uint8_t*>(pixels); // a borrowed, not reference-counted packet: never freed
        p->size = static_cast<int>(storedFrameBytes(format_));
        // Raw frames are never reordered, so decoding time and presentation time are the same.
        p->pts = p->dts = pts;
        p->duration = 0;
        p->flags = AV_PKT_FLAG_KEY;
        const bool ok = writePacketWithTags(p, tags);
        // The pixels belong to the caller or to unpacked_, so the packet must not keep pointing at
        // them after the call.
        p->data = nullptr;
        p->size = 0;
        return ok;
    }
    // The encoder may still hold a reference to the previous frame's buffer. In that case the
    // frame gets a new buffer, so pixels still being encoded are not overwritten.
    if (av_frame_make_writable(input_.get()) < 0) {
        return fail("Out of memory", AVERROR(ENOMEM));
    }
    uint8_t* source[4] = {};
    int sourceStride[4] = {};
    av_image_fill_arrays(source, sourceStride, pixels, rawFormat_, static_cast<int>(format_.width),
                         static_cast<int>(format_.height), 1);
    // Goes row by row because the source has no padding and the encoder's frame may have some. The
    // row length is that of the source.
    if (reinterpret_) {
        av_image_copy_plane(input_->data[0], input_->linesize[0], source[0], sourceStride[0], sourceStride[0],
                            static_cast<int>(format_.height));
    } else {
        sws_scale(scaler_.get(), source, sourceStride, 0, static_cast<int>(format_.height), input_->data,
                  input_->linesize);
    }
    // Starts from the time already rounded to the stream's units, so the way back is exact: 41 ms
    // goes in as 41,000,000 ns and returns as 41.
    input_->pts = av_rescale_q(pts, stream_->time_base, kNanoseconds);
    // The encoder's packets come back without the tags, so these wait in a ring together with the
    // time that will identify their packet.
    pending_[(pendingHead_ + pendingCount_) % pending_.size()] = {input_->pts, tags};
    pendingCount_ = std::min(pendingCount_ + 1, pending_.size());
    const int sent = avcodec_send_frame(encoder_.get(), input_.get());
    if (sent < 0) {
        return fail("Cannot encode a frame", sent);
    }
    return drainEncoder();
}

// Takes out whatever packets are ready, possibly none. EAGAIN, a wish for more input, and EOF, the
// end of a flush, are both the normal way out.
bool ContainerWriter::drainEncoder() {
    AVPacket* p = packet_.get();
    for (;;) {
        const int got = avcodec_receive_packet(encoder_.get(), p);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
            return true;
        }
        if (got < 0) {
            return fail("Cannot encode a frame", got);
        }
        FrameTags tags;
        // Takes entries from the front until the times match. With 0, 40,000,000 and 80,000,000
        // waiting, a packet at 40,000,000 drops the first, uses the second and leaves the third.
        // If none matches, the frame goes out with default tags.
        while (pendingCount_ > 0) {
            const Pending& next = pending_[pendingHead_];
            pendingHead_ = (pendingHead_ + 1) % pending_.size();
            --pendingCount_;
            if (next.pts == p->pts) {
                tags = next.tags;
                break;
            }
        }
        // Has to follow the search above, because the waiting entries hold times in the encoder's
        // units.
        av_packet_rescale_ts(p, encoder_->time_base, stream_->time_base);
        const bool ok = writePacketWithTags(p, tags);
        av_packet_unref(p);
        if (!ok) {
            return false;
        }
    }
}

// Call it once, after the last frame. The order matters: the encoder's remaining packets go before
// the trailer, and the sink is flushed after FFmpeg's buffer has been emptied into it.
bool ContainerWriter::finish() {
    if (encoder_ && !failed_) {
        // The null frame marks the end of input, so the encoder gives out the packets it still
        // holds.
        if (avcodec_send_frame(encoder_.get(), nullptr) >= 0) {
            (void)drainEncoder();
        }
    }
    // Tested after the drain, since writing those last packets can fail as well.
    if (failed_) {
        // The sink has failed: what reached it stays readable (see README), the trailer cannot follow.
        return false;
    }
    const int trailer = av_write_trailer(format_context_);
    avio_flush(io_);
    if (trailer < 0 || io_->error < 0) {
        return fail("Cannot finish the file", trailer < 0 ? trailer : io_->error);
    }
    if (!sink_->flush()) {
        return fail("Cannot finish the file", AVERROR(EIO));
    }
    return true;
}

} // namespace recorder::detail
