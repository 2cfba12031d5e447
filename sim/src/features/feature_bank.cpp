// Feature registers: reads, checked writes, and the acquisition state machine behind AcquisitionStart/Stop.
#include "features/feature_bank.h"

#include "features/feature_registers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace camsim {

using gvcp::Status;
namespace f = features;

namespace {

constexpr uint32_t kMinWidth = 16;
constexpr uint32_t kMinHeight = 2;
constexpr uint32_t kSizeIncrement = 2;
constexpr uint32_t kMaxBinning = 4;
constexpr uint32_t kMinFrameRateMilliHz = 100;     // 0.1 frames per second
constexpr uint32_t kMaxFrameRateMilliHz = 1000000; // 1000 frames per second
constexpr float kMinExposureUs = 10.0F;
constexpr float kMaxExposureUs = 1000000.0F;
// The exposure time of the unit brightness, and the camera's default.
constexpr float kUnitExposureUs = 10000.0F;
constexpr uint32_t kMaxGainCentiDb = 2400;
constexpr uint32_t kMaxFrameCount = 65535;
constexpr uint32_t kTemperatureRaw = 42 * 256 + 128; // 42.5 degrees

} // namespace

bool isMonoFormat(uint32_t pixelFormat) {
    switch (pixelFormat) {
    case pfnc::Mono8:
    case pfnc::Mono10:
    case pfnc::Mono10Packed:
    case pfnc::Mono12:
    case pfnc::Mono12Packed:
    case pfnc::Mono16:
        return true;
    default:
        return false;
    }
}

FeatureBank::FeatureBank(uint32_t sensorWidth, uint32_t sensorHeight, uint32_t pixelFormat, double fps,
                         unsigned streamChannels)
    : sensorWidth_(sensorWidth), sensorHeight_(sensorHeight), streamChannels_(streamChannels) {
    values_.width = sensorWidth;
    values_.height = sensorHeight;
    values_.pixelFormat = pixelFormat;
    values_.frameRateMilliHz = std::clamp(static_cast<uint32_t>(std::lround(fps * 1000.0)),
                                          kMinFrameRateMilliHz, kMaxFrameRateMilliHz);
    values_.exposureBits = std::bit_cast<uint32_t>(kUnitExposureUs);
    defaults_ = values_;
    userSet_ = values_;
}

bool FeatureBank::contains(uint32_t address) {
    return address >= f::kBase && address < f::kEnd;
}

FrameGeometry FeatureBank::geometry() const {
    FrameGeometry g{values_.pixelFormat, values_.width,   values_.height,
                    values_.offsetX,     values_.offsetY, static_cast<TestPattern>(values_.testPattern)};
    // Light grows with the exposure time and the gain; the defaults give exactly the unit brightness.
    const double exposure = std::bit_cast<float>(values_.exposureBits) / static_cast<double>(kUnitExposureUs);
    const double gain = std::pow(10.0, values_.gainCentiDb / 2000.0);
    const double brightness = std::round(exposure * gain * kUnitBrightness);
    g.brightness = static_cast<uint32_t>(std::min(brightness, double{std::numeric_limits<uint32_t>::max()}));
    return g;
}

Status FeatureBank::read(uint32_t address, uint32_t& value) const {
    switch (address) {
    case f::AcquisitionStart:
    case f::AcquisitionStop:
    case f::UserSetLoad:
    case f::UserSetSave:
    case f::TriggerSoftware:
    case f::TriggerSoftware + 4:
        value = 0; // commands read as done
        return Status::Success;
    case f::AcquisitionMode:
        value = values_.acquisitionMode;
        return Status::Success;
    case f::AcquisitionFrameCount:
        value = values_.frameCount;
        return Status::Success;
    case f::TLParamsLocked:
        value = tlLocked_;
        return Status::Success;
    case f::AcquisitionStatus:
        value = acquiring_ ? 1 : 0;
        return Status::Success;
    case f::Width:
        value = values_.width;
        return Status::Success;
    case f::Height:
        value = values_.height;
        return Status::Success;
    case f::OffsetX:
        value = values_.offsetX;
        return Status::Success;
    case f::OffsetY:
        value = values_.offsetY;
        return Status::Success;
    case f::PixelFormat:
        value = values_.pixelFormat;
        return Status::Success;
    case f::TestPattern:
        value = values_.testPattern;
        return Status::Success;
    case f::PayloadSize:
        value = static_cast<uint32_t>(payloadSize(geometry()));
        return Status::Success;
    case f::SensorWidth:
        value = sensorWidth_;
        return Status::Success;
    case f::SensorHeight:
        value = sensorHeight_;
        return Status::Success;
    case f::BinningHorizontal:
        value = values_.binningH;
        return Status::Success;
    case f::BinningVertical:
        value = values_.binningV;
        return Status::Success;
    case f::AcquisitionFrameRate:
        value = values_.frameRateMilliHz;
        return Status::Success;
    case f::ExposureTime:
        value = values_.exposureBits;
        return Status::Success;
    case f::GainRaw:
        value = values_.gainCentiDb;
        return Status::Success;
    case f::DeviceTemperatureRaw:
        value = kTemperatureRaw;
        return Status::Success;
    case f::TriggerMode:
    case f::TriggerMode + 4:
        value = values_.triggerMode[(address - f::TriggerMode) / 4];
        return Status::Success;
    case f::TriggerSource:
    case f::TriggerSource + 4:
        value = values_.triggerSource[(address - f::TriggerSource) / 4];
        return Status::Success;
    case f::TriggerSelector:
        value = triggerSelector_;
        return Status::Success;
    case f::StreamChannelSelector:
        value = streamChannelSelector_;
        return Status::Success;
    case f::UserSetSelector:
        value = userSetSelector_;
        return Status::Success;
    default:
        return Status::InvalidAddress;
    }
}

FeatureWrite FeatureBank::write(uint32_t address, uint32_t value) {
    // Image-format parameters are frozen while the transport layer holds them locked or frames are streaming.
    const bool frozen = tlLocked_ != 0 || acquiring_;
    switch (address) {
    case f::AcquisitionStart:
        startAcquisition();
        return {};
    case f::AcquisitionStop:
        acquiring_ = false;
        awaitingStartTrigger_ = false;
        pendingFrameTriggers_ = 0;
        return {};
    case f::AcquisitionMode:
        if (frozen)
            return {Status::WriteProtect};
        if (value > f::kMultiFrame)
            return {Status::InvalidParameter};
        values_.acquisitionMode = value;
        return {};
    case f::AcquisitionFrameCount:
        if (frozen)
            return {Status::WriteProtect};
        if (value < 1 || value > kMaxFrameCount)
            return {Status::InvalidParameter};
        values_.frameCount = value;
        return {};
    case f::TLParamsLocked:
        if (value > 1)
            return {Status::InvalidParameter};
        tlLocked_ = value;
        return {};
    case f::Width:
    case f::Height:
    case f::OffsetX:
    case f::OffsetY:
        if (frozen && (address == f::Width || address == f::Height))
            return {Status::WriteProtect};
        return {writeGeometry(address, value)};
    case f::PixelFormat:
        if (frozen)
            return {Status::WriteProtect};
        if (!isOfferedPixelFormat(value))
            return {Status::InvalidParameter};
        // A binned image has lost its colour mosaic: only mono formats are available then.
        if (!isMonoFormat(value) && (values_.binningH > 1 || values_.binningV > 1))
            return {Status::WriteProtect};
        values_.pixelFormat = value;
        return {};
    case f::TestPattern:
        if (value > static_cast<uint32_t>(TestPattern::White))
            return {Status::InvalidParameter};
        values_.testPattern = value;
        return {};
    case f::BinningHorizontal:
    case f::BinningVertical:
        if (frozen)
            return {Status::WriteProtect};
        return {writeBinning(address == f::BinningHorizontal ? values_.binningH : values_.binningV, value)};
    case f::AcquisitionFrameRate:
        if (value < kMinFrameRateMilliHz || value > kMaxFrameRateMilliHz)
            return {Status::InvalidParameter};
        values_.frameRateMilliHz = value;
        return {};
    case f::ExposureTime: {
        const auto us = std::bit_cast<float>(value);
        if (!(us >= kMinExposureUs && us <= kMaxExposureUs))
            return {Status::InvalidParameter};
        values_.exposureBits = value;
        return {};
    }
    case f::GainRaw:
        if (value > kMaxGainCentiDb)
            return {Status::InvalidParameter};
        values_.gainCentiDb = value;
        return {};
    case f::TriggerMode:
    case f::TriggerMode + 4:
        if (value > 1)
            return {Status::InvalidParameter};
        values_.triggerMode[(address - f::TriggerMode) / 4] = value;
        return {};
    case f::TriggerSource:
    case f::TriggerSource + 4:
        // Only the software source is wired; the description shows Line0 as unavailable.
        if (value != f::kTriggerSourceSoftware)
            return {Status::InvalidParameter};
        values_.triggerSource[(address - f::TriggerSource) / 4] = value;
        return {};
    case f::TriggerSoftware:
        if (acquiring_ && values_.triggerMode[f::kTriggerAcquisitionStart] != 0)
            awaitingStartTrigger_ = false;
        return {};
    case f::TriggerSoftware + 4:
        if (acquiring_ && values_.triggerMode[f::kTriggerFrameStart] != 0)
            ++pendingFrameTriggers_;
        return {};
    case f::TriggerSelector:
        if (value >= f::kTriggerSelectors)
            return {Status::InvalidParameter};
        triggerSelector_ = value;
        return {};
    case f::StreamChannelSelector:
        if (value >= streamChannels_)
            return {Status::InvalidParameter};
        streamChannelSelector_ = value;
        return {};
    case f::UserSetSelector:
        if (value > 1)
            return {Status::InvalidParameter};
        userSetSelector_ = value;
        return {};
    case f::UserSetLoad:
        if (frozen)
            return {Status::WriteProtect};
        values_ = userSetSelector_ == 0 ? defaults_ : userSet_;
        return {Status::Success, std::chrono::milliseconds(f::kUserSetLoadMs)};
    case f::UserSetSave:
        if (userSetSelector_ == 0)
            return {Status::WriteProtect}; // the factory set stays as it is
        userSet_ = values_;
        return {Status::Success, std::chrono::milliseconds(f::kUserSetSaveMs)};
    case f::AcquisitionStatus:
    case f::PayloadSize:
    case f::SensorWidth:
    case f::SensorHeight:
    case f::DeviceTemperatureRaw:
        return {Status::WriteProtect};
    default:
        return {Status::InvalidAddress};
    }
}

Status FeatureBank::writeGeometry(uint32_t address, uint32_t value) {
    if (value % kSizeIncrement != 0) {
        return Status::InvalidParameter;
    }
    const bool horizontal = address == f::Width || address == f::OffsetX;
    const uint32_t limit = horizontal ? widthMax() : heightMax();
    uint32_t& size = horizontal ? values_.width : values_.height;
    uint32_t& offset = horizontal ? values_.offsetX : values_.offsetY;
    if (address == f::Width || address == f::Height) {
        const uint32_t minimum = horizontal ? kMinWidth : kMinHeight;
        if (value < minimum || uint64_t{value} + offset > limit)
            return Status::InvalidParameter;
        size = value;
    } else {
        if (uint64_t{value} + size > limit)
            return Status::InvalidParameter;
        offset = value;
    }
    return Status::Success;
}

Status FeatureBank::writeBinning(uint32_t& binning, uint32_t value) {
    if (value < 1 || value > kMaxBinning)
        return Status::InvalidParameter;
    if (value > 1 && !isMonoFormat(values_.pixelFormat))
        return Status::WriteProtect;
    binning = value;
    fitRegion();
    return Status::Success;
}

// Shrinks the region of interest into the binned sensor, as a camera does when binning grows.
void FeatureBank::fitRegion() {
    const auto fit = [](uint32_t& size, uint32_t& offset, uint32_t limit) {
        const uint32_t maxSize = limit - limit % kSizeIncrement;
        size = std::min(size, maxSize);
        offset = std::min(offset, (limit - size) - (limit - size) % kSizeIncrement);
    };
    fit(values_.width, values_.offsetX, widthMax());
    fit(values_.height, values_.offsetY, heightMax());
}

void FeatureBank::startAcquisition() {
    acquiring_ = true;
    awaitingStartTrigger_ = values_.triggerMode[f::kTriggerAcquisitionStart] != 0;
    pendingFrameTriggers_ = 0;
    switch (values_.acquisitionMode) {
    case f::kSingleFrame:
        framesLeft_ = 1;
        break;
    case f::kMultiFrame:
        framesLeft_ = values_.frameCount;
        break;
    default:
        framesLeft_ = std::numeric_limits<uint64_t>::max();
        break;
    }
}

void FeatureBank::consumeFrame() {
    if (pendingFrameTriggers_ > 0) {
        --pendingFrameTriggers_;
    }
    if (framesLeft_ != std::numeric_limits<uint64_t>::max() && --framesLeft_ == 0) {
        acquiring_ = false;
    }
}

void FeatureBank::stopAndUnlock() {
    acquiring_ = false;
    awaitingStartTrigger_ = false;
    pendingFrameTriggers_ = 0;
    tlLocked_ = 0;
}

} // namespace camsim
