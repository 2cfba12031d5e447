// The public surface without a description: pointers, strings and exceptions.
#include <GenApi/GenApi.h>
#include <gtest/gtest.h>

namespace {

using namespace GenApi;

TEST(CPointerTest, EmptyPointerRaisesLogicalErrorWithTheKnownText) {
    CIntegerPtr empty;
    EXPECT_FALSE(empty.IsValid());
    try {
        empty->GetValue();
        FAIL() << "no exception";
    } catch (const GenICam::LogicalErrorException& e) {
        EXPECT_STREQ(e.GetDescription(), "NULL poiner dereferenced");
    }
}

TEST(CPointerTest, ReadsLikeAPointerInConditions) {
    CIntegerPtr empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(!empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty != nullptr);
    IInteger* raw = empty;
    EXPECT_EQ(raw, nullptr);
    CIntegerPtr fromNull(static_cast<INode*>(nullptr));
    EXPECT_FALSE(fromNull.IsValid());
}

TEST(GcStringTest, ComparesJoinsAndConvertsToText) {
    const GenICam::gcstring name("Width");
    EXPECT_TRUE(name == "Width");
    EXPECT_FALSE(name == "Height");
    const GenICam::gcstring joined = "Exporting " + name;
    EXPECT_STREQ(joined.c_str(), "Exporting Width");
    const char* raw = name;
    EXPECT_STREQ(raw, "Width");
}

TEST(GenericExceptionTest, CarriesDescriptionFileAndLine) {
    const GenICam::AccessException error("Failure reading device data", "VideoWindow", 42);
    const GenICam::GenericException& base = error;
    EXPECT_STREQ(base.GetDescription(), "Failure reading device data");
    EXPECT_STREQ(base.GetSourceFileName(), "VideoWindow");
    EXPECT_EQ(base.GetSourceLine(), 42u);
}

TEST(NodeMapRefTest, AccessBeforeLoadingRaisesAccessException) {
    CNodeMapRef map("Device");
    EXPECT_THROW(map._GetNode("Width"), GenICam::AccessException);
}

} // namespace
