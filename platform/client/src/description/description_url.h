// Parsing of the description URL a device or the producer reports ("local:", "file:", zipped forms).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace client {

// A description URL taken apart. The scheme is the text before the first colon, lower-cased.
struct DescriptionUrl {
    std::string url;     // the whole URL, lower-cased
    std::string scheme;  // "local", "file" or whatever else stood before the first colon
    bool zipped = false; // ".zip" anywhere in the URL: the bytes are an archive holding the text

    // "local:" name ";" address ";" length, address and length hexadecimal; unused for other schemes.
    std::uint32_t localAddress = 0;
    std::uint64_t localLength = 0;

    // "file:" name: everything after the first colon as the device spelled it (file systems tell case),
    // without a trailing "?SchemaVersion=..." query.
    std::string fileName;
};

DescriptionUrl parseDescriptionUrl(std::string_view url);

// The length a "local" read asks for: the next multiple of 4 (unchanged when it is one).
std::uint64_t roundUpToRegisterSize(std::uint64_t length);

} // namespace client
