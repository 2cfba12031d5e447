// Forked scenarios and their outcomes.
#include "support/namespace_child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace camsim::test {

namespace {

constexpr std::chrono::seconds kPatience{60}; // below the tests' time-out, so that a hang reads as such

// One letter for the kind, then the message.
void writeOutcome(int fd, const ChildOutcome& outcome) {
    const char kind = outcome.kind == ChildOutcome::Kind::Passed    ? 'P'
                      : outcome.kind == ChildOutcome::Kind::Skipped ? 'S'
                                                                    : 'F';
    const std::string text = kind + outcome.message;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<size_t>(n);
    }
}

// Reads to the end of the child's report; false when the child had not finished within `patience`.
bool readAll(int fd, std::chrono::seconds patience, std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    char buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (errno != EINTR) {
            return true;
        }
    }
}

} // namespace

std::optional<std::string> enterNamespaceWithLoopback() {
    if (::unshare(CLONE_NEWNET) != 0) {
        return std::string("cannot create a network namespace: ") + std::strerror(errno);
    }
    if (std::system("ip link set lo up") != 0) {
        throw std::runtime_error("cannot bring up loopback in the new namespace");
    }
    return std::nullopt;
}

void runInChild(const Scenario& scenario) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to create a network namespace";
    }
    if (std::system("command -v ip >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "iproute2 (ip) is not installed";
    }
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        ChildOutcome outcome;
        try {
            outcome = scenario();
        } catch (const std::exception& e) {
            outcome = {ChildOutcome::Kind::Failed, std::string("exception: ") + e.what()};
        }
        writeOutcome(pipe[1], outcome);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string reported;
    const bool finished = readAll(pipe[0], kPatience, reported);
    ::close(pipe[0]);
    if (!finished) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(finished) << "the scenario did not finish within " << kPatience.count() << " s";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the scenario's process ended abnormally (wait status " << status << ")";
    ASSERT_FALSE(reported.empty()) << "the scenario's process reported no outcome";
    const std::string message = reported.substr(1);
    switch (reported.front()) {
    case 'P':
        return;
    case 'S':
        GTEST_SKIP() << message;
    default:
        FAIL() << "failed at " << message;
    }
}

} // namespace camsim::test
