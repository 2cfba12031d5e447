// The features that shape a grab's stream, read while the camera is there and written back when it returns.
#pragma once

#include "device_features.h"

#include <string>
#include <utility>
#include <vector>

namespace corvan::tool {

// Values as text, in the order they are written back: the format and size first (they bound the offsets),
// then the offsets, the exposure, the gain and the frame rate.
class StreamShape {
public:
    // Every shaping feature the device has, readable and writable. A camera cannot be read once it is
    // lost, so this is taken while it streams.
    static StreamShape read(const FeatureMap& features);
    // Writes each value back where the device now holds another; one line per feature that refused,
    // "Width = 640: <why>" (the stream goes on with the device's value).
    std::vector<std::string> restore(const FeatureMap& features) const;

    const std::vector<std::pair<std::string, std::string>>& values() const { return values_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

} // namespace corvan::tool
