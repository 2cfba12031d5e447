// The one way a fuzz target reports a broken property: a message, then abort, which libFuzzer records
// as a finding with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kitfuzz {

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken property: %s\n", what);
        std::abort();
    }
}

} // namespace kitfuzz
