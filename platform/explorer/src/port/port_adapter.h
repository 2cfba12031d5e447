// PortAdapter: the node map's GenApi port over the _IPort object the host hands the explorer.
#pragma once

#include <GenApi/iport.h>
#include <client/iport.h>

namespace explorer::detail {

// Turns a failed _IPort call into the AccessException the engine passes to whoever touched the node.
// Keeps no state besides the borrowed port; the node map serialises its calls.
class PortAdapter final : public GenApi::IPort {
public:
    explicit PortAdapter(client::_IPort& port) : port_(port) {}

    void Read(void* Buffer, int64_t Address, int64_t Length) override;
    void Write(const void* Buffer, int64_t Address, int64_t Length) override;
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }

private:
    client::_IPort& port_;
};

} // namespace explorer::detail
