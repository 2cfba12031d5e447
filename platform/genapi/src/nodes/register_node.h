// RegisterNode: the Register element: raw bytes of the device, read and written whole.
#pragma once

#include "nodes/register_feature.h"

namespace genapi {

class RegisterNode final : public RegisterFeature<Node> {
public:
    RegisterNode(NodeMap& map, const xml::Element& element);

    // IValue: the bytes as hexadecimal text, two digits a byte, in address order. A register longer
    // than kMaxTextBytes gives the text of its first kMaxTextBytes bytes followed by kCutMarker; Get
    // still gives every byte.
    static constexpr std::size_t kMaxTextBytes = 256;
    static constexpr std::string_view kCutMarker = "...";
    GenApi::INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueString, bool Verify = true) override;
    bool IsValueCacheValid() const override;

    std::string valueText(bool ignoreCache) override;
};

} // namespace genapi
