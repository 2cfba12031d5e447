// Parsing of the description URL a device or the producer reports ("local:", "file:", zipped forms).
#include "description/description_url.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace client {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Reads an unsigned hexadecimal number from the start of text and stops at the first character that is
// not part of it, so a trailing query such as "?SchemaVersion=1.1" is ignored. Saturates on overflow.
std::uint64_t leadingHex(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (text.size() > 2 && text[0] == '0' && text[1] == 'x')
        text.remove_prefix(2);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<std::uint64_t>::max();
    (void)end;
    return value;
}

} // namespace

DescriptionUrl parseDescriptionUrl(std::string_view url) {
    DescriptionUrl parsed;
    parsed.url = lowerCase(url);
    parsed.zipped = parsed.url.find(".zip") != std::string::npos;

    const std::string_view lowered = parsed.url;
    const std::size_t colon = lowered.find(':');
    parsed.scheme = std::string(lowered.substr(0, colon));
    if (colon == std::string_view::npos)
        return parsed;
    const std::string_view rest = lowered.substr(colon + 1);

    if (parsed.scheme == "file") {
        std::string_view name = url.substr(colon + 1);
        if (const std::size_t query = rest.rfind('?');
            query != std::string_view::npos && rest.substr(query + 1).starts_with("schemaversion="))
            name = name.substr(0, query);
        parsed.fileName = std::string(name);
    } else if (parsed.scheme == "local") {
        const std::size_t nameEnd = rest.find(';');
        const std::string_view afterName =
            nameEnd == std::string_view::npos ? std::string_view() : rest.substr(nameEnd + 1);
        const std::size_t addressEnd = afterName.find(';');
        const std::string_view addressText = afterName.substr(0, addressEnd);
        const std::string_view lengthText =
            addressEnd == std::string_view::npos ? std::string_view() : afterName.substr(addressEnd + 1);
        // Register addresses are 32-bit; a larger number saturates and fails at the read.
        parsed.localAddress = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(leadingHex(addressText), std::numeric_limits<std::uint32_t>::max()));
        parsed.localLength = leadingHex(lengthText);
    }
    return parsed;
}

std::uint64_t roundUpToRegisterSize(std::uint64_t length) {
    const std::uint64_t remainder = length % 4;
    if (remainder == 0)
        return length;
    if (length > std::numeric_limits<std::uint64_t>::max() - 3)
        return std::numeric_limits<std::uint64_t>::max();
    return length + (4 - remainder);
}

} // namespace client
