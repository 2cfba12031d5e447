// How a camera window reacts to a device feature the user changed in its device-parameters window.
#pragma once

#include <string_view>

namespace varda {

enum class ParameterReaction {
    None,             // nothing the stream depends on
    RestartStream,    // the stream and its buffers are made anew (stopping the acquisition first)
    StartAcquisition, // the Play command
    StopAcquisition,  // the Stop command
};

// The reaction to the feature of this name, compared exactly (case-sensitive).
ParameterReaction parameterReaction(std::string_view featureName);

// The question asked before a change that needs a new stream stops a running acquisition.
inline constexpr const char* kStopForParameterText =
    "Changing this parameter requires stopping acquisition\nDo you want to do it now?";
inline constexpr const char* kStopForParameterCaption = "Attention";

} // namespace varda
