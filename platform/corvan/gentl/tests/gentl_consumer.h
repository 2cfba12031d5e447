// A GenTL consumer of our own, written against corvan_gentl.h only: it loads a .cti with dlopen and reaches
// every call through dlsym, as any consumer does. Test helper.
#pragma once

#include <corvan_gentl.h>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace corvan::gentl::test {

// Loads one producer library and holds a typed pointer for each of its calls, so that a test can
// write gc.TLOpen(&tl) as if it were linked against it. The constructor opens the library and
// fills the pointers; a call that cannot be found makes it throw, so a constructed object has no
// null pointer among them. The object owns the dlopen handle and gives it back when destroyed,
// after which the pointers must not be used. Starting and ending the producer with GCInitLib and
// GCCloseLib is left to the user.
class Consumer {
public:
    // The pointers are set to null first and library_ is opened next, before the body runs, so
    // resolve() can rely on it. RTLD_NOW brings a missing dependency to light here instead of at a
    // later call, and RTLD_LOCAL keeps the exports of one loaded library from being used to
    // satisfy another.
    explicit Consumer(const std::string& path) : library_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!library_) {
            throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
        }
// CORVAN_RESOLVE(TLOpen) becomes TLOpen = resolve<PTLOpen>("TLOpen"). A new call needs a line here
// and a member of the same name below.
#define CORVAN_RESOLVE(name) name = resolve<P##name>(#name)
        CORVAN_RESOLVE(GCInitLib);
        CORVAN_RESOLVE(GCCloseLib);
        CORVAN_RESOLVE(GCGetInfo);
        CORVAN_RESOLVE(GCGetLastError);
        CORVAN_RESOLVE(GCReadPort);
        CORVAN_RESOLVE(GCWritePort);
        CORVAN_RESOLVE(GCGetPortURL);
        CORVAN_RESOLVE(GCGetPortInfo);
        CORVAN_RESOLVE(GCGetNumPortURLs);
        CORVAN_RESOLVE(GCGetPortURLInfo);
        CORVAN_RESOLVE(GCReadPortStacked);
        CORVAN_RESOLVE(GCWritePortStacked);
        CORVAN_RESOLVE(GCRegisterEvent);
        CORVAN_RESOLVE(GCUnregisterEvent);
        CORVAN_RESOLVE(EventGetData);
        CORVAN_RESOLVE(EventGetDataInfo);
        CORVAN_RESOLVE(EventGetInfo);
        CORVAN_RESOLVE(EventFlush);
        CORVAN_RESOLVE(EventKill);
        CORVAN_RESOLVE(TLOpen);
        CORVAN_RESOLVE(TLClose);
        CORVAN_RESOLVE(TLGetInfo);
        CORVAN_RESOLVE(TLGetNumInterfaces);
        CORVAN_RESOLVE(TLGetInterfaceID);
        CORVAN_RESOLVE(TLGetInterfaceInfo);
        CORVAN_RESOLVE(TLOpenInterface);
        CORVAN_RESOLVE(TLUpdateInterfaceList);
        CORVAN_RESOLVE(IFClose);
        CORVAN_RESOLVE(IFGetInfo);
        CORVAN_RESOLVE(IFGetNumDevices);
        CORVAN_RESOLVE(IFGetDeviceID);
        CORVAN_RESOLVE(IFUpdateDeviceList);
        CORVAN_RESOLVE(IFGetDeviceInfo);
        CORVAN_RESOLVE(IFOpenDevice);
        CORVAN_RESOLVE(IFGetParentTL);
        CORVAN_RESOLVE(DevGetPort);
        CORVAN_RESOLVE(DevGetNumDataStreams);
        CORVAN_RESOLVE(DevGetDataStreamID);
        CORVAN_RESOLVE(DevOpenDataStream);
        CORVAN_RESOLVE(DevGetInfo);
        CORVAN_RESOLVE(DevClose);
        CORVAN_RESOLVE(DevGetParentIF);
        CORVAN_RESOLVE(DSAnnounceBuffer);
        CORVAN_RESOLVE(DSAllocAndAnnounceBuffer);
        CORVAN_RESOLVE(DSFlushQueue);
        CORVAN_RESOLVE(DSStartAcquisition);
        CORVAN_RESOLVE(DSStopAcquisition);
        CORVAN_RESOLVE(DSGetInfo);
        CORVAN_RESOLVE(DSGetBufferID);
        CORVAN_RESOLVE(DSClose);
        CORVAN_RESOLVE(DSRevokeBuffer);
        CORVAN_RESOLVE(DSQueueBuffer);
        CORVAN_RESOLVE(DSGetBufferInfo);
        CORVAN_RESOLVE(DSGetParentDev);
        CORVAN_RESOLVE(DSGetBufferChunkData);
        CORVAN_RESOLVE(DSGetNumBufferParts);
        CORVAN_RESOLVE(DSGetBufferPartInfo);
#undef CORVAN_RESOLVE
    }
    // The loader counts its dlopen calls, so when two objects hold the same file, destroying one
    // leaves the library loaded for the other. GCCloseLib is not called here.
    ~Consumer() {
        ::dlclose(library_);
    }
    // A copy would close the same dlopen handle a second time.
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    // The calling thread's last error text.
    std::string lastErrorText(GC_ERROR& code) const {
        // Zero-filled, so the text ends in a NUL even where the call writes less than the whole
        // array.
        char text[512] = {};
        size_t size = sizeof text;
        code = 0;
        // Failure comes back as a text in parentheses, which a test's search for a call name or
        // error name then shows in its message.
        if (GCGetLastError(&code, text, &size) != GC_ERR_SUCCESS) {
            return "(GCGetLastError failed)";
        }
        return text;
    }

    // Each member has the name of the export it points to, and its type is that name with a P in
    // front; CORVAN_RESOLVE depends on both.
    PGCInitLib GCInitLib{};
    PGCCloseLib GCCloseLib{};
    PGCGetInfo GCGetInfo{};
    PGCGetLastError GCGetLastError{};
    PGCReadPort GCReadPort{};
    PGCWritePort GCWritePort{};
    PGCGetPortURL GCGetPortURL{};
    PGCGetPortInfo GCGetPortInfo{};
    PGCGetNumPortURLs GCGetNumPortURLs{};
    PGCGetPortURLInfo GCGetPortURLInfo{};
    PGCReadPortStacked GCReadPortStacked{};
    PGCWritePortStacked GCWritePortStacked{};
    PGCRegisterEvent GCRegisterEvent{};
    PGCUnregisterEvent GCUnregisterEvent{};
    PEventGetData EventGetData{};
    PEventGetDataInfo EventGetDataInfo{};
    PEventGetInfo EventGetInfo{};
    PEventFlush EventFlush{};
    PEventKill EventKill{};
    PTLOpen TLOpen{};
    PTLClose TLClose{};
    PTLGetInfo TLGetInfo{};
    PTLGetNumInterfaces TLGetNumInterfaces{};
    PTLGetInterfaceID TLGetInterfaceID{};
    PTLGetInterfaceInfo TLGetInterfaceInfo{};
    PTLOpenInterface TLOpenInterface{};
    PTLUpdateInterfaceList TLUpdateInterfaceList{};
    PIFClose IFClose{};
    PIFGetInfo IFGetInfo{};
    PIFGetNumDevices IFGetNumDevices{};
    PIFGetDeviceID IFGetDeviceID{};
    PIFUpdateDeviceList IFUpdateDeviceList{};
    PIFGetDeviceInfo IFGetDeviceInfo{};
    PIFOpenDevice IFOpenDevice{};
    PIFGetParentTL IFGetParentTL{};
    PDevGetPort DevGetPort{};
    PDevGetNumDataStreams DevGetNumDataStreams{};
    PDevGetDataStreamID DevGetDataStreamID{};
    PDevOpenDataStream DevOpenDataStream{};
    PDevGetInfo DevGetInfo{};
    PDevClose DevClose{};
    PDevGetParentIF DevGetParentIF{};
    PDSAnnounceBuffer DSAnnounceBuffer{};
    PDSAllocAndAnnounceBuffer DSAllocAndAnnounceBuffer{};
    PDSFlushQueue DSFlushQueue{};
    PDSStartAcquisition DSStartAcquisition{};
    PDSStopAcquisition DSStopAcquisition{};
    PDSGetInfo DSGetInfo{};
    PDSGetBufferID DSGetBufferID{};
    PDSClose DSClose{};
    PDSRevokeBuffer DSRevokeBuffer{};
    PDSQueueBuffer DSQueueBuffer{};
    PDSGetBufferInfo DSGetBufferInfo{};
    PDSGetParentDev DSGetParentDev{};
    PDSGetBufferChunkData DSGetBufferChunkData{};
    PDSGetNumBufferParts DSGetNumBufferParts{};
    PDSGetBufferPartInfo DSGetBufferPartInfo{};

private:
    // Looks the name up and casts it to the pointer type F. Nothing checks that F matches the
    // function's real signature; that rests on the declarations in corvan_gentl.h.
    template <class F>
    F resolve(const char* name) {
        void* symbol = ::dlsym(library_, name);
        if (!symbol) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return reinterpret_cast<F>(symbol);
    }
    void* library_;
};

} // namespace corvan::gentl::test
