// The finishing of a recording whose window has gone, on a thread of ProgramThreads.
#pragma once

#include "ui/program_threads.h"

#include <memory>

namespace recorder {
class Recorder;
}

namespace varda {

// Name of the ProgramThreads threads that start and finish recordings.
inline constexpr const char* kRecordingThreadName = "rec-finish";

// Stops the recording (it takes no more frames) and lets its writer finish the file on a thread of
// ProgramThreads; the recorder goes with that thread. Any thread.
void finishRecording(std::unique_ptr<recorder::Recorder> recording);

} // namespace varda
