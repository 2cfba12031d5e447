// RegisterPort: a GenApi port over a producer handle, for the node map of a device or of the producer.
#pragma once

#include "client/producer.h"

#include <GenApi/GenApi.h>
#include <GenApi/iport.h>
#include <atomic>

namespace client {

// Passes bytes unchanged between a node map and the register space behind a handle. A failed call raises
// GenICam::AccessException with the port's failure text and source name, as its owner words them. Keeps
// no state besides the handle, so several threads may use it at once (the node map serialises its own
// calls); the texts are borrowed and must outlive the port. The handle may be replaced by another
// (a device opened again) while other threads use the port: each call uses the one it reads first.
class RegisterPort : public GenApi::IPort {
public:
    struct Texts {
        const char* readFailure;
        const char* writeFailure;
        const char* sourceName; // the source-file name the exceptions carry
    };

    RegisterPort(Producer& producer, GcHandle handle, const Texts& texts);
    RegisterPort(const RegisterPort&) = delete;
    RegisterPort& operator=(const RegisterPort&) = delete;
    ~RegisterPort() override = default;

    void Read(void* Buffer, int64_t Address, int64_t Length) override;
    void Write(const void* Buffer, int64_t Address, int64_t Length) override;
    // Read-write always: a refusal shows as the exception of the access itself.
    GenApi::EAccessMode GetAccessMode() const override;

    // Any thread: the calls from now on go to handle.
    void setHandle(GcHandle handle) { handle_.store(handle, std::memory_order_release); }
    GcHandle handle() const { return handle_.load(std::memory_order_acquire); }

private:
    Producer& producer_;
    std::atomic<GcHandle> handle_;
    const Texts texts_;
};

} // namespace client
