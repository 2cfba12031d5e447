// The status line as a widget: a state text longer than its part's fixed width is shown whole.
#include "camera/window/status_line.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace varda {
namespace {

class StatusLineWidget : public ::testing::TestWithParam<int> {};

TEST_P(StatusLineWidget, ALongStateTextWidensItsPartInsteadOfBeingCut) {
    StatusLine line(nullptr);
    line.resize(GetParam(), StatusLine::kHeight);
    line.setPartText(kPartAngle, QStringLiteral(" 0\u00B0"));
    line.setPartText(kPartState, QStringLiteral("   PLAYING  MONITOR"));
    const int text = line.fontMetrics().horizontalAdvance(line.partText(kPartState));
    EXPECT_GT(line.partRect(kPartState).width() - 2, text)
        << "the state is cut in a line " << GetParam() << " wide";
    EXPECT_LE(line.partRect(StatusLine::kParts - 1).right(), GetParam() - 1);
    line.setPartText(kPartState, QStringLiteral("   PLAYING"));
    EXPECT_EQ(line.partRect(kPartState).width(), StatusLine::kRightEdges[0]) << "back to its fixed edge";
}

INSTANTIATE_TEST_SUITE_P(Widths, StatusLineWidget, ::testing::Values(1280, 900));

} // namespace
} // namespace varda
