// PortNode: a Port element of the description, through which registers reach a connected IPort.
#pragma once

#include "nodes/node.h"
#include "port/address_range.h"

#include <GenApi/iport.h>
#include <vector>

namespace genapi {

class RegisterAccess;

// The caller's IPort is borrowed (connected with CNodeMapRef::_Connect) and used under the map lock.
// The node also knows every register on it, so that a write drops the caches of registers that
// overlap the written bytes: two features sharing one register see each other's writes.
class PortNode : public Node, public virtual GenApi::IPort {
public:
    PortNode(NodeMap& map, const xml::Element& element);

    void connect(GenApi::IPort* port) { port_ = port; }
    void attach(RegisterAccess* registerAccess) { registers_.push_back(registerAccess); }
    // After linking: sorts the registers with fixed addresses, so that a write finds the ones it
    // overlaps by binary search instead of asking every register of a large description.
    void buildIndex();

    // Raise AccessException when no port is connected; the port's own GenICam exceptions pass
    // unchanged, any other exception becomes an AccessException with its text.
    void read(void* buffer, int64_t address, int64_t length);
    void write(const void* buffer, int64_t address, int64_t length);
    // Drops caches of registers (other than except) overlapping [address, address + length) and
    // reports each as changed.
    void invalidateOverlapping(int64_t address, int64_t length, const RegisterAccess* except);

    // IPort, for callers that reach the device through the node
    void Read(void* Buffer, int64_t Address, int64_t Length) override;
    void Write(const void* Buffer, int64_t Address, int64_t Length) override;

protected:
    GenApi::EAccessMode ownAccessMode() override;

private:
    GenApi::IPort* port_ = nullptr;
    bool swapEndianess_ = false;
    std::vector<RegisterAccess*> registers_;
    std::vector<std::pair<uint64_t, RegisterAccess*>> fixed_; // by start address, unsigned
    uint64_t longestFixed_ = 0;
    // Address or length follow other nodes, or the fixed range is unusable (empty, too long) or wraps
    // past the top of the address space: asked on every write.
    std::vector<RegisterAccess*> moving_;
};

} // namespace genapi
