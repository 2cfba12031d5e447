// HoldingHelper: the run command's varda-hold-device as another application holding one camera.
#include "support/holding_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varda::testing {

HoldingHelper::~HoldingHelper() {
    if (output_ >= 0)
        ::close(output_);
    (void)stop();
}

bool HoldingHelper::hold(const std::string& address, const std::string& multicastGroup) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    output_ = pipe[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    std::string program = VARDA_HOLD_DEVICE;
    std::string ip = address;
    std::string interfacePart = "lo";
    std::string multicastOption = "--multicast";
    std::string group = multicastGroup;
    char* plain[] = {program.data(), ip.data(), interfacePart.data(), nullptr};
    char* streaming[] = {program.data(), multicastOption.data(), group.data(),
                         ip.data(),      interfacePart.data(),   nullptr};
    char** arguments = group.empty() ? plain : streaming;
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        pid_ = -1;
        return false;
    }
    // Its first line, within a few seconds: "holding <address>".
    std::string line;
    pollfd readable{output_, POLLIN, 0};
    char c = 0;
    while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 5000) == 1 &&
           ::read(output_, &c, 1) == 1)
        line += c;
    return line == "holding " + address + "\n";
}

int HoldingHelper::stop() {
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace varda::testing
