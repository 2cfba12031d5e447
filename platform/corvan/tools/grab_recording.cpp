// The recording of a grab: format, size and tags from the device's features, the end report on stdout.
#include "grab_recording.h"

#include <GenApi/GenApi.h>
#include <cstdio>
#include <recorder/camera_tags.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvan::tool {

namespace {

// Turns the device's features into recorder options, starts a Recorder with them and sums up the
// result at the end. PixelFormat, Width and Height are required, so a failure to read them ends
// the constructor. The other features go through feature(), which turns a failed read into an
// empty optional, and the option or tag is then left out. The header's offer() hands frames to the
// recorder, and finish() stops it and judges the outcome.
std::optional<std::string> feature(const FeatureMap& features, const char* name) {
    try {
        return features.get(name);
    } catch (const std::exception&) { // GenICam::GenericException included: the feature is absent
        return std::nullopt;
    }
}

} // namespace

// The match is exact and case-sensitive, so "RAW" is refused like an unknown name.
recorder::Codec parseCodec(const std::string& name) {
    if (name == "raw")
        return recorder::Codec::Raw;
    if (name == "ffv1")
        return recorder::Codec::Ffv1;
    if (name == "h264")
        return recorder::Codec::H264;
    throw std::invalid_argument("--codec must be raw, ffv1 or h264, not '" + name + "'");
}

GrabRecording::GrabRecording(const RecordRequest& request, const FeatureMap& features) {
    recorder::RecordingOptions o;
    o.path = request.path;
    o.codec = request.codec;
    const std::string formatName = features.get("PixelFormat");
    const auto format = recorder::pixelFormatFromName(formatName);
    // Thrown before recorder_ is made, so an unsupported format starts no recording.
    if (!format) {
        throw recorder::Error("Cannot record " + formatName + ": FFmpeg has no layout for it");
    }
    o.format = {*format, static_cast<uint32_t>(features.integer("Width")),
                static_cast<uint32_t>(features.integer("Height"))};
    if (const auto ticks = feature(features, recorder::kTimestampFrequencyFeature)) {
        o.ticksPerSecond = std::stoull(*ticks);
    }
    if (const auto fps = feature(features, "AcquisitionFrameRate")) {
        o.nominalFps = std::stod(*fps);
    }
    // These tags are stored under the name the table pairs with the feature, the image features
    // below under their own names.
    for (const auto& [name, tag] : recorder::kIdentityFeatures) {
        if (const auto value = feature(features, name)) {
            o.tags.emplace_back(tag, *value);
        }
    }
    for (const char* name : recorder::kImageFeatures) {
        if (const auto value = feature(features, name)) {
            o.tags.emplace_back(name, *value);
        }
    }
    recorder_ = std::make_unique<recorder::Recorder>(std::move(o));
}

bool GrabRecording::finish() {
    // Stopping comes first, because the report is printed from the progress that stop() returns.
    const recorder::RecordingProgress p = recorder_->stop();
    const recorder::RecordingOptions& o = recorder_->options();
    std::printf("recorded %llu frames (%llu dropped) in %.2f s, %.1f MB, to %s (%s, %s)\n",
                static_cast<unsigned long long>(p.framesWritten),
                static_cast<unsigned long long>(p.framesDropped), p.seconds,
                static_cast<double>(p.bytesWritten) / 1e6, o.path.c_str(),
                recorder::containerName(recorder_->container()), recorder::codecName(o.codec));
    if (p.state == recorder::StopReason::WriteFailed) {
        std::fprintf(stderr, "corvan-tool: the recording ended early: %s\n", p.error.c_str());
        return false;
    }
    // A single dropped frame makes the result false, even though the file was finished and
    // reported.
    return p.framesDropped == 0;
}

} // namespace corvan::tool
