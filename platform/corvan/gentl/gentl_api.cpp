// The exported GenTL calls: each checks its arguments, finds its module by handle and calls it.
#include "api/opening.h"
#include "api/system.h"
#include "events.h"
#include "handles/handle_table.h"
#include "info_writer.h"
#include "library.h"
#include "modules.h"
#include "stream/stream.h"

#include <dlfcn.h>

using namespace corvan;
using namespace corvan::gentl;

namespace {

std::mutex systemMutex; // guards systemHandle
// Handle of the one system module, null while none is open. TLOpen sets it; TLClose and GCCloseLib
// clear it.
void* systemHandle = nullptr;

// Gives null when the handle is unknown or names an object of another type. The shared pointer
// keeps the module alive for the length of the call, even if another thread closes the handle
// meanwhile.
template <class T>
std::shared_ptr<T> find(const void* handle) {
    return registry().find<T>(handle);
}

// `what` completes the sentence, so "data stream" gives "not an open data stream handle".
GC_ERROR badHandle(const char* what) {
    return explain(GC_ERR_INVALID_HANDLE, std::string("not an open ") + what + " handle");
}

// Asks the dynamic loader which file holds GCInitLib, a function of this library, and so finds the
// path the library was really loaded from. Empty when the loader cannot tell.
std::string libraryPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GCInitLib), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return info.dli_fname;
}

// TLGetInfo and GCGetInfo.
GC_ERROR systemInfo(TL_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) {
    // Both callers have checked `size` before they come here. The answers do not depend on an open
    // system module, which is why GCGetInfo can give them without a handle.
    switch (cmd) {
    case TL_INFO_ID:
    case TL_INFO_MODEL:
        return putText("Corvan", type, buffer, size);
    case TL_INFO_VENDOR:
        return putText("Dalo", type, buffer, size);
    case TL_INFO_VERSION:
        return putText(CORVAN_GENTL_VERSION, type, buffer, size);
    case TL_INFO_TLTYPE:
        // IFGetInfo answers its own TLTYPE query with the same text; change both together.
        return putText("GEV", type, buffer, size);
    case TL_INFO_NAME: {
        const std::string path = libraryPath();
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
        // taken as the name.
        return putText(path.substr(path.find_last_of('/') + 1), type, buffer, size);
    }
    case TL_INFO_PATHNAME:
        return putText(libraryPath(), type, buffer, size);
    case TL_INFO_DISPLAYNAME:
        return putText("Corvan GigE Vision producer", type, buffer, size);
    case TL_INFO_CHAR_ENCODING:
        return putValue(int32_t{TL_CHAR_ENCODING_ASCII}, INFO_DATATYPE_INT32, type, buffer, size);
    case TL_INFO_GENTL_VER_MAJOR:
        return putValue(uint32_t{GenTLMajorVersion}, INFO_DATATYPE_UINT32, type, buffer, size);
    case TL_INFO_GENTL_VER_MINOR:
        return putValue(uint32_t{GenTLMinorVersion}, INFO_DATATYPE_UINT32, type, buffer, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

// The parts of a "local:" URL: file name, address and length (hex).
struct LocalUrl {
    std::string file;
    uint64_t address{0};
    uint64_t length{0};
};
std::optional<LocalUrl> parseLocal(const std::string& url) {
    if (url.size() < 6 || (url.compare(0, 6, "local:") != 0 && url.compare(0, 6, "Local:") != 0)) {
        return std::nullopt;
    }
    std::string rest = url.substr(6);
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    const size_t first = rest.find(';');
    // When the first semicolon is missing, npos is carried over to `second`, so the one test below
    // covers both.
    const size_t second = first == std::string::npos ? first : rest.find(';', first + 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    LocalUrl u;
    u.file = rest.substr(0, first);
    try {
        // stoull stops at the first character that is not a hex digit, so anything appended to the
        // length, such as a "?" part, is ignored. It throws when there is no digit at all or the
        // number does not fit, which the catch turns into nullopt.
        u.address = std::stoull(rest.substr(first + 1, second - first - 1), nullptr, 16);
        u.length = std::stoull(rest.substr(second + 1), nullptr, 16);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return u;
}

// An event over a core object's own event, or the code of its failed registration.
template <class E, class Core>
GC_ERROR coreEvent(std::shared_ptr<Core> core, std::shared_ptr<Event>& out) {
    // The constructor cannot return a code, so it reports its registration through `s`. On failure
    // the half-made event is dropped here and `out` stays empty.
    Status s = Status::Success;
    auto event = std::make_shared<E>(std::move(core), s);
    if (!ok(s)) {
        // The core says AccessDenied when its event is taken already; GenTL callers expect
        // GC_ERR_RESOURCE_IN_USE for that, the same code EventSource::add() gives for a duplicate.
        return s == Status::AccessDenied ? explain(GC_ERR_RESOURCE_IN_USE, "this event is registered already")
                                         : codeOf(s);
    }
    out = std::move(event);
    return GC_ERR_SUCCESS;
}

// Picks the kind of event by type and module: new-buffer events exist on data streams alone, a
// device's module event comes from the core's device-lost signal, and the remaining error and
// module events are queues that the producer pushes to. `phEvent` is written only once everything
// has succeeded.
GC_ERROR registerEvent(const std::shared_ptr<ModulePort>& module, EVENT_TYPE type, EVENT_HANDLE* phEvent) {
    std::shared_ptr<Event> event;
    const auto stream = std::dynamic_pointer_cast<StreamModule>(module);
    const auto device = std::dynamic_pointer_cast<DeviceModule>(module);
    if (type == EVENT_NEW_BUFFER) {
        if (!stream) {
            return explain(GC_ERR_NOT_IMPLEMENTED, "EVENT_NEW_BUFFER is an event of data streams");
        }
        if (GC_ERROR e = coreEvent<NewBufferEvent>(stream->stream(), event); e != GC_ERR_SUCCESS) {
            return e;
        }
    } else if (device && type == EVENT_MODULE) {
        // This branch must stand before the next one, which would also accept EVENT_MODULE and
        // give the device a plain queue instead of the core's signal.
        if (GC_ERROR e = coreEvent<DeviceLostEvent>(device->device(), event); e != GC_ERR_SUCCESS) {
            return e;
        }
    } else if (type == EVENT_ERROR || type == EVENT_MODULE) {
        event = std::make_shared<QueuedEvent>(type);
    } else {
        return explain(GC_ERR_NOT_IMPLEMENTED, "events of this type are not produced");
    }
    // The handle has to exist first, because the module's event list stores it beside the event.
    // If that list already holds the type, the new handle is closed again, so a failed
    // registration leaves no handle behind.
    void* handle = registry().add(event);
    if (GC_ERROR e = module->events()->add(type, handle, event); e != GC_ERR_SUCCESS) {
        closeHandle(handle);
        return e;
    }
    *phEvent = handle;
    return GC_ERR_SUCCESS;
}

// The port named by a handle: a module or a device's remote port.
std::shared_ptr<Port> findPort(PORT_HANDLE hPort) {
    return find<Port>(hPort);
}

// The stacked port calls: each entry in turn; on a failure *piNumEntries tells the entries done.
template <typename Access>
GC_ERROR accessStacked(PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY* pEntries, size_t* piNumEntries,
                       Access access) {
    // The handle is checked before the pointers, as in the single port calls, so a bad handle is
    // what gets reported when both are wrong.
    const auto port = findPort(hPort);
    if (!port) {
        return badHandle("port");
    }
    if (!pEntries || !piNumEntries) {
        return GC_ERR_INVALID_PARAMETER;
    }
    // The count is copied because `*piNumEntries` is also the output. If entry 2 of 5 fails
    // (counting from 0), it becomes 2 and entries 0 and 1 stay carried out, since nothing is
    // undone. On success it keeps the caller's count, and a count of 0 succeeds without any
    // access.
    const size_t count = *piNumEntries;
    for (size_t i = 0; i < count; ++i) {
        if (GC_ERROR e = access(*port, pEntries[i]); e != GC_ERR_SUCCESS) {
            *piNumEntries = i;
            return e;
        }
    }
    return GC_ERR_SUCCESS;
}

} // namespace

extern "C" {

// Does its own error handling with fail() instead of going through call() like most of the other
// functions. The detail text is cleared first, so that none from an earlier failure is left over.
// A second call without GCCloseLib in between gives GC_ERR_RESOURCE_IN_USE.
GC_API GCInitLib(void) {
    failureDetail().clear();
    if (!initialise()) {
        return fail(explain(GC_ERR_RESOURCE_IN_USE, "GCInitLib was called already"), "GCInitLib");
    }
    return GC_ERR_SUCCESS;
}

// Closes a system module that is still open before it shuts the library down, so a caller may
// leave out TLClose.
GC_API GCCloseLib(void) {
    return call("GCCloseLib", [&]() -> GC_ERROR {
        void* system = nullptr;
        {
            std::lock_guard lock(systemMutex);
            // The handle is taken out and cleared in one step under the lock, and closed after the
            // lock is released; systemMutex is therefore not held while the module is torn down.
            system = std::exchange(systemHandle, nullptr);
        }
        if (system) {
            closeHandle(system);
        }
        (void)deinitialise();
        return GC_ERR_SUCCESS;
    });
}

// Does not go through call() and returns its own errors directly, so the recorded error can be
// fetched again, for instance after a first call with too small a buffer.
GC_API GCGetLastError(GC_ERROR* piErrorCode, char* sErrText, size_t* piSize) {
    if (!piErrorCode || !piSize) {
        return GC_ERR_INVALID_PARAMETER;
    }
    // Reporting does not overwrite what it reports: this call records no failure of its own.
    const LastError copy = lastError();
    *piErrorCode = copy.code;
    // The code has been stored already, so the caller has it even if the text does not fit. The +
    // 1 counts the terminating NUL.
    return putBytes(copy.text.c_str(), copy.text.size() + 1, sErrText, piSize);
}

// Gives the same answers as TLGetInfo but needs no handle, so a caller can identify the producer
// before opening the system.
GC_API GCGetInfo(TL_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return call("GCGetInfo", [&]() -> GC_ERROR {
        return piSize ? systemInfo(iInfoCmd, piType, pBuffer, piSize) : GC_ERR_INVALID_PARAMETER;
    });
}

// ---- Ports ---------------------------------------------------------------------------------------

GC_API GCReadPort(PORT_HANDLE hPort, uint64_t iAddress, void* pBuffer, size_t* piSize) {
    return call("GCReadPort", [&]() -> GC_ERROR {
        const auto port = findPort(hPort);
        if (!port) {
            return badHandle("port");
        }
        if (!pBuffer || !piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        // `*piSize` goes in by reference: it is the number of bytes asked for, and the port may
        // change it. A module's feature map leaves it as it is.
        return port->read(iAddress, pBuffer, *piSize);
    });
}

// For a module's own port this can do more than store a value: FeatureMap::write() runs the setter
// or command behind the register, and its code comes back from here.
GC_API GCWritePort(PORT_HANDLE hPort, uint64_t iAddress, const void* pBuffer, size_t* piSize) {
    return call("GCWritePort", [&]() -> GC_ERROR {
        const auto port = findPort(hPort);
        if (!port) {
            return badHandle("port");
        }
        if (!pBuffer || !piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return port->write(iAddress, pBuffer, *piSize);
    });
}

GC_API GCReadPortStacked(PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY* pEntries, size_t* piNumEntries) {
    return call("GCReadPortStacked", [&] {
        return accessStacked(hPort, pEntries, piNumEntries, [](Port& port, PORT_REGISTER_STACK_ENTRY& entry) {
            // The port takes the size by reference; the copy keeps the caller's entry unchanged.
            size_t size = entry.Size;
            return port.read(entry.Address, entry.pBuffer, size);
        });
    });
}

// Entries are written strictly in array order, so a caller can put a selector before the register
// that depends on it. A failure stops the row and leaves the earlier writes in force.
GC_API GCWritePortStacked(PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY* pEntries, size_t* piNumEntries) {
    return call("GCWritePortStacked", [&] {
        return accessStacked(hPort, pEntries, piNumEntries, [](Port& port, PORT_REGISTER_STACK_ENTRY& entry) {
            size_t size = entry.Size;
            return port.write(entry.Address, entry.pBuffer, size);
        });
    });
}

GC_API GCGetPortURL(PORT_HANDLE hPort, char* sURL, size_t* piSize) {
    return call("GCGetPortURL", [&]() -> GC_ERROR {
        const auto port = findPort(hPort);
        if (!port) {
            return badHandle("port");
        }
        if (!piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        std::string url;
        if (GC_ERROR e = port->url(url); e != GC_ERR_SUCCESS) {
            return e;
        }
        // This call has no type output, hence the null; GCGetPortURLInfo with URL_INFO_URL gives
        // the same text together with its type.
        return putText(url, nullptr, sURL, piSize);
    });
}

GC_API GCGetNumPortURLs(PORT_HANDLE hPort, uint32_t* piNumURLs) {
    return call("GCGetNumPortURLs", [&]() -> GC_ERROR {
        // The port is looked up just to check the handle. The answer of 1 belongs with
        // GCGetPortURLInfo, which accepts index 0 alone; change them together.
        if (!findPort(hPort)) {
            return badHandle("port");
        }
        if (!piNumURLs) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *piNumURLs = 1;
        return GC_ERR_SUCCESS;
    });
}

GC_API GCGetPortURLInfo(PORT_HANDLE hPort, uint32_t iURLIndex, URL_INFO_CMD iInfoCmd, INFO_DATATYPE* piType,
                        void* pBuffer, size_t* piSize) {
    return call("GCGetPortURLInfo", [&]() -> GC_ERROR {
        const auto port = findPort(hPort);
        if (!port) {
            return badHandle("port");
        }
        if (!piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        // Each port offers a single URL, so any index above 0 is out of range.
        if (iURLIndex != 0) {
            return GC_ERR_INVALID_INDEX;
        }
        // The URL is fetched and parsed for each query, whatever is asked, so a port that cannot
        // give its URL fails here with its own code.
        std::string url;
        if (GC_ERROR e = port->url(url); e != GC_ERR_SUCCESS) {
            return e;
        }
        const auto local = parseLocal(url);
        // Tells the producer's modules, whose description FeatureMap generates, from a device's
        // remote port, whose file versions are not known here.
        const bool own = std::dynamic_pointer_cast<ModulePort>(port) != nullptr;
        switch (iInfoCmd) {
        case URL_INFO_URL:
            return putText(url, piType, pBuffer, piSize);
        case URL_INFO_SCHEME: {
            // Custom is the answer for any scheme not recognised below. rfind with position 0
            // matches at the start of the URL alone, so "http:" further inside does not count.
            int32_t scheme = URL_SCHEME_CUSTOM_ID;
            if (local) {
                scheme = URL_SCHEME_LOCAL;
            } else if (url.rfind("file:", 0) == 0) {
                scheme = URL_SCHEME_FILE;
            } else if (url.rfind("http:", 0) == 0) {
                scheme = URL_SCHEME_HTTP;
            }
            return putValue(scheme, INFO_DATATYPE_INT32, piType, pBuffer, piSize);
        }
        case URL_INFO_FILENAME:
            // File name, address and length exist for local URLs alone; for the others
            // parseLocal() gave nothing, and the query ends as GC_ERR_NOT_AVAILABLE.
            return local ? putText(local->file, piType, pBuffer, piSize) : GC_ERR_NOT_AVAILABLE;
        case URL_INFO_FILE_REGISTER_ADDRESS:
            return local ? putValue(local->address, INFO_DATATYPE_UINT64, piType, pBuffer, piSize)
                         : GC_ERR_NOT_AVAILABLE;
        case URL_INFO_FILE_SIZE:
            return local ? putValue(local->length, INFO_DATATYPE_UINT64, piType, pBuffer, piSize)
                         : GC_ERR_NOT_AVAILABLE;
        case URL_INFO_SCHEMA_VER_MAJOR:
        case URL_INFO_SCHEMA_VER_MINOR:
        case URL_INFO_FILE_VER_MAJOR:
            // Schema version 1.1 and file version 1.0.0 repeat the numbers FeatureMap::finish()
            // writes into the description; a change there has to be made here and in the next
            // group too.
            return own ? putValue(int32_t{1}, INFO_DATATYPE_INT32, piType, pBuffer, piSize)
                       : GC_ERR_NOT_AVAILABLE;
        case URL_INFO_FILE_VER_MINOR:
        case URL_INFO_FILE_VER_SUBMINOR:
            return own ? putValue(int32_t{0}, INFO_DATATYPE_INT32, piType, pBuffer, piSize)
                       : GC_ERR_NOT_AVAILABLE;
        case URL_INFO_FILE_SHA1_HASH:
            return GC_ERR_NOT_AVAILABLE;
        default:
            return GC_ERR_INVALID_ID;
        }
    });
}

GC_API GCGetPortInfo(PORT_HANDLE hPort, PORT_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                     size_t* piSize) {
    return call("GCGetPortInfo", [&]() -> GC_ERROR {
        const auto port = findPort(hPort);
        if (!port) {
            return badHandle("port");
        }
        return piSize ? port->portInfo(iInfoCmd, piType, pBuffer, piSize) : GC_ERR_INVALID_PARAMETER;
    });
}

// ---- Events --------------------------------------------------------------------------------------

GC_API GCRegisterEvent(EVENTSRC_HANDLE hEventSrc, EVENT_TYPE iEventID, EVENT_HANDLE* phEvent) {
    return call("GCRegisterEvent", [&]() -> GC_ERROR {
        // Looks for a ModulePort rather than any Port, because events are registered on modules.
        const auto module = find<ModulePort>(hEventSrc);
        if (!module) {
            return badHandle("module");
        }
        if (!phEvent) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return registerEvent(module, iEventID, phEvent);
    });
}

GC_API GCUnregisterEvent(EVENTSRC_HANDLE hEventSrc, EVENT_TYPE iEventID) {
    return call("GCUnregisterEvent", [&]() -> GC_ERROR {
        const auto module = find<ModulePort>(hEventSrc);
        if (!module) {
            return badHandle("module");
        }
        // take() looks up and forgets the event in one step, so of two threads that unregister the
        // same type one gets the handle and the other GC_ERR_NOT_AVAILABLE. The type is free in
        // the module's list before the handle is closed.
        void* event = module->events()->take(iEventID);
        if (!event) {
            return explain(GC_ERR_NOT_AVAILABLE, "no event of this type is registered");
        }
        closeHandle(event);
        return GC_ERR_SUCCESS;
    });
}

GC_API EventGetData(EVENT_HANDLE hEvent, void* pBuffer, size_t* piSize, uint64_t iTimeout) {
    return call("EventGetData", [&]() -> GC_ERROR {
        // This shared pointer matters most here, as getData() may block for the whole time-out:
        // the event object stays alive during the wait even when another thread unregisters it.
        const auto event = find<Event>(hEvent);
        return event ? event->getData(pBuffer, piSize, iTimeout) : badHandle("event");
    });
}

// Explains data that an earlier EventGetData delivered. The caller passes those bytes back in, so
// this neither waits nor takes an event from the queue.
GC_API EventGetDataInfo(EVENT_HANDLE hEvent, const void* pInBuffer, size_t iInSize,
                        EVENT_DATA_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pOutBuffer,
                        size_t* piOutSize) {
    return call("EventGetDataInfo", [&]() -> GC_ERROR {
        const auto event = find<Event>(hEvent);
        if (!event) {
            return badHandle("event");
        }
        if (!piOutSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return event->dataInfo(pInBuffer, iInSize, iInfoCmd, piType, pOutBuffer, piOutSize);
    });
}

GC_API EventGetInfo(EVENT_HANDLE hEvent, EVENT_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                    size_t* piSize) {
    return call("EventGetInfo", [&]() -> GC_ERROR {
        const auto event = find<Event>(hEvent);
        if (!event) {
            return badHandle("event");
        }
        return piSize ? event->info(iInfoCmd, piType, pBuffer, piSize) : GC_ERR_INVALID_PARAMETER;
    });
}

GC_API EventFlush(EVENT_HANDLE hEvent) {
    return call("EventFlush", [&]() -> GC_ERROR {
        const auto event = find<Event>(hEvent);
        return event ? event->flush() : badHandle("event");
    });
}

// Meant to be called from another thread than the waiting one. Without a wait in progress the kill
// is kept and ends the next one.
GC_API EventKill(EVENT_HANDLE hEvent) {
    return call("EventKill", [&]() -> GC_ERROR {
        const auto event = find<Event>(hEvent);
        return event ? event->kill() : badHandle("event");
    });
}

// ---- System --------------------------------------------------------------------------------------

GC_API TLOpen(TL_HANDLE* phTL) {
    return call("TLOpen", [&]() -> GC_ERROR {
        if (!phTL) {
            return GC_ERR_INVALID_PARAMETER;
        }
        // Held to the end of the call, so two threads cannot both find no system and open one
        // each.
        std::lock_guard lock(systemMutex);
        // A handle that no longer names an open module does not count, so a stale value cannot
        // block a new TLOpen.
        if (systemHandle && find<SystemModule>(systemHandle)) {
            return explain(GC_ERR_RESOURCE_IN_USE, "the system module is open already");
        }
        // openSystem() fills in the core library's own handle. It belongs to HandleTable, a
        // different table from the registry() that issues GenTL handles, and the module keeps it
        // along with the system object.
        uint32_t core = 0;
        if (Status s = openSystem(core); !ok(s)) {
            return codeOf(s);
        }
        auto system = HandleTable::global().find<System>(core);
        auto module = std::make_shared<SystemModule>(core, system);
        systemHandle = registry().add(module);
        // The registry makes the handle, so the module can learn it only after it has been added.
        // The caller's output is set last and stays untouched on every failure above.
        module->handle = systemHandle;
        *phTL = systemHandle;
        return GC_ERR_SUCCESS;
    });
}

// The type is checked first, so that a handle of another kind of module passed by mistake is
// refused instead of closed.
GC_API TLClose(TL_HANDLE hTL) {
    return call("TLClose", [&]() -> GC_ERROR {
        if (!find<SystemModule>(hTL)) {
            return badHandle("system");
        }
        {
            std::lock_guard lock(systemMutex);
            // Cleared only if it still is this handle, so a system opened in the meantime by
            // another thread is not forgotten. The lock is released before the close.
            if (systemHandle == hTL) {
                systemHandle = nullptr;
            }
        }
        closeHandle(hTL);
        return GC_ERR_SUCCESS;
    });
}

// The handle is checked but not used further: the answers describe the library and are the same
// for GCGetInfo.
GC_API TLGetInfo(TL_HANDLE hTL, TL_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return call("TLGetInfo", [&]() -> GC_ERROR {
        if (!find<SystemModule>(hTL)) {
            return badHandle("system");
        }
        return piSize ? systemInfo(iInfoCmd, piType, pBuffer, piSize) : GC_ERR_INVALID_PARAMETER;
    });
}

// The number belongs to the list as it is now; after TLUpdateInterfaceList ask again before using
// indices.
GC_API TLGetNumInterfaces(TL_HANDLE hTL, uint32_t* piNumIfaces) {
    return call("TLGetNumInterfaces", [&]() -> GC_ERROR {
        const auto system = find<SystemModule>(hTL);
        if (!system) {
            return badHandle("system");
        }
        if (!piNumIfaces) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *piNumIfaces = static_cast<uint32_t>(system->interfaces().size());
        return GC_ERR_SUCCESS;
    });
}

GC_API TLGetInterfaceID(TL_HANDLE hTL, uint32_t iIndex, char* sID, size_t* piSize) {
    return call("TLGetInterfaceID", [&]() -> GC_ERROR {
        const auto system = find<SystemModule>(hTL);
        if (!system) {
            return badHandle("system");
        }
        if (!piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        // One local copy serves both the range check and the access, so an update by another
        // thread cannot shrink the list between them. With 2 interfaces, indices 0 and 1 are valid
        // and 2 gives GC_ERR_INVALID_INDEX.
        const auto interfaces = system->interfaces();
        if (iIndex >= interfaces.size()) {
            return GC_ERR_INVALID_INDEX;
        }
        return putText(interfaces[iIndex].displayName(), nullptr, sID, piSize);
    });
}

// Takes the interface by its ID and not by a handle, so it can be asked about without being
// opened.
GC_API TLGetInterfaceInfo(TL_HANDLE hTL, const char* sIfaceID, INTERFACE_INFO_CMD iInfoCmd,
                          INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return call("TLGetInterfaceInfo", [&]() -> GC_ERROR {
        const auto system = find<SystemModule>(hTL);
        if (!system) {
            return badHandle("system");
        }
        if (!sIfaceID || !piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return system->interfaceInfo(sIfaceID, iInfoCmd, piType, pBuffer, piSize);
    });
}

// Passes the caller's output on to the module, which creates the interface module and its handle.
GC_API TLOpenInterface(TL_HANDLE hTL, const char* sIfaceID, IF_HANDLE* phIface) {
    return call("TLOpenInterface", [&]() -> GC_ERROR {
        const auto system = find<SystemModule>(hTL);
        if (!system) {
            return badHandle("system");
        }
        if (!sIfaceID || !phIface) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return system->openInterface(sIfaceID, *phIface);
    });
}

GC_API TLUpdateInterfaceList(TL_HANDLE hTL, bool8_t* pbChanged,
                             uint64_t /*iTimeout: the list is read at once*/) {
    return call("TLUpdateInterfaceList", [&]() -> GC_ERROR {
        const auto system = find<SystemModule>(hTL);
        if (!system) {
            return badHandle("system");
        }
        bool changed = false;
        const GC_ERROR e = system->updateInterfaces(changed);
        // The caller may pass null when the change does not matter. The flag is written even when
        // the update failed; it then holds whatever updateInterfaces() had set, false if nothing.
        if (pbChanged) {
            *pbChanged = changed ? 1 : 0;
        }
        return e;
    });
}

// ---- Interfaces ----------------------------------------------------------------------------------

GC_API IFClose(IF_HANDLE hIface) {
    return call("IFClose", [&]() -> GC_ERROR {
        if (!find<InterfaceModule>(hIface)) {
            return badHandle("interface");
        }
        closeHandle(hIface);
        return GC_ERR_SUCCESS;
    });
}

GC_API IFGetInfo(IF_HANDLE hIface, INTERFACE_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                 size_t* piSize) {
    return call("IFGetInfo", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        if (!piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        switch (iInfoCmd) {
        // The ID serves as display name too, so both queries give the same text.
        case INTERFACE_INFO_ID:
        case INTERFACE_INFO_DISPLAYNAME:
            return putText(iface->id(), piType, pBuffer, piSize);
        case INTERFACE_INFO_TLTYPE:
            return putText("GEV", piType, pBuffer, piSize);
        default:
            return GC_ERR_INVALID_ID;
        }
    });
}

// Counts the list that IFGetDeviceID indexes. Ask for the new count after each IFUpdateDeviceList,
// since a device may have come or gone.
GC_API IFGetNumDevices(IF_HANDLE hIface, uint32_t* piNumDevices) {
    return call("IFGetNumDevices", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        if (!piNumDevices) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *piNumDevices = static_cast<uint32_t>(iface->devices().size());
        return GC_ERR_SUCCESS;
    });
}

GC_API IFGetDeviceID(IF_HANDLE hIface, uint32_t iIndex, char* sIDeviceID, size_t* piSize) {
    return call("IFGetDeviceID", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        if (!piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        // Count and element come from the same copy, as in TLGetInterfaceID. The device's name is
        // its ID, the string to hand to IFGetDeviceInfo and IFOpenDevice.
        const auto devices = iface->devices();
        if (iIndex >= devices.size()) {
            return GC_ERR_INVALID_INDEX;
        }
        return putText(devices[iIndex].name(), nullptr, sIDeviceID, piSize);
    });
}

// The caller's time-out has no effect, so the call can take longer than it asks for. As with the
// interface list, `pbChanged` may be null and is written on failure too.
GC_API IFUpdateDeviceList(IF_HANDLE hIface, bool8_t* pbChanged,
                          uint64_t /*iTimeout: discovery has its own window*/) {
    return call("IFUpdateDeviceList", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        bool changed = false;
        const GC_ERROR e = iface->updateDevices(changed);
        if (pbChanged) {
            *pbChanged = changed ? 1 : 0;
        }
        return e;
    });
}

// Works from the device ID, before the device is opened; DevGetInfo is the counterpart for an open
// device.
GC_API IFGetDeviceInfo(IF_HANDLE hIface, const char* sDeviceID, DEVICE_INFO_CMD iInfoCmd,
                       INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return call("IFGetDeviceInfo", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        if (!sDeviceID || !piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return iface->deviceInfo(sDeviceID, iInfoCmd, piType, pBuffer, piSize);
    });
}

// The access flags go on unchecked; the interface module decides which of them it takes.
GC_API IFOpenDevice(IF_HANDLE hIface, const char* sDeviceID, DEVICE_ACCESS_FLAGS iOpenFlags,
                    DEV_HANDLE* phDevice) {
    return call("IFOpenDevice", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        if (!sDeviceID || !phDevice) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return iface->openDevice(sDeviceID, iOpenFlags, *phDevice);
    });
}

// The parent is given as the handle the module holds, without a new one being made, so the caller
// must not close it separately for this call.
GC_API IFGetParentTL(IF_HANDLE hIface, TL_HANDLE* phSystem) {
    return call("IFGetParentTL", [&]() -> GC_ERROR {
        const auto iface = find<InterfaceModule>(hIface);
        if (!iface) {
            return badHandle("interface");
        }
        if (!phSystem) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *phSystem = iface->parent();
        return GC_ERR_SUCCESS;
    });
}

// ---- Devices -------------------------------------------------------------------------------------

GC_API DevGetPort(DEV_HANDLE hDevice, PORT_HANDLE* phRemoteDevice) {
    return call("DevGetPort", [&]() -> GC_ERROR {
        const auto device = find<DeviceModule>(hDevice);
        if (!device) {
            return badHandle("device");
        }
        if (!phRemoteDevice) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *phRemoteDevice = device->remotePort();
        return GC_ERR_SUCCESS;
    });
}

GC_API DevGetNumDataStreams(DEV_HANDLE hDevice, uint32_t* piNumDataStreams) {
    return call("DevGetNumDataStreams", [&]() -> GC_ERROR {
        const auto device = find<DeviceModule>(hDevice);
        if (!device) {
            return badHandle("device");
        }
        // The count comes through streamCount(), which can fail, so its code is passed on instead
        // of a plain success.
        return piNumDataStreams ? device->streamCount(*piNumDataStreams) : GC_ERR_INVALID_PARAMETER;
    });
}

GC_API DevGetDataStreamID(DEV_HANDLE hDevice, uint32_t iIndex, char* sDataStreamID, size_t* piSize) {
    return call("DevGetDataStreamID", [&]() -> GC_ERROR {
        const auto device = find<DeviceModule>(hDevice);
        if (!device) {
            return badHandle("device");
        }
        if (!piSize) {
            return GC_ERR_INVALID_PARAMETER;
        }
        uint32_t count = 0;
        if (GC_ERROR e = device->streamCount(count); e != GC_ERR_SUCCESS) {
            return e;
        }
        // With a count of 1, index 0 gives "Stream0" and index 1 is refused.
        if (iIndex >= count) {
            return GC_ERR_INVALID_INDEX;
        }
        // The ID is made from the index alone, so it stays the same from call to call.
        // DevOpenDataStream receives this text, so its form must not be changed on one side alone.
        return putText("Stream" + std::to_string(iIndex), nullptr, sDataStreamID, piSize);
    });
}

GC_API DevOpenDataStream(DEV_HANDLE hDevice, const char* sDataStreamID, DS_HANDLE* phDataStream) {
    return call("DevOpenDataStream", [&]() -> GC_ERROR {
        const auto device = find<DeviceModule>(hDevice);
        if (!device) {
            return badHandle("device");
        }
        if (!sDataStreamID || !phDataStream) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return device->openStream(sDataStreamID, *phDataStream);
    });
}

// Checks the handle and size pointer; which commands are known is up to the device module.
GC_API DevGetInfo(DEV_HANDLE hDevice, DEVICE_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                  size_t* piSize) {
    return call("DevGetInfo", [&]() -> GC_ERROR {
        const auto device = find<DeviceModule>(hDevice);
        if (!device) {
            return badHandle("device");
        }
        return piSize ? device->info(iInfoCmd, piType, pBuffer, piSize) : GC_ERR_INVALID_PARAMETER;
    });
}

// The device is looked up by type first, so a stream or interface handle cannot be closed through
// this call.
GC_API DevClose(DEV_HANDLE hDevice) {
    return call("DevClose", [&]() -> GC_ERROR {
        if (!find<DeviceModule>(hDevice)) {
            return badHandle("device");
        }
        closeHandle(hDevice);
        return GC_ERR_SUCCESS;
    });
}

GC_API DevGetParentIF(DEV_HANDLE hDevice, IF_HANDLE* phIface) {
    return call("DevGetParentIF", [&]() -> GC_ERROR {
        const auto device = find<DeviceModule>(hDevice);
        if (!device) {
            return badHandle("device");
        }
        if (!phIface) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *phIface = device->parent();
        return GC_ERR_SUCCESS;
    });
}

// ---- Data streams --------------------------------------------------------------------------------

GC_API DSAnnounceBuffer(DS_HANDLE hDataStream, void* pBuffer, size_t iSize, void* pPrivate,
                        BUFFER_HANDLE* phBuffer) {
    return call("DSAnnounceBuffer", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        // Without a place for the handle nothing is announced, since the caller could then neither
        // queue nor revoke the buffer.
        return phBuffer ? stream->announce(pBuffer, iSize, pPrivate, *phBuffer) : GC_ERR_INVALID_PARAMETER;
    });
}

// Like DSAnnounceBuffer, but the producer provides the memory, so the caller gives just a size.
GC_API DSAllocAndAnnounceBuffer(DS_HANDLE hDataStream, size_t iSize, void* pPrivate,
                                BUFFER_HANDLE* phBuffer) {
    return call("DSAllocAndAnnounceBuffer", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        return phBuffer ? stream->allocate(iSize, pPrivate, *phBuffer) : GC_ERR_INVALID_PARAMETER;
    });
}

GC_API DSFlushQueue(DS_HANDLE hDataStream, ACQ_QUEUE_TYPE iOperation) {
    return call("DSFlushQueue", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        QueueFlush op{};
        // Translates the GenTL operation into the core's own enum, so the core does not depend on
        // GenTL values. An unknown operation returns before the stream is touched.
        switch (iOperation) {
        case ACQ_QUEUE_INPUT_TO_OUTPUT:
            op = QueueFlush::InputToOutput;
            break;
        case ACQ_QUEUE_OUTPUT_DISCARD:
            op = QueueFlush::OutputDiscard;
            break;
        case ACQ_QUEUE_ALL_TO_INPUT:
            op = QueueFlush::AllToInput;
            break;
        case ACQ_QUEUE_UNQUEUED_TO_INPUT:
            op = QueueFlush::UnqueuedToInput;
            break;
        case ACQ_QUEUE_ALL_DISCARD:
            op = QueueFlush::AllDiscard;
            break;
        default:
            return GC_ERR_INVALID_PARAMETER;
        }
        return codeOf(stream->stream()->flushQueue(op));
    });
}

GC_API DSStartAcquisition(DS_HANDLE hDataStream, ACQ_START_FLAGS iStartFlags, uint64_t iNumToAcquire) {
    return call("DSStartAcquisition", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        // Any nonzero count passes, including the largest value, GENTL_INFINITE, which stands for
        // acquisition without an end.
        if (iStartFlags != ACQ_START_FLAGS_DEFAULT || iNumToAcquire == 0) {
            return explain(GC_ERR_INVALID_PARAMETER,
                           "flags must be ACQ_START_FLAGS_DEFAULT, the count above 0");
        }
        return stream->start(iNumToAcquire);
    });
}

GC_API DSStopAcquisition(DS_HANDLE hDataStream, ACQ_STOP_FLAGS iStopFlags) {
    return call("DSStopAcquisition", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        // Both accepted flags lead to the same stop below; other values are refused before the
        // stream is touched.
        if (iStopFlags != ACQ_STOP_FLAGS_DEFAULT && iStopFlags != ACQ_STOP_FLAGS_KILL) {
            return GC_ERR_INVALID_PARAMETER;
        }
        return codeOf(stream->stream()->stopAcquisition(true));
    });
}

GC_API DSGetInfo(DS_HANDLE hDataStream, STREAM_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                 size_t* piSize) {
    return call("DSGetInfo", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        return piSize ? stream->info(iInfoCmd, piType, pBuffer, piSize) : GC_ERR_INVALID_PARAMETER;
    });
}

// The index runs over the stream's announced buffers. The module checks its range, since it owns
// the list.
GC_API DSGetBufferID(DS_HANDLE hDataStream, uint32_t iIndex, BUFFER_HANDLE* phBuffer) {
    return call("DSGetBufferID", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        return phBuffer ? stream->bufferAt(iIndex, *phBuffer) : GC_ERR_INVALID_PARAMETER;
    });
}

// Takes data stream handles alone; the device above it is closed separately with DevClose.
GC_API DSClose(DS_HANDLE hDataStream) {
    return call("DSClose", [&]() -> GC_ERROR {
        if (!find<StreamModule>(hDataStream)) {
            return badHandle("data stream");
        }
        closeHandle(hDataStream);
        return GC_ERR_SUCCESS;
    });
}

// The two outputs return the buffer's memory and private pointer to the caller. They go on as
// given, with no null check here.
GC_API DSRevokeBuffer(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, void** pBuffer, void** pPrivate) {
    return call("DSRevokeBuffer", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        return stream ? stream->revoke(hBuffer, pBuffer, pPrivate) : badHandle("data stream");
    });
}

GC_API DSQueueBuffer(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer) {
    return call("DSQueueBuffer", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        // Goes straight to the core stream, so the GenTL buffer handle is first turned into the
        // core's buffer by coreBuffer().
        const Status s = stream->stream()->queue(coreBuffer(hBuffer));
        // Two statuses get a text that fits this call, since the general one would not say which
        // argument was wrong; the rest go through codeOf(), success included.
        if (s == Status::InvalidHandle) {
            return explain(GC_ERR_INVALID_HANDLE, "not a buffer of this data stream");
        }
        return s == Status::InvalidParameter
                   ? explain(GC_ERR_INVALID_PARAMETER, "the buffer is queued already")
                   : codeOf(s);
    });
}

// The buffer handle is not checked here: bufferInfo() does that, and the two calls below rely on
// it.
GC_API DSGetBufferInfo(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, BUFFER_INFO_CMD iInfoCmd,
                       INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return call("DSGetBufferInfo", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        return piSize ? stream->bufferInfo(hBuffer, iInfoCmd, piType, pBuffer, piSize)
                      : GC_ERR_INVALID_PARAMETER;
    });
}

GC_API DSGetParentDev(DS_HANDLE hDataStream, DEV_HANDLE* phDevice) {
    return call("DSGetParentDev", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        if (!phDevice) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *phDevice = stream->parent();
        return GC_ERR_SUCCESS;
    });
}

GC_API DSGetBufferChunkData(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, SINGLE_CHUNK_DATA* /*pChunkData*/,
                            size_t* piNumChunks) {
    return call("DSGetBufferChunkData", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        size_t size = sizeof(bool8_t);
        bool8_t contains = 0;
        // Asked for its return code: it checks that the handle names a buffer of this stream. The
        // value in `contains` is not used. The buffer is checked before the null test, so a bad
        // buffer is reported first.
        if (GC_ERROR e =
                stream->bufferInfo(hBuffer, BUFFER_INFO_CONTAINS_CHUNKDATA, nullptr, &contains, &size);
            e != GC_ERR_SUCCESS) {
            return e;
        }
        if (!piNumChunks) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *piNumChunks = 0; // image payloads only: no chunks
        return GC_ERR_SUCCESS;
    });
}

GC_API DSGetNumBufferParts(DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, uint32_t* piNumParts) {
    return call("DSGetNumBufferParts", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        size_t size = sizeof(bool8_t);
        bool8_t queued = 0;
        // Serves the same purpose with another query: the return code shows whether the buffer is
        // known, and `queued` is not used.
        if (GC_ERROR e = stream->bufferInfo(hBuffer, BUFFER_INFO_IS_QUEUED, nullptr, &queued, &size);
            e != GC_ERR_SUCCESS) {
            return e;
        }
        if (!piNumParts) {
            return GC_ERR_INVALID_PARAMETER;
        }
        *piNumParts = 0; // not a multi-part payload
        return GC_ERR_SUCCESS;
    });
}

// DSGetNumBufferParts reports 0 parts, so no index can be in range. The other arguments are
// therefore not looked at, and any open stream gets the same answer.
GC_API DSGetBufferPartInfo(DS_HANDLE hDataStream, BUFFER_HANDLE /*hBuffer*/, uint32_t /*iPartIndex*/,
                           BUFFER_PART_INFO_CMD /*iInfoCmd*/, INFO_DATATYPE* /*piType*/, void* /*pBuffer*/,
                           size_t* /*piSize*/) {
    return call("DSGetBufferPartInfo", [&]() -> GC_ERROR {
        const auto stream = find<StreamModule>(hDataStream);
        if (!stream) {
            return badHandle("data stream");
        }
        return explain(GC_ERR_INVALID_INDEX, "single-part payloads have no parts");
    });
}

} // extern "C"
