// The finishing of a recording whose window has gone.
#include "camera/recording/recording_threads.h"

#include <recorder/recorder.h>

namespace varda {

void finishRecording(std::unique_ptr<recorder::Recorder> recording) {
    if (!recording)
        return;
    recording->requestStop();
    ProgramThreads::instance().run(
        kRecordingThreadName, [owned = std::shared_ptr<recorder::Recorder>(std::move(recording))]() mutable {
            (void)owned->stop(); // waits for the writer to finish the file
            owned.reset();       // and gives the ring's memory back now
        });
}

} // namespace varda
