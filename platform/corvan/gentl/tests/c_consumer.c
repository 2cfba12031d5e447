/* A GenTL consumer in C that knows only the GenTL declarations: it loads the .cti named on the command
 * line, walks every interface and prints one line per device ("<interface id>|<device id>|<vendor>|<model>").
 * Exit status 0 when the walk worked, 1 otherwise. */
#include <corvan_gentl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Loads the library named on the command line, looks up the calls it needs by name and walks from
   the system through its interfaces to their devices. Handles pass downwards: the system handle
   lists and opens interfaces, and each interface handle lists devices and answers questions about
   them. A list is updated before it is counted, because the indices that follow refer to the
   updated list. Results go to stdout and failures to stderr, and the first failure ends the walk. */
#define RESOLVE(name) P##name name = (P##name)dlsym(library, #name)

/* Returns 1 so that main can report and leave in a single return statement. */
static int failed(const char* what, GC_ERROR code) {
    fprintf(stderr, "c_consumer: %s failed: %d\n", what, (int)code);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: c_consumer <file.cti>\n");
        return 1;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "c_consumer: %s\n", dlerror());
        return 1;
    }
    /* RESOLVE(TLOpen) declares a local TLOpen of type PTLOpen, set from dlsym(library, "TLOpen"),
       so the macro needs a variable named library in scope. */
    RESOLVE(GCInitLib);
    RESOLVE(GCCloseLib);
    RESOLVE(TLOpen);
    RESOLVE(TLClose);
    RESOLVE(TLUpdateInterfaceList);
    RESOLVE(TLGetNumInterfaces);
    RESOLVE(TLGetInterfaceID);
    RESOLVE(TLOpenInterface);
    RESOLVE(IFUpdateDeviceList);
    RESOLVE(IFGetNumDevices);
    RESOLVE(IFGetDeviceID);
    RESOLVE(IFGetDeviceInfo);
    RESOLVE(IFClose);
    /* dlsym gives NULL for an unknown name, so the whole set is checked before the first call
       through a pointer. */
    if (!GCInitLib || !GCCloseLib || !TLOpen || !TLClose || !TLUpdateInterfaceList || !TLGetNumInterfaces ||
        !TLGetInterfaceID || !TLOpenInterface || !IFUpdateDeviceList || !IFGetNumDevices || !IFGetDeviceID ||
        !IFGetDeviceInfo || !IFClose) {
        fprintf(stderr, "c_consumer: a GenTL call is missing\n");
        return 1;
    }
    GC_ERROR e = GCInitLib();
    if (e != GC_ERR_SUCCESS)
        return failed("GCInitLib", e);
    TL_HANDLE tl = GENTL_INVALID_HANDLE;
    if ((e = TLOpen(&tl)) != GC_ERR_SUCCESS)
        return failed("TLOpen", e);
    if ((e = TLUpdateInterfaceList(tl, NULL, 1000)) != GC_ERR_SUCCESS)
        return failed("TLUpdateInterfaceList", e);
    uint32_t interfaces = 0;
    if ((e = TLGetNumInterfaces(tl, &interfaces)) != GC_ERR_SUCCESS)
        return failed("TLGetNumInterfaces", e);
    for (uint32_t i = 0; i < interfaces; ++i) {
        char ifaceId[256];
        size_t size = sizeof ifaceId;
        IF_HANDLE iface = GENTL_INVALID_HANDLE;
        if ((e = TLGetInterfaceID(tl, i, ifaceId, &size)) != GC_ERR_SUCCESS)
            return failed("TLGetInterfaceID", e);
        if ((e = TLOpenInterface(tl, ifaceId, &iface)) != GC_ERR_SUCCESS)
            return failed("TLOpenInterface", e);
        if ((e = IFUpdateDeviceList(iface, NULL, 1000)) != GC_ERR_SUCCESS)
            return failed("IFUpdateDeviceList", e);
        uint32_t devices = 0;
        if ((e = IFGetNumDevices(iface, &devices)) != GC_ERR_SUCCESS)
            return failed("IFGetNumDevices", e);
        for (uint32_t d = 0; d < devices; ++d) {
            char id[256];
            char vendor[64];
            char model[64];
            /* size goes in as the room and comes back as the length used, so it is set again
               before each query. */
            size = sizeof id;
            if ((e = IFGetDeviceID(iface, d, id, &size)) != GC_ERR_SUCCESS)
                return failed("IFGetDeviceID", e);
            size = sizeof vendor;
            INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
            /* The type is asked for here and left out (NULL) for the model below: the producer has
               to accept both forms. */
            if ((e = IFGetDeviceInfo(iface, id, DEVICE_INFO_VENDOR, &type, vendor, &size)) !=
                    GC_ERR_SUCCESS ||
                type != INFO_DATATYPE_STRING)
                return failed("IFGetDeviceInfo(DEVICE_INFO_VENDOR)", e);
            size = sizeof model;
            if ((e = IFGetDeviceInfo(iface, id, DEVICE_INFO_MODEL, NULL, model, &size)) != GC_ERR_SUCCESS)
                return failed("IFGetDeviceInfo(DEVICE_INFO_MODEL)", e);
            printf("%s|%s|%s|%s\n", ifaceId, id, vendor, model);
        }
        /* Closing runs in the reverse order of opening. dlclose comes last because the function
           pointers lead into the library. */
        IFClose(iface);
    }
    TLClose(tl);
    GCCloseLib();
    dlclose(library);
    return 0;
}
