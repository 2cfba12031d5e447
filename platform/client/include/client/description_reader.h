// Fetching the GenICam description text of a device or of the producer through the producer's calls.
#pragma once

#include "client/producer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace client {

// Largest description a client takes: a "local:" length or a zipped entry above this is refused
// (OutOfMemory) before anything is allocated.
inline constexpr std::uint64_t kMaxDescriptionBytes = 64ull * 1024 * 1024;

// A "local:" description is read in pieces of one protocol message (READMEM) each, so that a stop request
// takes effect after at most one piece; the whole read keeps the producer's bound on one read of many
// pieces (corvan.h, GCReadData): kDescriptionReadFloor plus kDescriptionReadPerPiece a piece, after which
// it fails with RegisterRead and GC_ERR_TIMEOUT.
inline constexpr std::uint32_t kDescriptionPieceBytes = 512;
inline constexpr std::chrono::milliseconds kDescriptionReadFloor{3000};
inline constexpr std::chrono::milliseconds kDescriptionReadPerPiece{20};

// Whose description is read, and so which folder a "file:" URL names.
enum class DescriptionOwner { Device, Producer };

// The step at which reading a description failed; each client words it for its users.
enum class DescriptionFailure {
    VendorQuery,    // DevGetInfo (device) or GCInfo (producer) failed; code holds the result
    UrlQuery,       // GCGetURL failed; code holds the result
    RootNotSet,     // a "file:" URL, but GENICAM_ROOT is not set
    FileNotFound,   // the file cannot be opened, or its name would leave the description folder
    FileUnreadable, // the file is empty or nothing could be read from it
    OutOfMemory,    // the description (text or file) is larger than kMaxDescriptionBytes, or memory ran out
    RegisterRead,   // GCReadData of a "local:" description failed; code holds the result
    UnknownScheme,  // neither "local" nor "file"; scheme holds what stood before the first colon
    BadArchive,     // the URL names a zip archive, but its first entry cannot be unpacked whole
    Cancelled,      // the caller's stop was requested while the description was read
};

struct DescriptionError {
    DescriptionFailure failure;
    GcError code = kGcSuccess;
    std::string scheme;
    std::string folder; // FileNotFound: the folder that was searched
};

// A description text, or why there is none.
struct DescriptionText {
    std::string text;
    std::optional<DescriptionError> error;

    bool ok() const { return !error.has_value(); }
};

// Reads the description of a device or of the producer: asks its vendor, reads its URL,
// takes the bytes from register space ("local:" name;address;length, the length rounded up to whole
// registers) or from a file below $GENICAM_ROOT/xml/{Cameras,TransportLayers}/Dalo that may not leave
// that folder ("file:", the scheme in any case, the name as spelled or else in any case), unpacks the first
// entry of a zip archive when the URL holds ".zip", and ends the text before its first zero byte. Runs on the
// caller's thread and uses only the given handle. A stop requested on cancel (from any thread) ends the read
// before its next piece with Cancelled.
DescriptionText readDescription(Producer& producer, GcHandle handle, DescriptionOwner owner,
                                std::stop_token cancel = {});

} // namespace client
