// Which features follow the transport layer's parameter lock, read from the node map's links.
#include "client/parameter_lock.h"

namespace client {

bool followsParameterLock(GenApi::INode& node) {
    GenApi::NodeList_t read;
    node.GetChildren(read, GenApi::ctReadingChildren);
    for (GenApi::INode* child : read) {
        if (child->GetName() == kParameterLockFeature)
            return true;
    }
    return false;
}

bool lockedByAcquisition(GenApi::INode& node) {
    if (node.GetAccessMode() != GenApi::RO || !GenApi::IsWritable(node.GetImposedAccessMode()))
        return false;
    if (!followsParameterLock(node))
        return false;
    const GenApi::CIntegerPtr lock(node.GetNodeMap()->GetNode(kParameterLockFeature));
    return lock.IsValid() && GenApi::IsReadable(lock) && lock->GetValue() != 0;
}

} // namespace client
