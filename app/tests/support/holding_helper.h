// HoldingHelper: the run command's varda-hold-device as another application holding one camera.
#pragma once

#include <string>
#include <sys/types.h>

namespace varda::testing {

// A process of its own with its own producer, holding the camera under control access. Stopped with
// SIGTERM and reaped on destruction. Needs VARDA_HOLD_DEVICE, the helper's path, at compile time.
class HoldingHelper {
public:
    HoldingHelper() = default;
    HoldingHelper(const HoldingHelper&) = delete;
    HoldingHelper& operator=(const HoldingHelper&) = delete;
    ~HoldingHelper();

    // True once the helper says it holds the camera at address (it reads the environment of this test).
    // With a multicast group ("239.1.2.3" or "239.1.2.3:port"), the camera streams to it meanwhile.
    bool hold(const std::string& address, const std::string& multicastGroup = {});
    // Sends SIGTERM and waits; the helper's exit status, or -1 when it was not running or died of a signal.
    int stop();

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

} // namespace varda::testing
