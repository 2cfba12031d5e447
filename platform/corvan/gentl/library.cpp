// Library state, handle registry, result codes and last errors of the GenTL producer.
#include "library.h"

#include "handles/handle_table.h"

#include <utility>

namespace corvan::gentl {

// The handle is a counter value and not the module's address: each call steps next_ by 0x10 under
// the lock, so 0x40 would be followed by 0x50. Removing a module does not give its number back to
// a later one.
void* Registry::add(std::shared_ptr<Module> module) {
    std::lock_guard lock(mutex_);
    next_ += 0x10;
    modules_.emplace(next_, std::move(module));
    return reinterpret_cast<void*>(next_);
}

// The handle is used only as a map key and not dereferenced, so a stale or foreign one yields
// nullptr. The returned shared_ptr is a copy made under the lock, which keeps the module alive for
// the caller even if another thread removes it meanwhile.
std::shared_ptr<Module> Registry::lookup(const void* handle) const {
    std::lock_guard lock(mutex_);
    const auto it = modules_.find(reinterpret_cast<uintptr_t>(handle));
    return it == modules_.end() ? nullptr : it->second;
}

std::shared_ptr<Module> Registry::remove(const void* handle) {
    std::lock_guard lock(mutex_);
    const auto it = modules_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == modules_.end()) {
        return nullptr;
    }
    // Moving the pointer out before the erase hands the map's reference to the caller. If it is
    // the last one, the module is destroyed in the caller's hands, after mutex_ is released.
    auto module = std::move(it->second);
    modules_.erase(it);
    return module;
}

Registry& registry() {
    // The core's table is built first, so that it outlives the modules that use it at exit.
    (void)HandleTable::global();
    static Registry instance;
    return instance;
}

GC_ERROR codeOf(Status status) {
    switch (status) {
    case Status::Success:
        return GC_ERR_SUCCESS;
    case Status::InvalidBufferSize:
        return GC_ERR_BUFFER_TOO_SMALL;
    case Status::InvalidHandle:
        return GC_ERR_INVALID_HANDLE;
    case Status::InvalidId:
        return GC_ERR_INVALID_ID;
    case Status::AccessDenied:
        return GC_ERR_ACCESS_DENIED;
    case Status::NoData:
        return GC_ERR_NO_DATA;
    case Status::InvalidParameter:
        return GC_ERR_INVALID_PARAMETER;
    case Status::Timeout:
        return GC_ERR_TIMEOUT;
    case Status::InvalidAddress:
        return GC_ERR_INVALID_ADDRESS;
    case Status::FileIo:
        return GC_ERR_IO;
    // InvalidFilename gets no code of its own here and shares GC_ERR_ERROR with Error, as does a
    // value outside the listed cases.
    case Status::InvalidFilename:
    case Status::Error:
        break;
    }
    return GC_ERR_ERROR;
}

const char* codeName(GC_ERROR code) {
    switch (code) {
    case GC_ERR_SUCCESS:
        return "GC_ERR_SUCCESS";
    case GC_ERR_ERROR:
        return "GC_ERR_ERROR";
    case GC_ERR_NOT_INITIALIZED:
        return "GC_ERR_NOT_INITIALIZED";
    case GC_ERR_NOT_IMPLEMENTED:
        return "GC_ERR_NOT_IMPLEMENTED";
    case GC_ERR_RESOURCE_IN_USE:
        return "GC_ERR_RESOURCE_IN_USE";
    case GC_ERR_ACCESS_DENIED:
        return "GC_ERR_ACCESS_DENIED";
    case GC_ERR_INVALID_HANDLE:
        return "GC_ERR_INVALID_HANDLE";
    case GC_ERR_INVALID_ID:
        return "GC_ERR_INVALID_ID";
    case GC_ERR_NO_DATA:
        return "GC_ERR_NO_DATA";
    case GC_ERR_INVALID_PARAMETER:
        return "GC_ERR_INVALID_PARAMETER";
    case GC_ERR_IO:
        return "GC_ERR_IO";
    case GC_ERR_TIMEOUT:
        return "GC_ERR_TIMEOUT";
    case GC_ERR_ABORT:
        return "GC_ERR_ABORT";
    case GC_ERR_INVALID_BUFFER:
        return "GC_ERR_INVALID_BUFFER";
    case GC_ERR_NOT_AVAILABLE:
        return "GC_ERR_NOT_AVAILABLE";
    case GC_ERR_INVALID_ADDRESS:
        return "GC_ERR_INVALID_ADDRESS";
    case GC_ERR_BUFFER_TOO_SMALL:
        return "GC_ERR_BUFFER_TOO_SMALL";
    case GC_ERR_INVALID_INDEX:
        return "GC_ERR_INVALID_INDEX";
    case GC_ERR_PARSING_CHUNK_DATA:
        return "GC_ERR_PARSING_CHUNK_DATA";
    case GC_ERR_INVALID_VALUE:
        return "GC_ERR_INVALID_VALUE";
    case GC_ERR_RESOURCE_EXHAUSTED:
        return "GC_ERR_RESOURCE_EXHAUSTED";
    case GC_ERR_OUT_OF_MEMORY:
        return "GC_ERR_OUT_OF_MEMORY";
    case GC_ERR_BUSY:
        return "GC_ERR_BUSY";
    default:
        return "GC_ERR_UNKNOWN";
    }
}

// Each thread has its own record, so a failure on one thread does not overwrite another's.
LastError& lastError() {
    thread_local LastError error;
    return error;
}

// Extra text for this thread's failures, to be set before fail() runs. fail() only reads it.
std::string& failureDetail() {
    thread_local std::string detail;
    return detail;
}

// Records the failure for the calling thread and returns the same code, so a caller can return the
// result directly. With name "Open", GC_ERR_INVALID_ID and detail "cam0", the text is "Open:
// GC_ERR_INVALID_ID (cam0)". The name must not be null.
GC_ERROR fail(GC_ERROR code, const char* name) {
    LastError& e = lastError();
    e.code = code;
    e.text = std::string(name) + ": " + codeName(code);
    if (!failureDetail().empty()) {
        e.text += " (" + failureDetail() + ")";
    }
    return code;
}

namespace {
std::mutex initMutex; // guards isInitialised
bool isInitialised = false;
} // namespace

// True only for the call that turns the flag on, since exchange returns the old value.
bool initialise() {
    std::lock_guard lock(initMutex);
    return !std::exchange(isInitialised, true);
}

// The flag is not a count: one call undoes any number of initialise() calls, and the next returns
// false.
bool deinitialise() {
    std::lock_guard lock(initMutex);
    return std::exchange(isInitialised, false);
}

bool initialised() {
    std::lock_guard lock(initMutex);
    return isInitialised;
}

} // namespace corvan::gentl
