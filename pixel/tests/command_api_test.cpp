// Query and CustumFeature: each command's action, untouched buffers for everything else, and the aliases.
#include "guarded_buffer.h"
#include "pixmill.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace pixmill::test {
namespace {

// Buffers of one dispatched call: destination, unpack buffer and the two counts.
struct CallBuffers {
    GuardedBuffer dst{8 * 6 * 3};
    GuardedBuffer unpack{8 * 6 * 2};
    uint32_t count = 8 * 6 * 2;
    uint32_t packedCount = 8 * 6 * 3 / 2;
};

class QueryTest : public ::testing::Test {
protected:
    QueryTest() {
        std::mt19937 rng(7);
        for (auto& b : frame_) {
            b = static_cast<uint8_t>(rng());
        }
    }
    CommandRecord imageCommand(uint32_t command, uint32_t code) const {
        CommandRecord r{};
        r.command = command;
        r.record.image = ImageDescriptor{code, 8, 6, 0, frame_.data()};
        return r;
    }
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(8 * 6 * 2);
};

TEST_F(QueryTest, BayerCommandsChooseTheByteOrder) {
    using Worker = void (*)(uint32_t, const ImageDescriptor*, void*, const uint32_t*);
    struct Case {
        uint32_t command;
        Worker worker;
    };
    for (auto [command, worker] : {Case{1007u, ConvertBayRgToRgb}, Case{1008u, ConvertBayRgToBgr}}) {
        CallBuffers viaQuery, direct;
        const CommandRecord r = imageCommand(command, kPixmillBayerRG8);
        Query(0, &r, viaQuery.dst.data(), &viaQuery.count, viaQuery.unpack.data(), &viaQuery.packedCount);
        worker(0, &r.record.image, direct.dst.data(), nullptr);
        EXPECT_EQ(0, std::memcmp(viaQuery.dst.data(), direct.dst.data(), direct.dst.size())) << command;
        EXPECT_TRUE(viaQuery.dst.fencesIntact());
        EXPECT_TRUE(viaQuery.unpack.untouched()) << "an 8-bit frame needs no unpacking";
    }
}

TEST_F(QueryTest, PackedBayerCommandsUnpackFirst) {
    CallBuffers viaQuery, direct;
    const CommandRecord r = imageCommand(1008, kPixmillBayerBG12Packed);
    Query(0, &r, viaQuery.dst.data(), &viaQuery.count, viaQuery.unpack.data(), &viaQuery.packedCount);
    ConvertBayerPackedToBgr(0, &r.record.image, direct.dst.data(), &direct.count, direct.unpack.data(),
                            &direct.packedCount);
    EXPECT_EQ(0, std::memcmp(viaQuery.dst.data(), direct.dst.data(), direct.dst.size()));
    EXPECT_EQ(0, std::memcmp(viaQuery.unpack.data(), direct.unpack.data(), direct.unpack.size()));
    EXPECT_FALSE(viaQuery.dst.untouched());
}

TEST_F(QueryTest, BothMonoCommandsMatchTheMonoDispatcher) {
    CallBuffers direct;
    const CommandRecord r = imageCommand(1009, kPixmillMono12);
    ConvertMonoToBgr(0, &r.record.image, direct.dst.data(), &direct.count);
    for (uint32_t command : {1009u, 1010u}) {
        CallBuffers viaQuery;
        const CommandRecord c = imageCommand(command, kPixmillMono12);
        Query(0, &c, viaQuery.dst.data(), &viaQuery.count, viaQuery.unpack.data(), &viaQuery.packedCount);
        EXPECT_EQ(0, std::memcmp(viaQuery.dst.data(), direct.dst.data(), direct.dst.size())) << command;
    }
}

TEST_F(QueryTest, RotateAndUnpackCommandsUseTheirRecords) {
    CallBuffers viaQuery, direct;
    CommandRecord rotate{};
    rotate.command = 1002;
    rotate.record.rotate.width = 8;
    rotate.record.rotate.height = 6;
    rotate.record.rotate.bytesPerPixel = 2;
    rotate.record.rotate.angle = 270;
    rotate.record.rotate.data = frame_.data();
    Query(0, &rotate, viaQuery.dst.data(), &viaQuery.count, viaQuery.unpack.data(), &viaQuery.packedCount);
    RotateImage(&rotate.record.rotate, direct.dst.data(), nullptr);
    EXPECT_EQ(0, std::memcmp(viaQuery.dst.data(), direct.dst.data(), direct.dst.size()));
    EXPECT_TRUE(viaQuery.unpack.untouched());

    CallBuffers unpacked;
    CommandRecord unpack{};
    unpack.command = 1003;
    unpack.record.unpack = UnpackRecord{kPixmillMono10Packed, frame_.data()};
    Query(0, &unpack, unpacked.dst.data(), &unpacked.count, unpacked.unpack.data(), &unpacked.packedCount);
    std::vector<uint16_t> want(8 * 6);
    Convert8a_2b_2a_8bTo16_16_MMX_I(frame_.data(), want.data(), static_cast<int32_t>(unpacked.packedCount));
    EXPECT_EQ(0, std::memcmp(unpacked.unpack.data(), want.data(), want.size() * 2));
    EXPECT_TRUE(unpacked.dst.untouched());
}

TEST_F(QueryTest, NullRecordAndOtherCommandsTouchNothing) {
    CallBuffers b;
    Query(0, nullptr, b.dst.data(), &b.count, b.unpack.data(), &b.packedCount);
    for (uint32_t command : {1004u, 1005u, 1006u, 1011u, 1001u, 0u, 0xFFFFFFFFu}) {
        const CommandRecord r = imageCommand(command, kPixmillBayerRG8);
        Query(0, &r, b.dst.data(), &b.count, b.unpack.data(), &b.packedCount);
    }
    // Known commands with a code they do not handle.
    for (uint32_t command : {1007u, 1008u, 1009u, 1010u}) {
        const CommandRecord r = imageCommand(command, kPixmillMono8);
        Query(0, &r, b.dst.data(), &b.count, b.unpack.data(), &b.packedCount);
    }
    EXPECT_TRUE(b.dst.untouched());
    EXPECT_TRUE(b.unpack.untouched());
}

TEST_F(QueryTest, CustumFeatureIgnoresItsThirdArgument) {
    CallBuffers viaQuery;
    const CommandRecord r = imageCommand(1007, kPixmillBayerGB8);
    Query(0, &r, viaQuery.dst.data(), &viaQuery.count, viaQuery.unpack.data(), &viaQuery.packedCount);
    for (uint32_t third : {0u, 1u, 1008u, 0xFFFFFFFFu}) {
        CallBuffers viaFeature;
        CustumFeature(0, &r, third, viaFeature.dst.data(), &viaFeature.count, viaFeature.unpack.data(),
                      &viaFeature.packedCount);
        EXPECT_EQ(0, std::memcmp(viaFeature.dst.data(), viaQuery.dst.data(), viaQuery.dst.size())) << third;
    }
    CallBuffers none;
    CustumFeature(0, nullptr, 5, none.dst.data(), &none.count, none.unpack.data(), &none.packedCount);
    EXPECT_TRUE(none.dst.untouched());
}

// The address an export resolves to at run time. Read back through a volatile, because clang takes
// two distinct declarations to have distinct addresses and folds their comparison to false, although
// the dynamic linker gives both names of an alias one address.
template <typename F>
std::uintptr_t resolvedAddress(F* function) {
    void (*volatile resolved)() = reinterpret_cast<void (*)()>(function);
    return reinterpret_cast<std::uintptr_t>(resolved);
}

TEST(Aliases, RgbNamesAreTheSameEntries) {
    EXPECT_EQ(resolvedAddress(&ConvertMonoToRgb), resolvedAddress(&ConvertMonoToBgr));
    EXPECT_EQ(resolvedAddress(&ConvertMonoPackedToRgb), resolvedAddress(&ConvertMonoPackedToBgr));
    const uint8_t packed[12] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44};
    const uint32_t count = 12;
    GuardedBuffer a(24), b(24), ua(16), ub(16);
    const ImageDescriptor d{kPixmillMono12Packed, 8, 1, 0, packed};
    ConvertMonoPackedToRgb(0, &d, a.data(), &count, ua.data(), &count);
    ConvertMonoPackedToBgr(0, &d, b.data(), &count, ub.data(), &count);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 24));
    EXPECT_EQ(0, std::memcmp(ua.data(), ub.data(), 16));
}

} // namespace
} // namespace pixmill::test
