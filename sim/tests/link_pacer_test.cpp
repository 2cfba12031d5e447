// The link's timing: what a packet costs on the wire, how far a late sender may catch up, and the packet
// delay that never catches up.
#include "stream/link_pacer.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

using namespace std::chrono_literals;
using Clock = LinkPacer::Clock;

struct WireCase {
    const char* name;
    uint32_t speedMbit;
    size_t datagram;
    std::chrono::nanoseconds expected;
};
void PrintTo(const WireCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkTime : public ::testing::TestWithParam<WireCase> {};

// Ethernet adds 38 bytes to each IP datagram (preamble, MAC header, check sequence, gap) and carries at
// least 46.
TEST_P(LinkTime, CountsTheEthernetFraming) {
    EXPECT_EQ(LinkPacer(GetParam().speedMbit).linkTime(GetParam().datagram), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkTime,
                         ::testing::Values(WireCase{"FullPacketAtOneGigabit", 1000, 1500, 12304ns},
                                           WireCase{"JumboAtTenGigabit", 10000, 9000, 7230ns},
                                           WireCase{"TinyDatagramIsPadded", 1000, 36, 672ns},
                                           WireCase{"UnpacedCostsNothing", 0, 1500, 0ns}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(LinkPacer, SchedulesEachBatchAfterThePreviousOnesLinkTime) {
    LinkPacer pacer(1000);
    const auto t0 = Clock::now();
    pacer.sent(t0, 100us, 0ns);
    EXPECT_EQ(pacer.due(), t0 + 100us);
    // Woken 50 us late: the next batch still starts where the link would, so the rate holds.
    pacer.sent(t0 + 150us, 100us, 0ns);
    EXPECT_EQ(pacer.due(), t0 + 200us);
}

TEST(LinkPacer, ALateOrIdleSenderStartsAfreshInsteadOfBursting) {
    LinkPacer pacer(1000);
    const auto t0 = Clock::now();
    pacer.sent(t0, 100us, 0ns);
    const auto late = t0 + 100us + LinkPacer::kMaxCatchUp + 1us;
    pacer.sent(late, 100us, 0ns);
    EXPECT_EQ(pacer.due(), late + 100us);
}

TEST(LinkPacer, ThePacketDelayCountsFromTheBatchThatLeft) {
    LinkPacer pacer(1000);
    const auto t0 = Clock::now();
    pacer.sent(t0, 10us, 500us);
    EXPECT_EQ(pacer.due(), t0 + 510us);
    // 200 us late, within the catch-up: the link time may be made up, the delay may not.
    pacer.sent(t0 + 710us, 10us, 500us);
    EXPECT_EQ(pacer.due(), t0 + 1210us);
}

} // namespace
} // namespace camsim
