// The wording of a failed producer call.
#include "device/gc_error.h"

#include <gtest/gtest.h>

namespace varda {
namespace {

TEST(ProducerFailureText, JoinsTheStepAndTheName) {
    EXPECT_EQ(producerFailureText("Failed to open interface", -8),
              "Failed to open interface: GC_ERR_TIMEOUT");
    EXPECT_EQ(producerFailureText("Failed to open interface", -99), "Failed to open interface: ");
}

TEST(ProducerFailureText, IsCutAt256Characters) {
    const std::string text = producerFailureText(std::string(300, 'x'), -6);
    EXPECT_EQ(text.size(), 256u);
}

TEST(RequireSuccess, RaisesTheWordedFailureOnlyOnFailure) {
    EXPECT_NO_THROW(requireSuccess(0, "Failed to open CORVAN"));
    try {
        requireSuccess(-6, "Failed to open CORVAN");
        FAIL() << "no failure raised";
    } catch (const FailureText& failure) {
        EXPECT_STREQ(failure.what(), "Failed to open CORVAN: GC_ERR_ERROR");
    }
}

} // namespace
} // namespace varda
