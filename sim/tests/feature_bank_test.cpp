// The camera's feature rules: writes a real camera refuses, and the acquisition they drive.
#include "features/feature_bank.h"
#include "features/feature_registers.h"

#include <bit>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace camsim {
namespace {

namespace f = features;
using gvcp::Status;

class FeatureBankTest : public ::testing::Test {
protected:
    FeatureBank bank{1280, 1024, pfnc::BayerRG8, 30.0, 2};
    uint32_t read(uint32_t address) {
        uint32_t v = 0;
        EXPECT_EQ(bank.read(address, v), Status::Success);
        return v;
    }
    void ok(uint32_t address, uint32_t value) {
        ASSERT_EQ(bank.write(address, value).status, Status::Success);
    }
};

struct RefusedWrite {
    const char* name;
    std::function<void(FeatureBank&)> before;
    uint32_t address;
    uint32_t value;
    Status expected;
};

class RefusedWrites : public ::testing::TestWithParam<RefusedWrite> {};

TEST_P(RefusedWrites, AreRefusedAndChangeNothing) {
    FeatureBank bank{1280, 1024, pfnc::BayerRG8, 30.0, 2};
    GetParam().before(bank);
    uint32_t before = 0;
    const bool readable = bank.read(GetParam().address, before) == Status::Success;
    EXPECT_EQ(bank.write(GetParam().address, GetParam().value).status, GetParam().expected);
    uint32_t after = 0;
    if (readable) {
        ASSERT_EQ(bank.read(GetParam().address, after), Status::Success);
        EXPECT_EQ(after, before);
    }
}

const auto nothing = [](FeatureBank&) {};
const auto locked = [](FeatureBank& b) { (void)b.write(f::TLParamsLocked, 1); };
const auto acquiring = [](FeatureBank& b) { (void)b.write(f::AcquisitionStart, 1); };
const auto monoBinned = [](FeatureBank& b) {
    (void)b.write(f::PixelFormat, pfnc::Mono8);
    (void)b.write(f::BinningHorizontal, 2);
};

INSTANTIATE_TEST_SUITE_P(
    Rules, RefusedWrites,
    ::testing::Values(
        RefusedWrite{"WidthWhileLocked", locked, f::Width, 640, Status::WriteProtect},
        RefusedWrite{"PixelFormatWhileLocked", locked, f::PixelFormat, pfnc::Mono8, Status::WriteProtect},
        RefusedWrite{"HeightWhileAcquiring", acquiring, f::Height, 480, Status::WriteProtect},
        RefusedWrite{"WidthBeyondSensor", nothing, f::Width, 1282, Status::InvalidParameter},
        RefusedWrite{"WidthOdd", nothing, f::Width, 641, Status::InvalidParameter},
        RefusedWrite{"WidthTooSmall", nothing, f::Width, 8, Status::InvalidParameter},
        RefusedWrite{"OffsetPastSensor", nothing, f::OffsetX, 2, Status::InvalidParameter},
        RefusedWrite{"UnknownPixelFormat", nothing, f::PixelFormat, 0x01080099, Status::InvalidParameter},
        RefusedWrite{"ColourFormatWhileBinned", monoBinned, f::PixelFormat, pfnc::BayerRG8,
                     Status::WriteProtect},
        RefusedWrite{"BinningAColourFormat", nothing, f::BinningVertical, 2, Status::WriteProtect},
        RefusedWrite{"BinningBeyondFour", nothing, f::BinningVertical, 5, Status::InvalidParameter},
        RefusedWrite{"FrameRateTooHigh", nothing, f::AcquisitionFrameRate, 1000001, Status::InvalidParameter},
        RefusedWrite{"ExposureNotANumber", nothing, f::ExposureTime,
                     std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()),
                     Status::InvalidParameter},
        RefusedWrite{"PayloadSizeIsReadOnly", nothing, f::PayloadSize, 1, Status::WriteProtect},
        RefusedWrite{"TriggerFromAnUnwiredLine", nothing, f::TriggerSource + 4, 1, Status::InvalidParameter},
        RefusedWrite{"MissingStreamChannel", nothing, f::StreamChannelSelector, 2, Status::InvalidParameter},
        RefusedWrite{"FrameCountZero", nothing, f::AcquisitionFrameCount, 0, Status::InvalidParameter},
        RefusedWrite{"SavingTheFactorySet", nothing, f::UserSetSave, 1, Status::WriteProtect},
        RefusedWrite{"UnknownAddress", nothing, f::kBase + 0x0FF0, 1, Status::InvalidAddress}),
    [](const auto& c) { return std::string(c.param.name); });

// The picture follows exposure and gain: twice the default exposure doubles it, +6.02 dB doubles it again;
// the defaults give the unit brightness, so the default picture is the plain ramp.
TEST_F(FeatureBankTest, BrightnessFollowsExposureTimeAndGain) {
    EXPECT_EQ(bank.geometry().brightness, kUnitBrightness);
    ok(f::ExposureTime, std::bit_cast<uint32_t>(20000.0F));
    EXPECT_EQ(bank.geometry().brightness, 2 * kUnitBrightness);
    ok(f::GainRaw, 602);
    EXPECT_NEAR(bank.geometry().brightness, 4.0 * kUnitBrightness, 0.001 * kUnitBrightness);
    ok(f::ExposureTime, std::bit_cast<uint32_t>(2500.0F));
    ok(f::GainRaw, 0);
    EXPECT_EQ(bank.geometry().brightness, kUnitBrightness / 4);
}

TEST_F(FeatureBankTest, BinningShrinksTheRegionIntoTheBinnedSensor) {
    ok(f::PixelFormat, pfnc::Mono8);
    ok(f::Width, 1200);
    ok(f::OffsetX, 80);
    ok(f::BinningHorizontal, 2);
    EXPECT_EQ(read(f::Width), 640u);
    EXPECT_EQ(read(f::OffsetX), 0u);
    EXPECT_EQ(read(f::PayloadSize), 640u * 1024u);
}

TEST_F(FeatureBankTest, PayloadSizeFollowsFormatAndRegion) {
    ok(f::PixelFormat, pfnc::Mono12Packed);
    ok(f::Width, 640);
    ok(f::Height, 480);
    EXPECT_EQ(read(f::PayloadSize), 460800u);
}

TEST_F(FeatureBankTest, SingleAndMultiFrameAcquisitionsEndByThemselves) {
    ok(f::AcquisitionMode, f::kSingleFrame);
    ok(f::AcquisitionStart, 1);
    EXPECT_TRUE(bank.acquiring());
    bank.consumeFrame();
    EXPECT_FALSE(bank.acquiring());

    ok(f::AcquisitionMode, f::kMultiFrame);
    ok(f::AcquisitionFrameCount, 3);
    ok(f::AcquisitionStart, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(bank.acquiring()) << i;
        bank.consumeFrame();
    }
    EXPECT_FALSE(bank.acquiring());
}

TEST_F(FeatureBankTest, SoftwareTriggersGateFramesAndTheStart) {
    ok(f::TriggerMode + 4 * f::kTriggerFrameStart, 1);
    ok(f::TriggerMode + 4 * f::kTriggerAcquisitionStart, 1);
    ok(f::AcquisitionStart, 1);
    EXPECT_TRUE(bank.waitingForStartTrigger());
    ok(f::TriggerSoftware + 4 * f::kTriggerAcquisitionStart, 1);
    EXPECT_FALSE(bank.waitingForStartTrigger());
    EXPECT_FALSE(bank.triggerPending());
    ok(f::TriggerSoftware + 4 * f::kTriggerFrameStart, 1);
    ok(f::TriggerSoftware + 4 * f::kTriggerFrameStart, 1);
    bank.consumeFrame();
    EXPECT_TRUE(bank.triggerPending());
    bank.consumeFrame();
    EXPECT_FALSE(bank.triggerPending());
}

TEST_F(FeatureBankTest, UserSetSaveIsSlowAndLoadRestores) {
    ok(f::Width, 800);
    ok(f::UserSetSelector, 1);
    const FeatureWrite save = bank.write(f::UserSetSave, 1);
    EXPECT_EQ(save.status, Status::Success);
    EXPECT_EQ(save.work.count(), f::kUserSetSaveMs);
    ok(f::Width, 640);
    ok(f::UserSetLoad, 1);
    EXPECT_EQ(read(f::Width), 800u);
    ok(f::UserSetSelector, 0);
    ok(f::UserSetLoad, 1);
    EXPECT_EQ(read(f::Width), 1280u);
}

TEST_F(FeatureBankTest, LosingTheControlChannelStopsAndUnlocks) {
    ok(f::TLParamsLocked, 1);
    ok(f::AcquisitionStart, 1);
    bank.stopAndUnlock();
    EXPECT_FALSE(bank.acquiring());
    EXPECT_EQ(read(f::TLParamsLocked), 0u);
    ok(f::Width, 640);
}

} // namespace
} // namespace camsim
