// Which features a device configuration file holds, and under which element name.
#include "config/dcf_format.h"

namespace varda {

std::optional<const char*> dcfElementName(GenApi::INode& node) {
    if (GenApi::CRegisterPtr(&node).IsValid())
        return std::nullopt;
    if (node.GetAccessMode() != GenApi::RW)
        return std::nullopt;
    switch (node.GetPrincipalInterfaceType()) {
    case GenApi::intfIInteger:
        return "Integer";
    case GenApi::intfIBoolean:
        return "Boolean";
    case GenApi::intfIFloat:
        return "Float";
    default:
        return std::nullopt;
    }
}

} // namespace varda
