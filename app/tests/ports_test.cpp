// The register ports: bytes pass through unchanged, failures raise each port's own text or code.
#include "device/camera_port.h"
#include "device/ccamera_port.h"
#include "device/grabber_port.h"
#include "support/fake_producer.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace varda {
namespace {

using testing::FakeDevice;
using testing::FakeInterface;
using testing::FakeProducer;

// One open device with a writable block at 0x100 and the producer's own block at 0x100.
class PortTest : public ::testing::Test {
protected:
    // Fills the same address with different bytes in the device and in the producer, so the values
    // read tell which of the two a port reached. The handles depend on each other: the producer is
    // opened first, then the interface, then the device. A failed assertion here keeps the test
    // body from running on a handle of 0.
    void SetUp() override {
        producer_.interfaces = {FakeInterface{"GigE Vision\\lo", {FakeDevice{"Dev::Cam::MAC001122334455"}}}};
        producer_.interfaces[0].devices[0].registers.setBytes(0x100, {1, 2, 3, 4, 5, 6, 7, 8});
        producer_.registers.setBytes(0x100, {9, 8, 7, 6});
        ASSERT_EQ(producer_.TLOpen(producerHandle_), 0);
        GcHandle interfaceHandle = 0;
        ASSERT_EQ(producer_.TLOpenInterface(producerHandle_, "GigE Vision\\lo", interfaceHandle), 0);
        ASSERT_EQ(producer_.TLOpenDevice(interfaceHandle, "Dev::Cam::MAC001122334455", 1, device_), 0);
    }

    FakeProducer producer_;
    GcHandle producerHandle_ = 0;
    GcHandle device_ = 0;
};

TEST_F(PortTest, CameraPortPassesDeviceBytesUnchanged) {
    _CCameraPort port(producer_, device_);
    std::array<std::uint8_t, 4> bytes{};
    // Starts two bytes into the block, so the four bytes are 3 to 6. The buffer comes first here,
    // while the explorer's port further down takes the address first.
    port.Read(bytes.data(), 0x102, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{3, 4, 5, 6}));
    const std::array<std::uint8_t, 2> written{0xAA, 0xBB};
    port.Write(written.data(), 0x100, 2);
    // Two of the four bytes were written; the old 3 and 4 behind them show that the length was
    // kept to.
    port.Read(bytes.data(), 0x100, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xAA, 0xBB, 3, 4}));
}

TEST_F(PortTest, GrabberPortReachesTheProducersOwnRegisters) {
    _GrabberPort port(producer_, producerHandle_);
    std::array<std::uint8_t, 4> bytes{};
    // The device holds 1, 2, 3, 4 at this address, so 9, 8, 7, 6 can only come from the producer.
    port.Read(bytes.data(), 0x100, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
}

TEST_F(PortTest, AccessModeIsReadWriteEvenWhenWritesAreRefused) {
    // The port does not try out whether it may write: it reports read-write regardless, and the
    // refusal appears as an exception at the write itself.
    producer_.failCall("GCWriteData", -4);
    _CCameraPort port(producer_, device_);
    EXPECT_EQ(port.GetAccessMode(), GenApi::RW);
    const std::uint32_t value = 0;
    EXPECT_THROW(port.Write(&value, 0x100, 4), GenICam::AccessException);
}

// One failing access: which port, which direction, where, how long, and the text the exception
// must carry.
struct ExceptionCase {
    bool grabber;
    bool write;
    std::int64_t address;
    std::int64_t length;
    const char* description;
};

// Found by the test framework through its name and the argument's namespace, so it must stay
// beside ExceptionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExceptionCase& c, std::ostream* out) {
    *out << (c.grabber ? "grabber " : "device ") << (c.write ? "write" : "read") << " at " << c.address
         << " length " << c.length;
}

class PortExceptionTest : public PortTest, public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(PortExceptionTest, RaisesAccessExceptionWithThePortsText) {
    const ExceptionCase& c = GetParam();
    // Both ports are used through their common base, so each row runs through the same calls.
    std::unique_ptr<client::RegisterPort> port;
    if (c.grabber)
        port = std::make_unique<_GrabberPort>(producer_, producerHandle_);
    else
        port = std::make_unique<_CCameraPort>(producer_, device_);
    std::array<std::uint8_t, 16> buffer{};
    try {
        if (c.write)
            port->Write(buffer.data(), c.address, c.length);
        else
            port->Read(buffer.data(), c.address, c.length);
        // FAIL records the failure and returns without throwing, so the handler below is not
        // entered. An exception of another type passes the handler and is reported by the
        // framework.
        FAIL() << "no exception";
    } catch (const GenICam::AccessException& exception) {
        EXPECT_STREQ(exception.GetDescription(), c.description);
        EXPECT_STREQ(exception.GetSourceFileName(), "VideoWindow");
        // Any line but 0 will do, so that edits to the ports do not break the test.
        EXPECT_GT(exception.GetSourceLine(), 0u);
    }
}

// Address 0x9000 lies outside both blocks. Cut to 32 bits, the length 0x100000004 would be 4 and
// the read at 0x100 would succeed; -4 would become 4294967292.
INSTANTIATE_TEST_SUITE_P(
    Failures, PortExceptionTest,
    ::testing::Values(ExceptionCase{false, false, 0x9000, 4, "Failure reading device data"},
                      ExceptionCase{false, true, 0x9000, 4, "Failure writing device data"},
                      ExceptionCase{true, false, 0x9000, 4, "Failure reading grabber data"},
                      ExceptionCase{true, true, 0x9000, 4, "Failure writing grabber data"},
                      // Lengths the producer's 32-bit size cannot carry are refused, not cut.
                      ExceptionCase{false, false, 0x100, 0x100000004, "Failure reading device data"},
                      ExceptionCase{true, true, 0x100, -4, "Failure writing grabber data"}));

// This port answers the same kinds of failure with a result code where the two others throw, so
// its callers have to check what it returns.
TEST_F(PortTest, ExplorerPortReportsByResultCode) {
    CameraPort port(producer_, device_);
    std::array<std::uint8_t, 4> bytes{};
    EXPECT_EQ(port.Read(0x104, bytes.data(), 4), S_OK);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(port.Write(0x104, bytes.data(), 4), S_OK);
    EXPECT_EQ(port.Read(0x9000, bytes.data(), 4), E_FAIL);
    EXPECT_EQ(port.Write(0x9000, bytes.data(), 4), E_FAIL);
    // The address is readable, so the failure comes from the null buffer alone.
    EXPECT_EQ(port.Read(0x100, nullptr, 4), E_FAIL);
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
}

} // namespace
} // namespace varda
