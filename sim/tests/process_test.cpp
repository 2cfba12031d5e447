// The camsim program: ready lines, clean exit on SIGTERM, exit code 2 for bad options, and two
// processes on one host that do not disturb each other.
#include "support/camera_fixture.h"
#include "support/gvcp_client.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace camsim::test {
namespace {

using namespace std::chrono_literals;

// One camsim process with its standard output and error on pipes; killed if the test forgets it.
class Process {
public:
    explicit Process(std::vector<std::string> args) {
        const char* exe = std::getenv("CAMSIM_EXECUTABLE");
        if (exe == nullptr)
            throw std::runtime_error("CAMSIM_EXECUTABLE not set");
        args.insert(args.begin(), exe);
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, exe, &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }
    // Reads standard output until `lines` lines arrived or the time is up.
    std::string readLines(int lines, std::chrono::milliseconds timeout) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::count(text.begin(), text.end(), '\n') < lines &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[512];
                const ssize_t n = ::read(out_, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                text.append(buffer, static_cast<size_t>(n));
            }
        }
        return text;
    }
    // Reads standard error to its end: call it only once the process has ended, or it blocks.
    std::string readError() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(err_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void terminate() const { ::kill(pid_, SIGTERM); }

    // How a process that never reported ready ended: stopped if it still ran, its status and standard error.
    struct Ending {
        int status{0};
        std::string error;
        // camsim's own report of a taken address: exit status 1 and the system's message.
        bool addressInUse() const {
            return status == 1 && error.find("Address already in use") != std::string::npos;
        }
    };
    Ending end() {
        terminate();
        Ending ending;
        ending.status = wait();
        ending.error = readError();
        return ending;
    }

private:
    pid_t pid_{-1};
    int out_{-1};
    int err_{-1};
};

// What to make of processes that did not report ready: a skip only when each was refused its address
// (by a parallel test), a failure otherwise; `report` says how each ended.
struct NotReady {
    bool addressTaken{true};
    std::string report;
};

NotReady judge(const std::vector<Process::Ending>& endings) {
    NotReady verdict;
    for (const auto& e : endings) {
        verdict.report += "exit status " + std::to_string(e.status) + ": " + e.error + "\n";
        verdict.addressTaken = verdict.addressTaken && e.addressInUse();
    }
    return verdict;
}

bool answers(const std::string& address, std::chrono::milliseconds patience = 1000ms) {
    RawUdp socket;
    socket.send({ipv4(address), 3956}, Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01});
    const auto reply = socket.receive(patience);
    return reply && be32(reply->first, 44) == ipv4(address);
}

TEST(Process, TwoProcessesOnOneHostDoNotDisturbEachOther) {
    const std::string a = addressForCurrentTest(1), b = addressForCurrentTest(2);
    Process first({"--address", a, "--serial", "FIRST"});
    Process second({"--address", b, "--serial", "SECOND", "--pixel-format", "Mono8"});
    const std::string ready1 = first.readLines(1, 3000ms), ready2 = second.readLines(1, 3000ms);
    if (ready1.empty() || ready2.empty()) {
        std::vector<Process::Ending> endings;
        for (auto* p : {ready1.empty() ? &first : nullptr, ready2.empty() ? &second : nullptr}) {
            if (p != nullptr)
                endings.push_back(p->end());
        }
        const NotReady verdict = judge(endings);
        if (verdict.addressTaken) {
            GTEST_SKIP() << "a loopback address is taken by a parallel test: " << verdict.report;
        }
        FAIL() << "camsim did not report ready:\n" << verdict.report;
    }
    EXPECT_NE(ready1.find("address " + a), std::string::npos) << ready1;
    EXPECT_NE(ready1.find("serial FIRST"), std::string::npos) << ready1;
    EXPECT_TRUE(answers(a));
    EXPECT_TRUE(answers(b));
    // Control of one camera says nothing about the other.
    GvcpClient one(a), two(b);
    ASSERT_TRUE(one.takeControl());
    EXPECT_TRUE(two.takeControl());
    second.terminate();
    EXPECT_EQ(second.wait(), 0);
    EXPECT_TRUE(answers(a));
    EXPECT_FALSE(answers(b, 300ms));
    first.terminate();
    EXPECT_EQ(first.wait(), 0);
}

TEST(Process, CountHostsConsecutiveCameras) {
    const std::string a = addressForCurrentTest(3);
    Process p({"--address", a, "--count", "3"});
    const std::string ready = p.readLines(3, 3000ms);
    if (std::count(ready.begin(), ready.end(), '\n') < 3) {
        const NotReady verdict = judge({p.end()});
        if (verdict.addressTaken) {
            GTEST_SKIP() << "a loopback address is taken by a parallel test: " << verdict.report;
        }
        FAIL() << "camsim did not report its three cameras:\n" << ready << verdict.report;
    }
    const uint32_t base = ipv4(a);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(answers(dotted(base + i))) << dotted(base + i);
    }
    p.terminate();
    EXPECT_EQ(p.wait(), 0);
}

TEST(Process, AddressInUseFailsClearly) {
    const RunningCamera camera = startCamera({});
    Process p({"--address", camera.address});
    EXPECT_EQ(p.wait(), 1);
    EXPECT_NE(p.readError().find("Address already in use"), std::string::npos);
}

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, ExitsWithTwoAndSaysWhy) {
    Process p(GetParam());
    EXPECT_EQ(p.wait(), 2);
    EXPECT_NE(p.readError().find("camsim: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{"--bogus"},
                                           std::vector<std::string>{"--pixel-format", "Mono7"},
                                           std::vector<std::string>{"--width", "641"},
                                           std::vector<std::string>{"--mac", "12345"},
                                           std::vector<std::string>{"--streams", "9"}));

} // namespace
} // namespace camsim::test
