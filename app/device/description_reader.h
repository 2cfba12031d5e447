// Fetching the GenICam description text of a device or of the producer, failures worded for the user.
#pragma once

#include "device/producer.h"

#include <exception>
#include <stop_token>
#include <string>

namespace varda {

// The description text of a device (deviceHandle true) or of the producer, as the client room reads it.
// Raises FailureText with the user's message on any failure, and DescriptionReadCancelled when the
// calling thread's DescriptionCancelScope was cancelled meanwhile. Runs on the caller's thread; uses only
// the given handle.
std::string ReadDescription(Producer& producer, GcHandle handle, bool deviceHandle);

// The user ended the read: nothing to tell them.
class DescriptionReadCancelled final : public std::exception {
public:
    const char* what() const noexcept override { return "description read cancelled"; }
};

// For its lifetime, the descriptions read on the thread that made it stop between pieces once the token
// is stopped (the wait window's Cancel while a device opens). Scopes nest; the innermost one counts.
// Thread-bound: made and destroyed on one thread, which alone it affects.
class DescriptionCancelScope {
public:
    explicit DescriptionCancelScope(std::stop_token cancel);
    ~DescriptionCancelScope();
    DescriptionCancelScope(const DescriptionCancelScope&) = delete;
    DescriptionCancelScope& operator=(const DescriptionCancelScope&) = delete;

private:
    std::stop_token previous_;
};

} // namespace varda
