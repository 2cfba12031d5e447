// GatedPort: a port whose device calls wait at a gate, as a camera that stops answering would.
#pragma once

#include "support/memory_port.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace explorer::testing {

// Passes calls to a MemoryPort. While the gate is closed, calls from any thread but the one that made
// the port wait until it opens; calls from that thread (the GUI thread of a test) never wait and are
// counted, since the widget must not make any.
class GatedPort final : public client::_IPort {
public:
    explicit GatedPort(MemoryPort& inner) : inner_(inner), owner_(std::this_thread::get_id()) {}

    client::HRESULT Read(int64_t address, void* buffer, int64_t length) override;
    client::HRESULT Write(int64_t address, const void* buffer, int64_t length) override;

    void close();
    void open();
    // Calls that reached the port from other threads, whether they have passed the gate or wait at it.
    size_t started() const;
    // Calls made on the thread that made the port.
    size_t ownerCalls() const;
    // Waits until a call waits at the closed gate.
    bool waitForBlockedCall(std::chrono::milliseconds timeout);

private:
    void pass();

    MemoryPort& inner_;
    const std::thread::id owner_;
    mutable std::mutex mutex_; // guards everything below
    std::condition_variable changed_;
    bool open_ = true;
    size_t started_ = 0;
    size_t ownerCalls_ = 0;
    size_t waiting_ = 0;
};

} // namespace explorer::testing
