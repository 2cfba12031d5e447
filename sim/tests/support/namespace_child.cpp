// Forked scenarios and their outcomes.
#include "support/namespace_child.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace camsim::test {

namespace {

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

std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    return text;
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
    const std::string reported = readAll(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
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
