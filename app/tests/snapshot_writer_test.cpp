// The snapshot writers, each read back by an independent reader (Qt's image readers, libtiff) and
// compared pixel by pixel with the frame as Pixmill converted it; file names and the choice of writer.
#include "camera/snapshots/snapshot_bmp_writer.h"
#include "camera/snapshots/snapshot_path.h"
#include "camera/snapshots/snapshot_writer.h"
#include "support/shown_frame_maker.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <pixmill.h>
#include <string>
#include <tiffio.h>

namespace varda {
namespace {

using testing::ShownFrameMaker;

std::string formatName(std::uint32_t code) {
    switch (code) {
    case kPixmillMono8:
        return "Mono8";
    case kPixmillMono10:
        return "Mono10";
    case kPixmillMono12:
        return "Mono12";
    case kPixmillMono10Packed:
        return "Mono10Packed";
    case kPixmillMono12Packed:
        return "Mono12Packed";
    case kPixmillBayerRG8:
        return "BayerRG8";
    case kPixmillBayerGB12:
        return "BayerGB12";
    case kPixmillBayerGR10Packed:
        return "BayerGR10Packed";
    case kPixmillBayerBG12Packed:
        return "BayerBG12Packed";
    default:
        return "Code";
    }
}

class SnapshotFileTest {
protected:
    std::string pathOf(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir dir_;
};

// ---- Image writers ------------------------------------------------------------------------------------

struct ImageCase {
    const char* extension;
    const char* readerFormat; // what Qt's reader must find in the file
    bool lossy;
    std::uint32_t pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
};

std::string imageCaseName(const ::testing::TestParamInfo<ImageCase>& info) {
    return std::string(info.param.extension) + "_" + formatName(info.param.pixelFormat) + "_" +
           std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class SnapshotImageTest : public ::testing::TestWithParam<ImageCase>, public SnapshotFileTest {};

TEST_P(SnapshotImageTest, ReadsBackAsTheDisplayedFrame) {
    const ImageCase& param = GetParam();
    const ShownFrameMaker maker(param.pixelFormat, param.width, param.height);
    const SnapshotPicture picture = snapshotPictureOf(maker.frame(), snapshotKindOf(param.extension));
    ASSERT_EQ(picture.pixels, maker.frame().shown);
    const std::string path = pathOf(std::string("snap.") + param.extension);

    ASSERT_EQ(SaveSnapshot(path, picture), std::nullopt);

    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format().toStdString(), param.readerFormat);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(image.width(), static_cast<int>(param.width));
    ASSERT_EQ(image.height(), static_cast<int>(param.height));
    // A lossy format is compared with the same frame put through Qt's encoder and decoder in memory.
    QImage expected;
    if (param.lossy) {
        const QImage source(picture.pixels, static_cast<int>(picture.width), static_cast<int>(picture.height),
                            static_cast<qsizetype>(picture.rowBytes()),
                            picture.bytesPerPixel == 3 ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.save(&buffer, param.readerFormat));
        ASSERT_TRUE(expected.loadFromData(buffer.data(), param.readerFormat));
    }
    for (std::uint32_t y = 0; y < param.height; ++y) {
        for (std::uint32_t x = 0; x < param.width; ++x) {
            const QRgb read = image.pixel(static_cast<int>(x), static_cast<int>(y));
            if (param.lossy) {
                ASSERT_EQ(read, expected.pixel(static_cast<int>(x), static_cast<int>(y))) << x << "," << y;
                continue;
            }
            // BGR8 in memory, or one grey byte.
            const std::uint8_t* pixel = picture.row(y) + x * picture.bytesPerPixel;
            const int blue = pixel[0];
            const int green = picture.bytesPerPixel == 3 ? pixel[1] : pixel[0];
            const int red = picture.bytesPerPixel == 3 ? pixel[2] : pixel[0];
            ASSERT_EQ(qRed(read), red) << x << "," << y;
            ASSERT_EQ(qGreen(read), green) << x << "," << y;
            ASSERT_EQ(qBlue(read), blue) << x << "," << y;
        }
    }
}

std::vector<ImageCase> imageCases() {
    std::vector<ImageCase> cases;
    struct Encoding {
        const char* extension;
        const char* readerFormat;
        bool lossy;
    };
    // "raw" has no encoder: the bitmap is written.
    const Encoding encodings[] = {{"bmp", "bmp", false},
                                  {"png", "png", false},
                                  {"jpg", "jpeg", true},
                                  {"jfif", "jpeg", true},
                                  {"raw", "bmp", false}};
    for (const Encoding& encoding : encodings) {
        for (const std::uint32_t code : {kPixmillMono8, kPixmillMono12, kPixmillMono10Packed}) {
            for (const std::uint32_t width : {1u, 3u, 5u, 641u})
                cases.push_back({encoding.extension, encoding.readerFormat, encoding.lossy, code, width, 3});
        }
        // Demosaicing takes even sides only.
        for (const std::uint32_t code : {kPixmillBayerRG8, kPixmillBayerBG12Packed})
            cases.push_back({encoding.extension, encoding.readerFormat, encoding.lossy, code, 642, 4});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Writers, SnapshotImageTest, ::testing::ValuesIn(imageCases()), imageCaseName);

// ---- The bitmap's own layout --------------------------------------------------------------------------

std::uint32_t le32(const QByteArray& bytes, int at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

class BmpLayoutTest : public ::testing::Test, public SnapshotFileTest {};

TEST_F(BmpLayoutTest, GreyRowsArePaddedBottomUpAfterAGreyPalette) {
    // 5 x 2 grey: rows of 5 bytes padded to 8; the top row is written last.
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const SnapshotPicture picture{5, 2, 1, pixels};
    const std::string path = pathOf("grey.bmp");
    ASSERT_TRUE(writeBmp(path, picture));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int offset = 14 + 40 + 256 * 4;
    ASSERT_EQ(bytes.size(), offset + 2 * 8);
    EXPECT_EQ(bytes.left(2), "BM");
    EXPECT_EQ(le32(bytes, 2), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(le32(bytes, 10), static_cast<std::uint32_t>(offset));
    EXPECT_EQ(le32(bytes, 22), 2u) << "positive height: bottom-up";
    EXPECT_EQ(le32(bytes, 54 + 4 * 200), 0x00C8C8C8u) << "grey palette entry 200";
    EXPECT_EQ(bytes.mid(offset, 8), QByteArray("\x06\x07\x08\x09\x0A\0\0\0", 8));
    EXPECT_EQ(bytes.mid(offset + 8, 8), QByteArray("\x01\x02\x03\x04\x05\0\0\0", 8));
    EXPECT_EQ(bmpFileBytes(picture), static_cast<std::uint64_t>(bytes.size()));
}

TEST_F(BmpLayoutTest, AFileThatCannotBeMadeIsReported) {
    const std::uint8_t pixels[3] = {};
    const std::string path = pathOf("missing/folder/snap.jpg");
    const std::optional<std::string> failure = SaveSnapshot(path, SnapshotPicture{1, 1, 3, pixels});
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(path), std::string::npos);
    EXPECT_TRUE(SaveSnapshot(pathOf("missing/snap.tif"), SnapshotPicture{1, 1, 1, pixels}).has_value());
}

// ---- TIFF ------------------------------------------------------------------------------------------------

struct TiffCase {
    std::uint32_t pixelFormat;
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t bitsPerSample;
    bool fromUnpacker; // the samples are Pixmill's unpacked values, not the delivered bytes
};

std::string tiffCaseName(const ::testing::TestParamInfo<TiffCase>& info) {
    return formatName(info.param.pixelFormat) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

class SnapshotTiffTest : public ::testing::TestWithParam<TiffCase>, public SnapshotFileTest {};

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

TEST_P(SnapshotTiffTest, HoldsTheFramesSamplesAsDelivered) {
    const TiffCase& param = GetParam();
    const ShownFrameMaker maker(param.pixelFormat, param.width, param.height);
    const std::string path = pathOf("snap.tif");
    ASSERT_EQ(SaveSnapshot(path, snapshotPictureOf(maker.frame(), snapshotKindOf(path))), std::nullopt);

    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    ASSERT_TRUE(tiff);
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0, compression = 0;
    ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width), 1);
    ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height), 1);
    ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits), 1);
    ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples), 1);
    ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric), 1);
    ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression), 1);
    EXPECT_EQ(width, param.width);
    EXPECT_EQ(height, param.height);
    EXPECT_EQ(bits, param.bitsPerSample);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    ASSERT_EQ(TIFFNumberOfStrips(tiff.get()), 1u);

    const std::size_t pixels = static_cast<std::size_t>(param.width) * param.height;
    std::vector<std::uint8_t> strip(TIFFStripSize(tiff.get()));
    ASSERT_EQ(TIFFReadEncodedStrip(tiff.get(), 0, strip.data(), static_cast<tmsize_t>(strip.size())),
              static_cast<tmsize_t>(pixels * bits / 8));
    const std::vector<std::uint16_t> unpacked = maker.unpacked();
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t expected = 0;
        std::uint32_t read = strip[i];
        if (bits == 16) {
            std::uint16_t value = 0;
            std::memcpy(&value, strip.data() + 2 * i, 2); // libtiff hands back host order
            read = value;
            expected = param.fromUnpacker
                           ? unpacked[i]
                           : static_cast<std::uint32_t>(maker.raw()[2 * i] | maker.raw()[2 * i + 1] << 8);
        } else {
            expected = maker.raw()[i];
        }
        ASSERT_EQ(read, expected) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SnapshotTiffTest,
                         ::testing::Values(TiffCase{kPixmillMono8, 1, 3, 8, false},
                                           TiffCase{kPixmillMono8, 641, 3, 8, false},
                                           TiffCase{kPixmillMono10, 5, 3, 16, false},
                                           TiffCase{kPixmillMono12, 641, 3, 16, false},
                                           TiffCase{kPixmillMono10Packed, 3, 3, 16, true},
                                           TiffCase{kPixmillMono12Packed, 641, 3, 16, true},
                                           TiffCase{kPixmillBayerRG8, 642, 4, 8, false},
                                           TiffCase{kPixmillBayerGB12, 642, 4, 16, false},
                                           TiffCase{kPixmillBayerGR10Packed, 642, 4, 16, true}),
                         tiffCaseName);

// ---- Names ----------------------------------------------------------------------------------------------

struct NameCase {
    const char* path;
    std::int32_t index;
    const char* numbered;
    bool tiff;
};

class SnapshotNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SnapshotNameTest, NumbersBeforeTheExtension) {
    EXPECT_EQ(numberedSnapshotPath(GetParam().path, GetParam().index), GetParam().numbered);
    EXPECT_EQ(isTiffPath(GetParam().path), GetParam().tiff);
}

INSTANTIATE_TEST_SUITE_P(Paths, SnapshotNameTest,
                         ::testing::Values(NameCase{"/img/run.bmp", 12, "/img/run-00012.bmp", false},
                                           NameCase{"/img/run", 1, "/img/run-00001.bmp", false},
                                           NameCase{"/img.d/run", 3, "/img.d/run-00003.bmp", false},
                                           NameCase{"/img/a.b.TIF", 7, "/img/a.b-00007.TIF", true},
                                           NameCase{"shot.tiff", 123456, "shot-123456.tiff", true},
                                           NameCase{"/img/run.tif.jpg", 2, "/img/run.tif-00002.jpg", false}));

} // namespace
} // namespace varda
