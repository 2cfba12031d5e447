// The features whose change makes the stream anew, and the two that drive the acquisition.
#include "camera/parameters/parameter_change.h"

#include <algorithm>
#include <array>

namespace varda {

namespace {

// What the stream delivers or where it goes: geometry, format, acquisition mode, packets, destination.
constexpr std::array<std::string_view, 14> kRestartFeatures{
    "Width",   "Height",  "PixelFormat", "AcquisitionMode",   "SpecialTriggerMode",
    "OffsetX", "OffsetY", "Binning",     "BinningVertical",   "InitializeParameters",
    "GevSCPD", "GevSCDA", "PacketSize",  "GevSCPSPacketSize",
};

} // namespace

ParameterReaction parameterReaction(std::string_view featureName) {
    if (std::find(kRestartFeatures.begin(), kRestartFeatures.end(), featureName) != kRestartFeatures.end())
        return ParameterReaction::RestartStream;
    if (featureName == "AcquisitionStart")
        return ParameterReaction::StartAcquisition;
    if (featureName == "AcquisitionStop")
        return ParameterReaction::StopAcquisition;
    return ParameterReaction::None;
}

} // namespace varda
