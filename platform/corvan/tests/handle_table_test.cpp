// Handle table: live, closed, stale, forged and wrong-kind handles.
#include "handles/handle_table.h"

#include <gtest/gtest.h>

namespace corvan {
namespace {

struct Thing final : Object {
    static constexpr ObjectKind kKind = ObjectKind::Device;
    ObjectKind kind() const override { return kKind; }
    int value{0};
};

struct Other final : Object {
    static constexpr ObjectKind kKind = ObjectKind::Stream;
    ObjectKind kind() const override { return kKind; }
};

TEST(HandleTable, LiveHandleFindsItsObject) {
    HandleTable table;
    auto thing = std::make_shared<Thing>();
    thing->value = 42;
    const uint32_t h = table.add(thing);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(table.find<Thing>(h));
    EXPECT_EQ(table.find<Thing>(h)->value, 42);
}

TEST(HandleTable, ClosedAndStaleHandlesAreRejectedAfterTheSlotIsReused) {
    HandleTable table;
    const uint32_t first = table.add(std::make_shared<Thing>());
    ASSERT_TRUE(table.remove(first, ObjectKind::Device));
    EXPECT_FALSE(table.find<Thing>(first));
    EXPECT_FALSE(table.remove(first, ObjectKind::Device)) << "closing twice";
    const uint32_t second = table.add(std::make_shared<Thing>());
    EXPECT_NE(second, first) << "same slot, new generation";
    EXPECT_FALSE(table.find<Thing>(first));
    EXPECT_TRUE(table.find<Thing>(second));
}

TEST(HandleTable, WrongKindAndForgedHandlesAreRejected) {
    HandleTable table;
    const uint32_t h = table.add(std::make_shared<Thing>());
    EXPECT_FALSE(table.find<Other>(h));
    EXPECT_FALSE(table.remove(h, ObjectKind::Stream));
    EXPECT_TRUE(table.find<Thing>(h)) << "a wrong-kind remove must not close it";
    for (const uint32_t forged : {0u, 1u, 0xFFFFFFFFu, h + 1, h ^ 0x00010000u, h ^ 0x30000000u}) {
        EXPECT_FALSE(table.find<Thing>(forged)) << std::hex << forged;
    }
}

TEST(HandleTable, AHandleWhoseGenerationCameRoundClosesOnlyTheObjectItWasKeptFor) {
    HandleTable table;
    auto kept = std::make_shared<Thing>();
    const uint32_t old = table.add(kept);
    ASSERT_TRUE(table.remove(old, ObjectKind::Device));
    // Reuse the slot until the same handle names a newer object.
    std::shared_ptr<Thing> newer;
    for (int i = 0; i < 5000 && !newer; ++i) {
        auto candidate = std::make_shared<Thing>();
        const uint32_t h = table.add(candidate);
        if (h == old) {
            newer = candidate;
        } else {
            ASSERT_TRUE(table.remove(h, ObjectKind::Device));
        }
    }
    ASSERT_TRUE(newer) << "the generation never came round";
    EXPECT_FALSE(table.remove(old, ObjectKind::Device, kept.get()));
    EXPECT_EQ(table.find<Thing>(old), newer) << "the newer object stays";
    EXPECT_EQ(table.remove(old, ObjectKind::Device, newer.get()), newer);
}

TEST(HandleTable, ObjectOutlivesRemovalWhileACallerHoldsIt) {
    HandleTable table;
    const uint32_t h = table.add(std::make_shared<Thing>());
    const auto held = table.find<Thing>(h);
    (void)table.remove(h, ObjectKind::Device);
    held->value = 7; // still valid memory
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
} // namespace corvan
