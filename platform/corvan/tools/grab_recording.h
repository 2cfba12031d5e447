// grab --record: the recording of a grab, described by the device's own features.
#pragma once

#include "device_features.h"

#include <memory>
#include <optional>
#include <recorder/recorder.h>
#include <span>
#include <string>

namespace corvan::tool {

struct RecordRequest {
    std::string path;
    recorder::Codec codec{recorder::Codec::Raw};
};

// The codec named on the command line ("raw", "ffv1", "h264"); std::invalid_argument otherwise.
recorder::Codec parseCodec(const std::string& name);

// Made after the features are set and before acquisition starts; the tool's one thread offers every
// complete frame. Throws recorder::Error when the file cannot be started.
class GrabRecording {
public:
    GrabRecording(const RecordRequest& request, const FeatureMap& features);
    void offer(std::span<const uint8_t> payload, uint64_t blockId, uint64_t deviceTimestamp) {
        (void)recorder_->offer(payload, blockId, deviceTimestamp);
    }
    // Finishes the file and prints what it holds; false when frames were dropped or the file failed.
    bool finish();

private:
    std::unique_ptr<recorder::Recorder> recorder_;
};

} // namespace corvan::tool
