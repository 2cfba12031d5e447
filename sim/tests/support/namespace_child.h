// Scenarios that need a network namespace of their own run in a forked child: the child enters the
// namespace, runs the scenario and writes its outcome to a pipe; the parent turns it into a pass, a skip
// or a failure. The outcome travels as text, so no exit status can be mistaken for another.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace camsim::test {

struct ChildOutcome {
    enum class Kind { Passed, Skipped, Failed };
    Kind kind{Kind::Passed};
    std::string message;

    static ChildOutcome passed() { return {}; }
    static ChildOutcome skipped(std::string why) { return {Kind::Skipped, std::move(why)}; }
    static ChildOutcome failed(std::string_view file, int line, std::string_view what) {
        const std::string_view name = file.substr(file.find_last_of('/') + 1);
        return {Kind::Failed, std::string(name) + ":" + std::to_string(line) + ": " + std::string(what)};
    }
};

using Scenario = std::function<ChildOutcome()>;

// In a scenario: ends it as failed, naming the line and the condition.
#define REQUIRE(condition)                                                                                   \
    if (!(condition))                                                                                        \
    return ::camsim::test::ChildOutcome::failed(__FILE__, __LINE__, #condition)

// Inside the child: a fresh network namespace with its loopback up. The reason when the host does not
// allow one (then the scenario skips); a failure to bring up loopback there throws.
std::optional<std::string> enterNamespaceWithLoopback();

// Runs `scenario` in a child process and reports its outcome to the running test: call it as the test
// body's last statement (a skip ends the body). Skips when not root or without iproute2; fails when the
// child ends without an outcome (a crash, an exception).
void runInChild(const Scenario& scenario);

} // namespace camsim::test
