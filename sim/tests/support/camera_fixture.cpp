// In-process cameras on loopback for the tests.
#include "support/camera_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace camsim::test {

std::string addressForCurrentTest(unsigned salt) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    const size_t h = std::hash<std::string>{}(name) + salt * 7919u;
    const unsigned third = static_cast<unsigned>((h >> 8) & 0xFF);
    const unsigned fourth = 1 + static_cast<unsigned>(h % 253);
    return "127.1." + std::to_string(third) + "." + std::to_string(fourth);
}

RunningCamera startCamera(CameraOptions options, unsigned salt) {
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        options.address = addressForCurrentTest(salt + attempt * 101);
        auto simulator = std::make_unique<Simulator>(std::vector<CameraOptions>{options});
        try {
            simulator->start();
            return {std::move(simulator), options.address};
        } catch (const AddressInUse&) {
            // Taken by a test of another process: try the next address. Any other failure is the test's.
        }
    }
    throw std::runtime_error("no free loopback address for the camera");
}

} // namespace camsim::test
