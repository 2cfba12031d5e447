// The TIFF snapshot writer.
#include "camera/snapshots/snapshot_tiff_writer.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <tiffio.h>

namespace varda {
namespace {

// Closes the handle however the block that owns it is left. TIFFClose returns no status, so a
// write error has to be noticed before this runs.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// libtiff would print its complaints to stderr; the caller reports the failure instead. Returning 1
// keeps the process-wide handlers out of it.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The chain stops at the first tag libtiff refuses. Bits per sample come out as 8 or 16, and rows
// per strip equals the height, so the whole picture is strip 0 and one write call can store it.
bool setTags(TIFF* tiff, const SnapshotPicture& picture) {
    return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width) == 1 &&
           TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height) == 1 &&
           TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<unsigned>(picture.bytesPerPixel * 8)) == 1 &&
           TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
           TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
           TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
           TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1 &&
           TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
           TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
           TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 72.0) == 1 &&
           TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 72.0) == 1 &&
           TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
           TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, picture.height) == 1;
}

} // namespace

bool WriteMonoTiff(const std::string& path, const SnapshotPicture& picture) {
    // Rejected before the path is touched, so an existing file survives; a 3-byte BGR picture ends
    // here too.
    if (picture.width == 0 || picture.height == 0 ||
        (picture.bytesPerPixel != 1 && picture.bytesPerPixel != 2))
        return false;
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietHandler, nullptr);
    // Set inside the block but read after it, because the file must be closed before it can be
    // removed.
    bool written = false;
    {
        // Mode "w" empties an existing file and uses the host's byte order, so 16-bit samples go
        // out unswapped. If opening fails, nothing is removed.
        const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path.c_str(), "w", options.get()));
        if (!tiff)
            return false;
        // libtiff's strip writer takes a non-const buffer but only reads it when no compression is set.
        written = setTags(tiff.get(), picture) &&
                  TIFFWriteEncodedStrip(tiff.get(), 0, const_cast<std::uint8_t*>(picture.pixels),
                                        static_cast<tmsize_t>(picture.bytes())) ==
                      static_cast<tmsize_t>(picture.bytes()) &&
                  TIFFFlush(tiff.get()) == 1;
    }
    // A partial file is deleted. For 640 x 480 at 2 bytes, any strip result other than 614400
    // leads here, as does a failed tag or flush.
    if (!written)
        std::remove(path.c_str());
    return written;
}

} // namespace varda
