// The exported C calls: each checks its arguments, finds its objects by handle and calls the C++ side.
#include "api/guarded.h"
#include "api/info_writer.h"
#include "api/opening.h"
#include "api/producer_description.h"
#include "api/system.h"
#include "corvan.h"
#include "device/device.h"
#include "device/heartbeat.h"
#include "discovery/interface_session.h"
#include "handles/handle_table.h"
#include "stream/stream.h"

#include <cstring>

using namespace corvan;

namespace {

// Handles from callers are resolved through this one process-wide table, whichever producer they
// came from. A lookup gives a shared_ptr, so an object found at the start of a call lives until
// that call returns, even when another thread removes its handle in between.
HandleTable& table() {
    return HandleTable::global();
}

// A register space: the producer's own or a device's.
struct Port {
    // At most one of the two pointers is set, because a handle names one object of one kind. Both
    // stay null for a handle that is neither a system nor a device, and the callers turn that into
    // InvalidHandle.
    std::shared_ptr<System> system;
    std::shared_ptr<Device> device;
};
// Looks the same handle up once per kind; the lookup for the wrong kind gives null. Callers then
// pick their branch by testing system first.
Port findPort(uint32_t handle) {
    return {table().find<System>(handle), table().find<Device>(handle)};
}

} // namespace

extern "C" {

CORVAN_API const char* GCErrorName(GC_ERROR iError) {
    return statusName(iError);
}

CORVAN_API GC_ERROR GCGetLastError(GC_ERROR* piErrorCode, char* sErrText, uint32_t* piSize) {
    if (!piErrorCode || !piSize) {
        return GC_ERR_INVALID_PARAMETER;
    }
    // Reporting must not overwrite what it reports, so this call records no failure of its own.
    const LastError copy = lastError();
    *piErrorCode = copy.code;
    // The return value tells only how the copying of the text went. The code was stored before
    // this, so a size query with sErrText NULL, or a call with too little room, still delivers it.
    return static_cast<GC_ERROR>(writeText(copy.text, sErrText, piSize));
}

CORVAN_API GC_ERROR TLOpen(TL_HANDLE* phTL) {
    return guarded("TLOpen", [&] { return phTL ? openSystem(*phTL) : Status::InvalidParameter; });
}

CORVAN_API GC_ERROR TLClose(TL_HANDLE hTL) {
    return guarded("TLClose", [&] {
        // The handle goes first and the object is closed second. New calls are refused from this
        // point on, and of two threads closing the same handle only one receives the object, so
        // close() runs once per handle.
        const auto object = table().remove(hTL, ObjectKind::System);
        if (!object) {
            return Status::InvalidHandle;
        }
        // The downcast is valid because remove() was asked for this kind of object and would have
        // given null for another.
        std::static_pointer_cast<System>(object)->close();
        return Status::Success;
    });
}

// This call refreshes the adapter list, whereas TLGetInterfaceName reads the list as it stands. A
// caller can therefore count once and then walk the indexes without the list being renewed by its
// own name calls.
CORVAN_API GC_ERROR TLGetNumInterfaces(TL_HANDLE hTL, uint32_t* piNumIfaces) {
    return guarded("TLGetNumInterfaces", [&] {
        const auto system = table().find<System>(hTL);
        if (!system) {
            return Status::InvalidHandle;
        }
        if (!piNumIfaces) {
            return Status::InvalidParameter;
        }
        *piNumIfaces = static_cast<uint32_t>(system->refreshInterfaces()->adapters().size());
        return Status::Success;
    });
}

CORVAN_API GC_ERROR TLGetInterfaceName(TL_HANDLE hTL, uint32_t iIndex, char* sIfaceName, uint32_t* piSize) {
    return guarded("TLGetInterfaceName", [&] {
        const auto system = table().find<System>(hTL);
        if (!system) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        // The range check and the indexing go through this one pointer. Asking the system twice
        // could pair the size of one list with an element of another if a different thread
        // refreshed in between.
        const auto discovery = system->discovery();
        if (iIndex >= discovery->adapters().size()) {
            return Status::InvalidId;
        }
        return writeText(discovery->adapters()[iIndex].displayName(), sIfaceName, piSize);
    });
}

CORVAN_API GC_ERROR TLOpenInterface(TL_HANDLE hTL, const char* sIfaceName, IF_HANDLE* phIface) {
    return guarded("TLOpenInterface", [&] {
        if (!table().find<System>(hTL)) {
            return Status::InvalidHandle;
        }
        if (!sIfaceName || !phIface) {
            return Status::InvalidParameter;
        }
        return openInterface(hTL, sIfaceName, *phIface);
    });
}

CORVAN_API GC_ERROR TLCloseInterface(IF_HANDLE hIface) {
    // Unlike a system, device or stream, a session has no closing step: dropping its table entry
    // is enough. A call that already found the session keeps its own reference and can finish.
    return guarded("TLCloseInterface", [&] {
        return table().remove(hIface, ObjectKind::Interface) ? Status::Success : Status::InvalidHandle;
    });
}

CORVAN_API GC_ERROR TLGetNumDevices(IF_HANDLE hIface, uint32_t* piNumDevices) {
    return guarded("TLGetNumDevices", [&] {
        const auto session = table().find<InterfaceSession>(hIface);
        if (!session) {
            return Status::InvalidHandle;
        }
        if (!piNumDevices) {
            return Status::InvalidParameter;
        }
        return session->deviceCount(*piNumDevices);
    });
}

CORVAN_API GC_ERROR IFGetInfo(IF_HANDLE hIface, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                              uint32_t* piSize) {
    return guarded("IFGetInfo", [&] {
        const auto session = table().find<InterfaceSession>(hIface);
        if (!session) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        if (iInfoCmd != CORVAN_IF_INFO_DISCOVERY_DROPS) {
            return Status::InvalidId;
        }
        // The type is stored before the value is written, so a size query or a call with too
        // little room learns it as well. An unknown id has returned by now and leaves *piType
        // alone.
        setType(piType, CORVAN_INFO_UINT64);
        return writeValue(session->discoveryDrops(), pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR TLGetDeviceName(IF_HANDLE hIface, uint32_t iIndex, char* sDeviceName, uint32_t* piSize) {
    return guarded("TLGetDeviceName", [&] {
        const auto session = table().find<InterfaceSession>(hIface);
        if (!session) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        std::string name;
        // The index counts within the session's current device list. A TLGetNumDevices between two
        // name calls may run a new discovery, so indexes from before it shouldn't be reused after
        // it.
        if (Status s = session->deviceName(iIndex, name); !ok(s)) {
            return s;
        }
        return writeText(name, sDeviceName, piSize);
    });
}

CORVAN_API GC_ERROR TLGetDeviceInfo(IF_HANDLE hIface, uint32_t iIndex, int32_t iInfoCmd, int32_t* piType,
                                    void* pBuffer, uint32_t* piSize) {
    return guarded("TLGetDeviceInfo", [&] {
        const auto session = table().find<InterfaceSession>(hIface);
        if (!session) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        std::string text;
        if (Status s = session->deviceInfo(iIndex, iInfoCmd, text); !ok(s)) {
            return s;
        }
        if (piType) {
            *piType = CORVAN_INFO_STRING;
        }
        return writeText(text, pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR TLOpenDevice(IF_HANDLE hIface, const char* sDeviceName, int32_t iOpenFlags,
                                 DEV_HANDLE* phDevice) {
    return guarded("TLOpenDevice", [&] {
        if (!table().find<InterfaceSession>(hIface)) {
            return Status::InvalidHandle;
        }
        if (!sDeviceName || !phDevice) {
            return Status::InvalidParameter;
        }
        return openDevice(hIface, sDeviceName, iOpenFlags, *phDevice);
    });
}

CORVAN_API GC_ERROR DevClose(DEV_HANDLE hDevice) {
    return guarded("DevClose", [&] {
        // As in TLClose, the handle is withdrawn before the object is shut down, so no new call
        // can begin on a device whose streams and control channel are being closed.
        const auto object = table().remove(hDevice, ObjectKind::Device);
        if (!object) {
            return Status::InvalidHandle;
        }
        std::static_pointer_cast<Device>(object)->close();
        return Status::Success;
    });
}

CORVAN_API GC_ERROR DevGetInfo(DEV_HANDLE hDevice, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                               uint32_t* piSize) {
    return guarded("DevGetInfo", [&] {
        const auto device = table().find<Device>(hDevice);
        if (!device) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        std::string text;
        // The text goes into a local string first. A rejected id thus returns before *piType or
        // the caller's buffer is touched.
        if (Status s = device->info(iInfoCmd, text); !ok(s)) {
            return s;
        }
        setType(piType, CORVAN_INFO_STRING);
        return writeText(text, pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR GCInfo(uint32_t hReserved, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                           uint32_t* piSize) {
    return guarded("GCInfo", [&] {
        // There is no object behind this call and no table lookup, so it works before the first
        // TLOpen.
        if (hReserved != 0) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        const char* text = nullptr;
        switch (iInfoCmd) {
        case CORVAN_GC_INFO_VENDOR:
            text = "Dalo";
            break;
        case CORVAN_GC_INFO_MODEL:
            text = "Corvan";
            break;
        // Must agree with the producer's version register at 0x0000, which packs the same three
        // numbers as major << 16 | minor << 8 | patch: 1.1.4 corresponds to 0x00010104.
        case CORVAN_GC_INFO_VERSION:
            text = "1.1.4";
            break;
        default:
            return Status::InvalidId;
        }
        setType(piType, CORVAN_INFO_STRING);
        // Sizes count the terminating NUL. For the model name "Corvan", six characters, a NULL
        // pBuffer gives *piSize = 7 and success, while a room of 6 gives InvalidBufferSize, again
        // with 7.
        return writeText(text, pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR GCGetURL(PORT_HANDLE hPort, char* sURL, uint32_t* piSize, uint32_t iUrlKind) {
    return guarded("GCGetURL", [&] {
        const Port port = findPort(hPort);
        if (!port.system && !port.device) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        if (iUrlKind != CORVAN_URL_DESCRIPTION) {
            return Status::InvalidId;
        }
        std::string url;
        // The producer's URL is built locally and has no failure path. The device branch can fail,
        // and then its status is returned and the caller's size is left alone.
        if (port.system) {
            url = producerDescriptionUrl();
        } else if (Status s = port.device->descriptionUrl(url); !ok(s)) {
            return s;
        }
        return writeText(url, sURL, piSize);
    });
}

CORVAN_API GC_ERROR GCReadData(PORT_HANDLE hPort, uint64_t iAddress, void* pBuffer, uint32_t* piSize) {
    return guarded("GCReadData", [&] {
        const Port port = findPort(hPort);
        if (!port.system && !port.device) {
            return Status::InvalidHandle;
        }
        // A NULL buffer is an error here and not a size query: the caller decides how many bytes
        // to read, so there is no size to report.
        if (!pBuffer || !piSize) {
            return Status::InvalidParameter;
        }
        // The span takes its length from *piSize before that is overwritten below with the bytes
        // done, on failure too. If 1024 bytes are asked for and the read stops after 512, *piSize
        // comes back as 512, so a caller that retries has to set it again.
        const std::span<uint8_t> out(static_cast<uint8_t*>(pBuffer), *piSize);
        size_t done = 0;
        const Status s = port.system ? port.system->settings()->read(iAddress, out, done)
                                     : port.device->read(iAddress, out, done);
        *piSize = static_cast<uint32_t>(done);
        return s;
    });
}

CORVAN_API GC_ERROR GCWriteData(PORT_HANDLE hPort, uint64_t iAddress, const void* pBuffer, uint32_t* piSize) {
    return guarded("GCWriteData", [&] {
        const Port port = findPort(hPort);
        if (!port.system && !port.device) {
            return Status::InvalidHandle;
        }
        if (!pBuffer || !piSize) {
            return Status::InvalidParameter;
        }
        const std::span<const uint8_t> data(static_cast<const uint8_t*>(pBuffer), *piSize);
        size_t done = 0;
        // After a failure part-way, *piSize tells how many bytes were written before it. Nothing
        // here takes those back, so the target may hold a mix of new and old values.
        const Status s = port.system ? port.system->settings()->write(iAddress, data, done)
                                     : port.device->write(iAddress, data, done);
        *piSize = static_cast<uint32_t>(done);
        return s;
    });
}

CORVAN_API GC_ERROR DevCreateDataStream(DEV_HANDLE hDevice, uint32_t iStreamIndex, DS_HANDLE* phStream) {
    return guarded("DevCreateDataStream", [&] {
        const auto device = table().find<Device>(hDevice);
        if (!device) {
            return Status::InvalidHandle;
        }
        if (!phStream) {
            return Status::InvalidParameter;
        }
        // The device creates the stream's handle itself and stores it through the reference,
        // whereas TLOpenDevice adds its object to the table in this file.
        return device->createStream(iStreamIndex, *phStream);
    });
}

CORVAN_API GC_ERROR DSAnnounceBuffer(DS_HANDLE hStream, void* pBuffer, uint32_t iSize, void* pPrivate,
                                     BUFFER_HANDLE* phBuffer) {
    return guarded("DSAnnounceBuffer", [&] {
        const auto stream = table().find<Stream>(hStream);
        if (!stream) {
            return Status::InvalidHandle;
        }
        if (!pBuffer || iSize == 0 || !phBuffer) {
            return Status::InvalidParameter;
        }
        // phBuffer was checked above because it is handed on as a reference, which can't express
        // "not wanted".
        return stream->announce(pBuffer, iSize, pPrivate, *phBuffer);
    });
}

CORVAN_API GC_ERROR DSQueueBuffer(DS_HANDLE hStream, BUFFER_HANDLE hBuffer) {
    return guarded("DSQueueBuffer", [&] {
        const auto stream = table().find<Stream>(hStream);
        // Only the stream handle is resolved here. The buffer handle goes on as a number, and the
        // stream judges whether it names one of its buffers and whether that buffer may be queued
        // now.
        return stream ? stream->queue(hBuffer) : Status::InvalidHandle;
    });
}

CORVAN_API GC_ERROR DSRevokeBuffer(DS_HANDLE hStream, BUFFER_HANDLE hBuffer, void** ppBuffer,
                                   void** ppPrivate) {
    return guarded("DSRevokeBuffer", [&] {
        const auto stream = table().find<Stream>(hStream);
        // Both output pointers are passed on unchecked because the caller may leave either NULL;
        // the stream has to test them before writing.
        return stream ? stream->revoke(hBuffer, ppBuffer, ppPrivate) : Status::InvalidHandle;
    });
}

CORVAN_API GC_ERROR DSStartAcquisition(DS_HANDLE hStream, uint32_t iFlags, uint64_t iNumToAcquire) {
    return guarded("DSStartAcquisition", [&] {
        const auto stream = table().find<Stream>(hStream);
        if (!stream) {
            return Status::InvalidHandle;
        }
        if (iFlags != 0) {
            return Status::InvalidParameter;
        }
        // A frame count of 0 isn't caught here; refusing it is left to the stream, together with
        // the check for an acquisition that is already running.
        return stream->startAcquisition(iNumToAcquire);
    });
}

CORVAN_API GC_ERROR DSStopAcquisition(DS_HANDLE hStream, uint32_t iFlags) {
    return guarded("DSStopAcquisition", [&] {
        const auto stream = table().find<Stream>(hStream);
        if (!stream) {
            return Status::InvalidHandle;
        }
        if (iFlags != 0) {
            return Status::InvalidParameter;
        }
        // There is no check for a running acquisition, since stopping an idle stream is allowed
        // and still empties the queues.
        return stream->stopAcquisition();
    });
}

CORVAN_API GC_ERROR DSGetBufferInfo(DS_HANDLE hStream, BUFFER_HANDLE hBuffer, int32_t iInfoCmd,
                                    int32_t* piType, void* pBuffer, uint32_t* piSize) {
    return guarded("DSGetBufferInfo", [&] {
        const auto stream = table().find<Stream>(hStream);
        if (!stream) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        // The values below come from this local slot, filled in one call. Each DSGetBufferInfo
        // takes a new snapshot, however, so width and height asked for in two calls describe the
        // same frame only if the buffer isn't queued and filled again in between. Read what is
        // needed before requeueing.
        BufferSlot slot;
        if (Status s = stream->bufferSnapshot(hBuffer, slot); !ok(s)) {
            return s;
        }
        const FrameInfo& f = slot.info;
        uint64_t value = 0;
        // The two pointer ids return from inside the switch because their type and size differ.
        // The other ids are widened to uint64_t and share the write after the switch, so a new
        // numeric id needs only a case that sets value.
        switch (iInfoCmd) {
        case CORVAN_BUFFER_INFO_BASE:
            setType(piType, CORVAN_INFO_PTR);
            return writeValue(static_cast<void*>(slot.memory), pBuffer, piSize);
        case CORVAN_BUFFER_INFO_USER_PTR:
            setType(piType, CORVAN_INFO_PTR);
            return writeValue(slot.userPointer, pBuffer, piSize);
        case CORVAN_BUFFER_INFO_SIZE:
            value = slot.size;
            break;
        case CORVAN_BUFFER_INFO_FRAME_ID:
            value = f.blockId;
            break;
        case CORVAN_BUFFER_INFO_TIMESTAMP:
            value = f.timestamp;
            break;
        case CORVAN_BUFFER_INFO_PIXEL_FORMAT:
            value = f.pixelFormat;
            break;
        // The id asks the opposite of complete(), hence 0 for a complete frame and 1 otherwise.
        case CORVAN_BUFFER_INFO_IS_INCOMPLETE:
            value = f.complete() ? 0 : 1;
            break;
        case CORVAN_BUFFER_INFO_SIZE_FILLED:
            value = f.bytesFilled;
            break;
        case CORVAN_BUFFER_INFO_PACKETS_MISSING:
            value = f.packetsMissing;
            break;
        case CORVAN_BUFFER_INFO_WIDTH:
            value = f.width;
            break;
        case CORVAN_BUFFER_INFO_HEIGHT:
            value = f.height;
            break;
        case CORVAN_BUFFER_INFO_OFFSET_X:
            value = f.offsetX;
            break;
        case CORVAN_BUFFER_INFO_OFFSET_Y:
            value = f.offsetY;
            break;
        // The enumerator's number goes out without a mapping, so the C++ values have to stay equal
        // to the CORVAN_FRAME_* constants; an oversize frame, for example, must be 3.
        case CORVAN_BUFFER_INFO_STATUS:
            value = static_cast<uint64_t>(f.status);
            break;
        default:
            return Status::InvalidId;
        }
        setType(piType, CORVAN_INFO_UINT64);
        return writeValue(value, pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR DSGetStreamInfo(DS_HANDLE hStream, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                                    uint32_t* piSize) {
    return guarded("DSGetStreamInfo", [&] {
        const auto stream = table().find<Stream>(hStream);
        if (!stream) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        uint64_t value = 0;
        // The stream decides which ids exist, so a new statistic needs no change here as long as
        // it fits a uint64_t.
        if (Status s = stream->streamInfo(iInfoCmd, value); !ok(s)) {
            return s;
        }
        setType(piType, CORVAN_INFO_UINT64);
        return writeValue(value, pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR DSClose(DS_HANDLE hStream) {
    return guarded("DSClose", [&] {
        // Withdrawing the handle first keeps other threads from queueing buffers or starting
        // acquisition through it while close() shuts the stream down.
        const auto object = table().remove(hStream, ObjectKind::Stream);
        if (!object) {
            return Status::InvalidHandle;
        }
        std::static_pointer_cast<Stream>(object)->close();
        return Status::Success;
    });
}

CORVAN_API GC_ERROR GCRegisterEvent(DS_HANDLE hStream, int32_t iEventKind, int iEventFd,
                                    EVENT_HANDLE* phEvent) {
    return guarded("GCRegisterEvent", [&] {
        const auto stream = table().find<Stream>(hStream);
        const auto device = stream ? nullptr : table().find<Device>(hStream);
        if (!stream && !device) {
            return Status::InvalidHandle;
        }
        if (iEventKind != (stream ? CORVAN_EVENT_NEW_BUFFER : CORVAN_EVENT_MODULE)) {
            return Status::InvalidId;
        }
        if (iEventFd < 0 || !phEvent) {
            return Status::InvalidParameter;
        }
        return stream ? stream->registerEvent(iEventFd, *phEvent) : device->registerEvent(iEventFd, *phEvent);
    });
}

CORVAN_API GC_ERROR GCGetEventData(EVENT_HANDLE hEvent, void* pBuffer, uint32_t* piSize) {
    return guarded("GCGetEventData", [&] {
        const auto event = table().find<EventRef>(hEvent);
        const auto stream = event ? event->stream.lock() : nullptr;
        const auto device = event ? event->device.lock() : nullptr;
        if (!stream && !device) {
            return Status::InvalidHandle;
        }
        if (!piSize) {
            return Status::InvalidParameter;
        }
        const uint32_t needed = stream ? sizeof(BUFFER_HANDLE) : sizeof(CORVAN_DEVICE_EVENT_DATA);
        if (!pBuffer) {
            *piSize = needed;
            return Status::Success;
        }
        if (*piSize < needed) {
            *piSize = needed;
            return Status::InvalidBufferSize;
        }
        if (device) {
            DeviceEvent lost;
            if (Status s = device->takeEvent(lost); !ok(s)) {
                return s;
            }
            const bool control = lost.loss == DeviceLoss::ControlLost;
            CORVAN_DEVICE_EVENT_DATA data{};
            data.iEventId = CORVAN_DEVICE_EVENT_LOST;
            data.iReason = control ? CORVAN_DEVICE_LOST_CONTROL : CORVAN_DEVICE_LOST_NOT_ANSWERING;
            data.iCode = static_cast<GC_ERROR>(lost.code);
            data.iTimestampNs = lost.noticedNs;
            const char* text = control ? "control lost" : "device not answering";
            std::memcpy(data.sText, text, std::strlen(text) + 1);
            return writeValue(data, pBuffer, piSize);
        }
        uint32_t buffer = 0;
        if (Status s = stream->takeFilled(buffer); !ok(s)) {
            return s;
        }
        return writeValue(buffer, pBuffer, piSize);
    });
}

CORVAN_API GC_ERROR GCUnregisterEvent(EVENT_HANDLE hEvent, int32_t iEventKind) {
    return guarded("GCUnregisterEvent", [&] {
        const auto event = table().find<EventRef>(hEvent);
        const auto stream = event ? event->stream.lock() : nullptr;
        const auto device = event ? event->device.lock() : nullptr;
        if (!stream && !device) {
            return Status::InvalidHandle;
        }
        if (iEventKind != (stream ? CORVAN_EVENT_NEW_BUFFER : CORVAN_EVENT_MODULE)) {
            return Status::InvalidId;
        }
        return stream ? stream->unregisterEvent(hEvent) : device->unregisterEvent(hEvent);
    });
}

} // extern "C"
