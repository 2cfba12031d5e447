// The features that shape a grab's stream, read while the camera is there and written back when it returns.
#include "stream_shape.h"

#include <GenApi/GenApi.h>

namespace corvan::tool {

namespace {

// Keeps a device's stream settings as text so that they can be written back later. The order of
// this array is the order in which read() collects and restore() writes. read() leaves out
// features that are absent or not both readable and writable, and restore() works through what was
// kept.
constexpr const char* kShapingFeatures[] = {"PixelFormat", "Width",        "Height", "OffsetX",
                                            "OffsetY",     "ExposureTime", "Gain",   "AcquisitionFrameRate"};

} // namespace

StreamShape StreamShape::read(const FeatureMap& features) {
    StreamShape shape;
    for (const char* name : kShapingFeatures) {
        GenApi::INode* node = features.find(name);
        if (node == nullptr)
            continue;
        const GenApi::EAccessMode mode = node->GetAccessMode();
        if (GenApi::IsReadable(mode) && GenApi::IsWritable(mode))
            shape.values_.emplace_back(name, features.get(name));
    }
    return shape;
}

std::vector<std::string> StreamShape::restore(const FeatureMap& features) const {
    std::vector<std::string> refused;
    for (const auto& [name, value] : values_) {
        // The init-captures give the lambda ordinary references, since C++17 does not allow
        // capturing structured bindings directly.
        const auto refuse = [&, &name = name, &value = value](const std::string& why) {
            refused.push_back(name + " = " + value + ": " + why);
        };
        // The try covers one feature, so a refused Width does not keep Height from being written.
        try {
            if (features.get(name) != value)
                (void)features.set(name, value);
        } catch (const GenICam::GenericException& e) {
            refuse(e.GetDescription());
        } catch (const std::exception& e) {
            refuse(e.what());
        }
    }
    return refused;
}

} // namespace corvan::tool
