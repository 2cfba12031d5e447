// What a recording is made of: file, codec, container, limits and the camera's description.
#pragma once

#include "recorder/frame_format.h"
#include "recorder/sink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace recorder {

// What start, open and the codec queries throw; the text is fit for a user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Codec {
    Raw,  // the camera's pixels as they are (packed formats unpacked): lossless, no CPU
    Ffv1, // lossless compression, sliced and multithreaded
    H264, // lossy, for previews
};

enum class Container {
    Automatic, // Matroska where it carries the stored format, NUT otherwise
    Matroska,
    Nut,
};

// A recording stops by itself at the first limit it reaches; 0 means no limit.
struct Limits {
    uint64_t frames{0};
    double seconds{0};
    uint64_t bytes{0}; // bytes of frames handed to the file
};

struct RecordingOptions {
    std::string path;
    FrameFormat format;
    Codec codec{Codec::Raw};
    Container container{Container::Automatic};
    Limits limits;
    // Device timestamp ticks per second (GevTimestampTickFrequency); timestamps become presentation times.
    uint64_t ticksPerSecond{1'000'000'000};
    double nominalFps{30}; // the rate encoders plan for
    // Memory of the ring of frame copies between the acquisition thread and the writer; at least
    // kMinimumSlots frames.
    size_t ringBytes{size_t{512} << 20};
    unsigned encoderThreads{0}; // 0: one per core
    // Tags of the file: the camera's vendor, model, serial and the features that shape the image.
    std::vector<std::pair<std::string, std::string>> tags;
    // Where the bytes go; null: a new file at path.
    std::unique_ptr<Sink> sink;

    static constexpr size_t kMinimumSlots = 4;
};

// The container a codec and format go into, and why.
Container chooseContainer(Codec codec, const FrameFormat& format, Container wanted);
const char* containerName(Container c);   // "Matroska", "NUT"
const char* containerSuffix(Container c); // ".mkv", ".nut"
const char* codecName(Codec c);           // "Raw", "FFV1", "H.264"

// Whether this machine's FFmpeg has the encoder (the raw writer is always there).
bool codecAvailable(Codec c);
// Whether a recording of this format with this codec can be made; the reason when not.
std::string unsupportedReason(Codec c, const FrameFormat& format);

} // namespace recorder
