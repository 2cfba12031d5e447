// The adapter listing: loopback on every host, and, as root, the adapters of a network namespace this test
// makes itself (two veth ends, one up and one down, with
// link-local addresses).
#include "net/adapters.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace net {
namespace {

// Checks the adapter listing against interfaces whose settings are known. The first tests rely on
// the host's loopback. The last one forks a child into its own network namespace, configures two
// veth pairs there with the ip tool, and compares the listing with those settings. The child
// reports through a pipe as text, because a failed gtest expectation in a forked process would not
// reach the parent; empty text means success. The pointer this lookup returns points into the
// given vector and lives only as long as it.
const Adapter* byName(const std::vector<Adapter>& adapters, const std::string& name) {
    const auto found =
        std::find_if(adapters.begin(), adapters.end(), [&](const Adapter& a) { return a.name == name; });
    return found == adapters.end() ? nullptr : &*found;
}

TEST(AdapterListing, ListsLoopbackWithItsAddressMaskAndIndex) {
    const auto adapters = listAdapters();
    ASSERT_TRUE(adapters);
    const Adapter* lo = byName(*adapters, "lo");
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo->address, 0x7F000001U);
    EXPECT_EQ(lo->netmask, 0xFF000000U);
    EXPECT_EQ(lo->index, static_cast<int>(::if_nametoindex("lo")));
    EXPECT_TRUE(lo->loopback);
    EXPECT_TRUE(lo->up);
    EXPECT_FALSE(lo->broadcast) << "loopback has no broadcast address";
}

TEST(AdapterListing, FindsTheAdapterOfAnAddressOrOfItsSubnet) {
    const auto own = findAdapterFor(0x7F000001);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name, "lo");
    const auto inSubnet = findAdapterFor(0x7F0A0B0C);
    ASSERT_TRUE(inSubnet);
    EXPECT_EQ(inSubnet->name, "lo");
    EXPECT_EQ(inSubnet->address, 0x7F000001U) << "the adapter's own address, not the one asked for";
}

TEST(AdapterListing, MtuOfLoopbackAndOfNoInterface) {
    const auto mtu = interfaceMtu("lo");
    ASSERT_TRUE(mtu);
    EXPECT_GT(*mtu, 0U);
    EXPECT_FALSE(interfaceMtu("no-such-if0"));
}

// Runs `check` in a forked child inside a fresh network namespace; returns the child's complaint ("" when
// every check held), or "skip: ..." when no namespace could be made.
std::string inOwnNamespace(const std::function<std::string()>& check) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "pipe failed";
    }
    // The namespace is changed in a child so that the test process keeps its own network for the
    // tests that follow.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string outcome = ::unshare(CLONE_NEWNET) == 0 ? check() : "skip: unshare(CLONE_NEWNET) refused";
        (void)!::write(pipeFds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent's write end has to be closed by now: read() reports the end of the stream only
    // when no writer is left. Reading comes before waitpid() so that a long complaint cannot fill
    // the pipe and leave both processes waiting.
    std::string outcome;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        outcome.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal may have written nothing, and the empty text would otherwise pass
    // as success.
    if (!WIFEXITED(status)) {
        return "the child died";
    }
    return outcome;
}

bool run(const std::string& command) {
    // The output is silenced, so the exit status of the command is all that counts.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(AdapterListing, InANamespaceListsEachAddressWithItsStateAndBroadcast) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a network namespace needs root";
    }
    const std::string outcome = inOwnNamespace([]() -> std::string {
        // Only one end of each pair is configured. The peers just have to exist, as veth devices
        // are created in twos.
        if (!run("ip link add kitnet0 type veth peer name kitnet0p") ||
            !run("ip link add kitnet1 type veth peer name kitnet1p")) {
            return "skip: no veth interfaces in this kernel";
        }
        // "brd +" derives the broadcast address by setting all host bits, here 169.254.10.255.
        // kitnet1 gets an address but is never brought up, which shows that interfaces that are
        // down are listed too.
        if (!run("ip addr add 169.254.10.1/24 brd + dev kitnet0") || !run("ip link set kitnet0 up") ||
            !run("ip addr add 169.254.20.1/24 dev kitnet1")) {
            return "ip could not configure the interfaces";
        }
        const auto adapters = listAdapters();
        if (!adapters) {
            return "listing failed";
        }
        const Adapter* up = byName(*adapters, "kitnet0");
        const Adapter* down = byName(*adapters, "kitnet1");
        if (up == nullptr || down == nullptr) {
            return "an interface is missing";
        }
        std::string complaints;
        // Collects every failed check rather than stopping at the first, so one run shows all that
        // is wrong.
        const auto expect = [&](bool holds, const char* what) {
            if (!holds) {
                complaints += std::string(what) + "; ";
            }
        };
        expect(up->address == 0xA9FE0A01 && up->netmask == 0xFFFFFF00, "kitnet0 address or mask");
        expect(up->broadcast == 0xA9FE0AFFU, "kitnet0 broadcast");
        // The peer end stays down, so the link has no carrier; `up` follows IFF_UP, the
        // administrative state, and is true all the same.
        expect(up->up && !up->loopback, "kitnet0 state");
        expect(up->index == static_cast<int>(::if_nametoindex("kitnet0")), "kitnet0 index");
        expect(down->address == 0xA9FE1401 && down->netmask == 0xFFFFFF00, "kitnet1 address or mask");
        expect(!down->up, "kitnet1 is down");
        // 0xA9FE1463 masked with 0xFFFFFF00 gives 0xA9FE1400, the same as kitnet1's 0xA9FE1401.
        // The match also shows that the search does not pass over an interface that is down.
        const auto found = findAdapterFor(0xA9FE1463);
        expect(found && found->name == "kitnet1", "169.254.20.99 lies in kitnet1's subnet");
        // Holds whatever networks the host has, because the new namespace contains none of its
        // interfaces.
        expect(!findAdapterFor(0x0A000001), "10.0.0.1 lies in no subnet here");
        return complaints;
    });
    // Skipping has to happen in the parent, where gtest records it; substr(6) cuts off the six
    // characters of "skip: ".
    if (outcome.rfind("skip: ", 0) == 0) {
        GTEST_SKIP() << outcome.substr(6);
    }
    EXPECT_EQ(outcome, "");
}

} // namespace
} // namespace net
