// Which features a device configuration file holds, and under which element name.
#include "config/dcf_format.h"

#include <client/parameter_lock.h>

namespace varda {

std::optional<const char*> dcfElementName(GenApi::INode& node) {
    if (GenApi::CRegisterPtr(&node).IsValid())
        return std::nullopt;
    // The lock says that an acquisition runs: restored into a stopped camera it would lock it.
    if (node.GetName() == client::kParameterLockFeature)
        return std::nullopt;
    // What a running acquisition locks is set up like any other feature and is written again into a
    // stopped camera, so a file saved while playing holds what one saved while stopped does.
    if (node.GetAccessMode() != GenApi::RW && !client::lockedByAcquisition(node))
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
