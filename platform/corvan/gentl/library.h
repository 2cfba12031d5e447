// State of the GenTL producer library: whether GCInitLib ran, the handles it gave out, and the per-thread
// last error. Every export runs its body through call(), which checks the initialisation, turns escaping
// exceptions into GC_ERR_ERROR and records failures for GCGetLastError.
//
// Thread-safe: Registry::mutex_ guards the handle map, a mutex in library.cpp the initialisation flag;
// last errors are per thread.
#pragma once

#include "handles/status.h"

#include <corvan_gentl.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvan::gentl {

// Anything a GenTL handle names.
class Module {
public:
    virtual ~Module() = default;
};

// Opaque handles: never reused within a process, so a stale or forged handle is rejected, never used.
class Registry {
public:
    void* add(std::shared_ptr<Module> module);
    template <class T>
    std::shared_ptr<T> find(const void* handle) const {
        return std::dynamic_pointer_cast<T>(lookup(handle));
    }
    std::shared_ptr<Module> remove(const void* handle);

private:
    std::shared_ptr<Module> lookup(const void* handle) const;

    mutable std::mutex mutex_; // guards modules_ and next_
    std::unordered_map<uintptr_t, std::shared_ptr<Module>> modules_;
    uintptr_t next_{0x1000};
};

Registry& registry();

// The GenTL code of a producer core status.
GC_ERROR codeOf(Status status);
// The standard's name of a code ("GC_ERR_TIMEOUT"); "GC_ERR_UNKNOWN" outside the table.
const char* codeName(GC_ERROR code);

struct LastError {
    GC_ERROR code{GC_ERR_SUCCESS};
    std::string text;
};
LastError& lastError();
// Why the running call fails, added to its last-error text ("" when the code says it all).
std::string& failureDetail();
inline GC_ERROR explain(GC_ERROR code, std::string detail) {
    failureDetail() = std::move(detail);
    return code;
}
// Records `code` as the calling thread's last error for call `name`, and gives it.
GC_ERROR fail(GC_ERROR code, const char* name);

// GCInitLib/GCCloseLib and the check every other call makes.
bool initialise();   // false when already initialised
bool deinitialise(); // false when not initialised
bool initialised();

// Runs a call's body: GC_ERR_NOT_INITIALIZED outside GCInitLib..GCCloseLib, exceptions to GC_ERR_ERROR, and
// every failure recorded with the call's name.
template <class Body>
GC_ERROR call(const char* name, Body&& body) noexcept {
    try {
        failureDetail().clear();
        if (!initialised()) {
            return fail(explain(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called"), name);
        }
        const GC_ERROR code = body();
        return code == GC_ERR_SUCCESS ? code : fail(code, name);
    } catch (const std::exception& e) {
        return fail(explain(GC_ERR_ERROR, e.what()), name);
    } catch (...) {
        return fail(explain(GC_ERR_ERROR, "unexpected exception"), name);
    }
}

} // namespace corvan::gentl
