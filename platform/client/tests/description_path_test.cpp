// The folder rule of "file:" descriptions: names stay below their folder, whatever they hold.
#include "description/description_path.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace client {
namespace {

namespace fs = std::filesystem;

// Each test runs against a real directory tree, because the link cases need a file system to
// resolve them. The file outside the device folder is there so that an escaping name would reach
// something that exists.
class DescriptionPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test programs running at once out of each other's tree; within
        // one program TearDown empties the place before the next SetUp.
        root_ = fs::temp_directory_path() / ("varda-path-" + std::to_string(::getpid()));
        fs::create_directories(descriptionFolder(root_, DescriptionOwner::Device) / "sub");
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "outside" / "secret.xml") << "secret";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(DescriptionPathTest, DeviceAndProducerFoldersDiffer) {
    EXPECT_EQ(descriptionFolder("/g", DescriptionOwner::Device), fs::path("/g/xml/Cameras/Dalo"));
    EXPECT_EQ(descriptionFolder("/g", DescriptionOwner::Producer), fs::path("/g/xml/TransportLayers/Dalo"));
}

struct PathCase {
    const char* name;
    const char* expected; // relative to the device folder; null: refused
};

class DescriptionPathNameTest : public DescriptionPathTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DescriptionPathNameTest, KeepsTheNameInsideTheFolder) {
    const auto path = descriptionFilePath(root_, DescriptionOwner::Device, GetParam().name);
    if (GetParam().expected == nullptr) {
        // On failure the message shows the path that was wrongly accepted.
        EXPECT_FALSE(path.has_value()) << path.value_or("");
    } else {
        // The assertion leaves the test before the dereference below, which is undefined on an
        // empty optional.
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, descriptionFolder(root_, DescriptionOwner::Device) / GetParam().expected);
    }
}

// What counts is where a name ends up, not whether it holds "..": "sub/../cam.xml" goes one down
// and one up and stays, while "sub/../../cam.xml" ends one level above the folder and is refused.
// Backslashes separate like slashes, leading slashes are dropped, and a name that leaves no file,
// such as "sub/", is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, DescriptionPathNameTest,
    ::testing::Values(PathCase{"cam.xml", "cam.xml"}, PathCase{"///cam.xml", "cam.xml"},
                      PathCase{"sub/cam.xml", "sub/cam.xml"}, PathCase{"sub\\cam.xml", "sub/cam.xml"},
                      PathCase{"sub/../cam.xml", "cam.xml"}, PathCase{"../cam.xml", nullptr},
                      PathCase{"..\\..\\..\\..\\outside\\secret.xml", nullptr},
                      PathCase{"sub/../../cam.xml", nullptr}, PathCase{"", nullptr}, PathCase{"/", nullptr},
                      PathCase{".", nullptr}, PathCase{"sub/", nullptr}));

// Both names look harmless as text, so only resolving links can refuse them. One link is a
// directory in the middle of the path, the other is the file itself.
TEST_F(DescriptionPathTest, RefusesALinkThatPointsOutOfTheFolder) {
    const fs::path folder = descriptionFolder(root_, DescriptionOwner::Device);
    fs::create_directory_symlink(root_ / "outside", folder / "escape");
    fs::create_symlink(root_ / "outside" / "secret.xml", folder / "secret.xml");
    EXPECT_FALSE(descriptionFilePath(root_, DescriptionOwner::Device, "escape/secret.xml").has_value());
    EXPECT_FALSE(descriptionFilePath(root_, DescriptionOwner::Device, "secret.xml").has_value());
}

} // namespace
} // namespace client
