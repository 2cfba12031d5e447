// GatedPort: counting the calls and holding them at the gate.
#include "support/gated_port.h"

namespace explorer::testing {

void GatedPort::pass() {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == owner_) {
        ++ownerCalls_;
        return;
    }
    ++started_;
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --waiting_;
}

client::HRESULT GatedPort::Read(int64_t address, void* buffer, int64_t length) {
    pass();
    return inner_.Read(address, buffer, length);
}

client::HRESULT GatedPort::Write(int64_t address, const void* buffer, int64_t length) {
    pass();
    return inner_.Write(address, buffer, length);
}

void GatedPort::close() {
    const std::lock_guard lock(mutex_);
    open_ = false;
}

void GatedPort::open() {
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

size_t GatedPort::started() const {
    const std::lock_guard lock(mutex_);
    return started_;
}

size_t GatedPort::ownerCalls() const {
    const std::lock_guard lock(mutex_);
    return ownerCalls_;
}

bool GatedPort::waitForBlockedCall(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return !open_ && waiting_ > 0; });
}

} // namespace explorer::testing
