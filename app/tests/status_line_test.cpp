// How the status line's parts share a line narrower than their fixed edges: the widest give first, none
// below what its text needs, and the angle and readout last of all.
#include "camera/window/status_line.h"

#include <gtest/gtest.h>
#include <numeric>

namespace varda {
namespace {

using Widths = StatusLine::Widths;

// The widths of the fixed edges 70, 160, 240, 330, 400, 470, 600, 650, 700, 900.
constexpr Widths kPreferred{70, 90, 80, 90, 70, 70, 130, 50, 50, 200};
// What a stopped 640 x 480 Mono8 window's texts need; parts 5 and 6 are never written.
constexpr Widths kNeeded{66, 0, 64, 44, 0, 0, 0, 44, 44, 190};
constexpr std::array<bool, StatusLine::kParts> kKept{false, false, false, false, false,
                                                     false, false, false, true,  true};

int total(const Widths& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

TEST(StatusLineWidths, AtNineHundredPixelsAndMoreThePartsKeepTheirEdges) {
    for (const int width : {900, 1300})
        EXPECT_EQ(StatusLine::fitWidths(kPreferred, kNeeded, kKept, width), kPreferred) << width;
}

TEST(StatusLineWidths, ANarrowerLineShrinksTheWidestPartsFirstAndNoneBelowItsNeed) {
    for (const int width : {899, 800, 660, 560, 492}) {
        const Widths widths = StatusLine::fitWidths(kPreferred, kNeeded, kKept, width);
        EXPECT_LE(total(widths), width) << width;
        EXPECT_GE(total(widths), width - 10) << width << ": room left unused";
        int cap = 0; // the width the shrunk parts were cut to
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_GE(widths[i], kNeeded[i]) << width << ", part " << i;
            EXPECT_LE(widths[i], kPreferred[i]) << width << ", part " << i;
            if (widths[i] < kPreferred[i] && widths[i] > kNeeded[i])
                cap = std::max(cap, widths[i]);
        }
        ASSERT_GT(cap, 0) << width << ": nothing was shrunk";
        // A part wider than the cut keeps its own width: the widest gave first.
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] > cap) {
                EXPECT_TRUE(widths[i] == kPreferred[i] || widths[i] == kNeeded[i]) << width << ", part " << i;
            }
        }
    }
}

TEST(StatusLineWidths, WithoutRoomForEveryTextTheAngleAndReadoutStayWhole) {
    const Widths widths = StatusLine::fitWidths(kPreferred, kNeeded, kKept, 300);
    EXPECT_LE(total(widths), 300);
    EXPECT_EQ(widths[8], kNeeded[8]);
    EXPECT_EQ(widths[9], kNeeded[9]);
    EXPECT_LT(widths[0], kNeeded[0]) << "the others gave up their room";
}

TEST(StatusLineWidths, TooNarrowForTheKeptPartsSharesWhatThereIs) {
    const Widths widths = StatusLine::fitWidths(kPreferred, kNeeded, kKept, 150);
    EXPECT_LE(total(widths), 150);
    EXPECT_GE(total(widths), 140);
}

} // namespace
} // namespace varda
