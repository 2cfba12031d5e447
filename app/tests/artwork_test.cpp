// The tree's images: six distinct 16 x 16 pictures, black transparent, the same when selected.
#include "camera/window/toolbar_artwork.h"
#include "ui/artwork.h"

#include <QPixmap>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace varda {

// Found by argument lookup from the tests below; internal to this file.
static void PrintTo(TreeImage image, std::ostream* out) {
    *out << "image " << static_cast<int>(image);
}

namespace {

QImage rendered(const QIcon& icon, QIcon::Mode mode) {
    return icon.pixmap(QSize(kTreeImageSize, kTreeImageSize), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

class TreeImageTest : public ::testing::TestWithParam<TreeImage> {};

TEST_P(TreeImageTest, IsSixteenSquareWithATransparentBackgroundAndUnchangedWhenSelected) {
    const QList<QIcon> images = treeImages();
    ASSERT_EQ(images.size(), kTreeImageCount);
    const QIcon& icon = images[static_cast<int>(GetParam())];
    const QImage normal = rendered(icon, QIcon::Normal);
    EXPECT_EQ(normal.size(), QSize(kTreeImageSize, kTreeImageSize));
    // The strip's black background is the transparent colour; every picture leaves the top-left corner.
    EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);
    // Item image and selected image are the same picture, not a tinted copy.
    EXPECT_EQ(rendered(icon, QIcon::Selected), normal);
}

INSTANTIATE_TEST_SUITE_P(Images, TreeImageTest,
                         ::testing::Values(TreeImage::Computer, TreeImage::InterfaceGroup,
                                           TreeImage::Interface, TreeImage::DeviceAvailable,
                                           TreeImage::DeviceControlledElsewhere,
                                           TreeImage::DeviceNotAccessible),
                         [](const auto& tested) { return std::to_string(static_cast<int>(tested.param)); });

TEST(TreeImagesTest, AllSixDiffer) {
    std::set<QByteArray> seen;
    for (const QIcon& icon : treeImages()) {
        const QImage image = rendered(icon, QIcon::Normal);
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kTreeImageCount));
}

TEST(ToolbarImagesTest, ElevenDistinctPicturesOfTwentyTwoWithATransparentBackground) {
    EXPECT_EQ(toolbarImageStrip().size(), QSize(kToolbarImageSize * kToolbarStripImages, kToolbarImageSize));
    const QList<QIcon> images = toolbarImages();
    ASSERT_EQ(images.size(), kToolbarImagesUsed);
    std::set<QByteArray> seen;
    for (int i = 0; i < images.size(); ++i) {
        const QImage image = images[i]
                                 .pixmap(QSize(kToolbarImageSize, kToolbarImageSize))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(kToolbarImageSize, kToolbarImageSize)) << i;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << i;
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kToolbarImagesUsed));
}

} // namespace
} // namespace varda
