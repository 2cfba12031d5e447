// Which codecs this machine's FFmpeg has, which container each recording goes to, and why.
#include "av/av_ptr.h"
#include "recorder/recording_options.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace recorder {

namespace av {

// Settles what can be recorded and where it goes before a file is made. unsupportedReason() checks
// the format, the size and the codec in turn, and asks codecAvailable(), which rests on
// encoderFor(). The writer opens its encoder through the same encoderFor(), so check and recording
// agree on the encoder. Without libx264, H.264 falls back to whatever encoder FFmpeg lists for it.
const AVCodec* encoderFor(int codecId) {
    if (codecId == AV_CODEC_ID_H264) {
        // The software encoder first: hardware ones need devices that a recording machine may lack.
        if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) {
            return x264;
        }
    }
    return avcodec_find_encoder(static_cast<AVCodecID>(codecId));
}

} // namespace av

// An explicit wish is passed through unchecked. Otherwise raw Mono8 gives Matroska, raw Mono12
// gives NUT, and Mono12 as FFV1 gives Matroska again, since the table's flag concerns raw video
// alone.
Container chooseContainer(Codec codec, const FrameFormat& format, Container wanted) {
    if (wanted != Container::Automatic) {
        return wanted;
    }
    if (codec != Codec::Raw) {
        return Container::Matroska;
    }
    const auto stored = storedFormat(format.pixelFormat);
    return stored && stored->matroskaRaw ? Container::Matroska : Container::Nut;
}

const char* containerName(Container c) {
    return c == Container::Nut ? "NUT" : c == Container::Matroska ? "Matroska" : "Automatic";
}

// Automatic also gives .mkv, so resolve it with chooseContainer() before naming a file.
const char* containerSuffix(Container c) {
    return c == Container::Nut ? ".nut" : ".mkv";
}

const char* codecName(Codec c) {
    switch (c) {
    case Codec::Raw:
        return "Raw";
    case Codec::Ffv1:
        return "FFV1";
    case Codec::H264:
        return "H.264";
    }
    return "";
}

// Raw frames go to the container as they are and need no encoder. Decoders are not looked at here.
bool codecAvailable(Codec c) {
    switch (c) {
    case Codec::Raw:
        return true;
    case Codec::Ffv1:
        return av::encoderFor(AV_CODEC_ID_FFV1) != nullptr;
    case Codec::H264:
        return av::encoderFor(AV_CODEC_ID_H264) != nullptr;
    }
    return false;
}

// An empty string means the recording is possible. The first obstacle found is the one reported.
std::string unsupportedReason(Codec c, const FrameFormat& format) {
    const auto stored = storedFormat(format.pixelFormat);
    const std::string name(pixelFormatName(format.pixelFormat));
    if (!stored) {
        return "Cannot record " + (name.empty() ? std::string("this pixel format") : name) +
               ": FFmpeg has no layout for it";
    }
    if (format.width == 0 || format.height == 0) {
        return "Cannot record frames of no pixels";
    }
    if (!codecAvailable(c)) {
        return std::string("This machine's FFmpeg has no ") + codecName(c) + " encoder";
    }
    // The encoder is fed YUV 4:2:0, whose colour planes have half the width and half the height.
    if (c == Codec::H264 && (format.width % 2 != 0 || format.height % 2 != 0)) {
        return "H.264 needs an even width and height";
    }
    // Encoded recordings may need swscale to rearrange the pixels, so it must be able to read the
    // stored layout. Raw ones skip this.
    if (c != Codec::Raw) {
        const AVPixelFormat raw = av_get_pix_fmt(std::string(stored->avFormat).c_str());
        if (sws_isSupportedInput(raw) == 0) {
            return std::string(codecName(c)) + " cannot take " + name + " frames";
        }
    }
    return {};
}

} // namespace recorder
