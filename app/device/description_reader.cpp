// Fetching the GenICam description text of a device or of the producer, failures worded for the user.
#include "device/description_reader.h"

#include "device/gc_error.h"

#include <client/description_reader.h>
#include <utility>

namespace varda {

namespace {

using client::DescriptionError;
using client::DescriptionFailure;

std::string failureText(const DescriptionError& error, bool deviceHandle) {
    switch (error.failure) {
    case DescriptionFailure::VendorQuery:
        return producerFailureText(deviceHandle ? "Failed to get device manufacturer"
                                                : "Failed to get grabber manufacturer",
                                   error.code);
    case DescriptionFailure::UrlQuery:
        return producerFailureText("Failed to get URL", error.code);
    case DescriptionFailure::RootNotSet:
        return "GENICAM_ROOT is not set";
    case DescriptionFailure::FileNotFound:
        return "XML not found";
    case DescriptionFailure::FileUnreadable:
        return "Error reading XML";
    case DescriptionFailure::OutOfMemory:
        return "Out of memory";
    case DescriptionFailure::RegisterRead:
        return producerFailureText("Failed to read XML", error.code);
    case DescriptionFailure::UnknownScheme:
        return "Invalid XML URL prefix: " + error.scheme;
    case DescriptionFailure::BadArchive:
        return "Invalid zipped XML";
    case DescriptionFailure::Cancelled:
        break; // raised as DescriptionReadCancelled, never worded
    }
    return {};
}

// The innermost DescriptionCancelScope of this thread; an empty token outside every scope.
thread_local std::stop_token currentCancel;

} // namespace

DescriptionCancelScope::DescriptionCancelScope(std::stop_token cancel)
    : previous_(std::exchange(currentCancel, std::move(cancel))) {}

DescriptionCancelScope::~DescriptionCancelScope() {
    currentCancel = std::move(previous_);
}

std::string ReadDescription(Producer& producer, GcHandle handle, bool deviceHandle) {
    client::DescriptionText read = client::readDescription(
        producer, handle,
        deviceHandle ? client::DescriptionOwner::Device : client::DescriptionOwner::Producer, currentCancel);
    if (!read.ok() && read.error->failure == DescriptionFailure::Cancelled)
        throw DescriptionReadCancelled();
    if (!read.ok())
        throw FailureText(failureText(*read.error, deviceHandle));
    return std::move(read.text);
}

} // namespace varda
