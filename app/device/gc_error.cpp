// The error text of a failed producer call.
#include "device/gc_error.h"

#include <client/producer_calls.h>

namespace varda {

namespace {

constexpr std::size_t kMaxFailureText = 256;

} // namespace

std::string producerFailureText(const std::string& what, GcError code) {
    std::string text = what + ": " + client::errorName(code);
    if (text.size() > kMaxFailureText)
        text.resize(kMaxFailureText);
    return text;
}

void requireSuccess(GcError code, const std::string& what) {
    if (code != kGcSuccess)
        throw FailureText(producerFailureText(what, code));
}

} // namespace varda
