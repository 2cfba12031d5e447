// The error text of a failed producer call.
#pragma once

#include "device/producer.h"

#include <stdexcept>
#include <string>

namespace varda {

// "<what>: <GC_ERR name>", at most 256 characters, the wording of every failed producer call.
std::string producerFailureText(const std::string& what, GcError code);

// An operation's failure carried as the text the user is shown: a failed producer call worded by
// producerFailureText, or a plain text such as "Out of memory".
class FailureText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises FailureText("<what>: <name>") unless code is success.
void requireSuccess(GcError code, const std::string& what);

} // namespace varda
