// RegisterNode: whole-register access with exact length checks.
#include "nodes/register_node.h"

#include "nodes/node_map.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace genapi {

using namespace GenApi;

RegisterNode::RegisterNode(NodeMap& map, const xml::Element& element)
    : RegisterFeature(map, element, intfIRegister) {}

std::string RegisterNode::valueText(bool ignoreCache) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::span<const uint8_t> bytes = register_.read(ignoreCache);
    const std::span<const uint8_t> shown = bytes.first(std::min(bytes.size(), kMaxTextBytes));
    const bool cut = shown.size() < bytes.size();
    std::string text(shown.size() * 2 + (cut ? kCutMarker.size() : 0), '\0');
    char* out = text.data();
    for (const uint8_t byte : shown) {
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 0xF];
    }
    if (cut)
        kCutMarker.copy(out, kCutMarker.size());
    return text;
}

gcstring RegisterNode::ToString(bool, bool IgnoreCache) {
    auto operation = map().operation();
    requireReadable();
    return valueText(IgnoreCache);
}

void RegisterNode::FromString(const gcstring& ValueString, bool Verify) {
    std::string_view text = ValueString.str();
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    if (text.size() % 2 != 0)
        fail<GenICam::InvalidArgumentException>("'" + ValueString.str() +
                                                "' is no sequence of hexadecimal bytes");
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto digit = [&](char c) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                fail<GenICam::InvalidArgumentException>("'" + ValueString.str() +
                                                        "' is no sequence of hexadecimal bytes");
            return std::isdigit(static_cast<unsigned char>(c))
                       ? c - '0'
                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        };
        bytes.push_back(static_cast<uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    }
    Set(bytes.data(), static_cast<int64_t>(bytes.size()), Verify);
}

bool RegisterNode::IsValueCacheValid() const {
    auto operation = map().operation();
    return register_.valid();
}

} // namespace genapi
