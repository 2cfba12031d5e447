/* corvan.h - C interface of Corvan, the GigE Vision transport-layer producer (libcorvan.so). */
#ifndef CORVAN_H
#define CORVAN_H

/*
 * Overview
 * --------
 * The producer reaches GigE Vision cameras over UDP: GVCP (port 3956) for discovery and register
 * access, GVSP for image streams. Its objects form a tree:
 *
 *   system (TLOpen) -> interfaces (one per IPv4 adapter) -> devices -> data streams -> buffers
 *                                                                       -> events
 *
 * Handles. Every object is named by an opaque 32-bit handle drawn from one table with generation
 * counters. 0 is never a valid handle. A closed, stale (its slot reused), forged or wrong-kind handle
 * gives GC_ERR_INVALID_HANDLE; it never crashes.
 *
 * Results. Every call returns a GC_ERROR: 0 (GC_ERR_SUCCESS) or one of the negative codes below.
 * GCErrorName() gives a code's name; GCGetLastError() gives the text of the calling thread's last failure.
 *
 * Size-query convention (all calls with a `void* pBuffer, uint32_t* piSize` pair, and the name calls):
 *   - *piSize is an in/out byte count: on entry the room in pBuffer, on success the bytes written.
 *   - pBuffer == NULL: nothing is written, *piSize receives the bytes needed, result GC_ERR_SUCCESS.
 *   - room too small: nothing is written, *piSize receives the bytes needed, GC_ERR_INVALID_BUFFER_SIZE.
 *   - strings are NUL-terminated and their size counts the terminating NUL.
 *   - piType, where present, may be NULL; otherwise it receives a CORVAN_INFO_* data type.
 *   - piSize == NULL gives GC_ERR_INVALID_PARAMETER.
 *
 * Thread safety. Every call is thread-safe: any thread may call any function at any time, and the
 * user-interface thread and acquisition threads call at once on different handles. Concurrent calls
 * on one handle are safe too; the producer orders them where they share state (a device's control
 * channel carries one transaction at a time). Closing a handle while another thread uses it is safe:
 * the other call completes or returns GC_ERR_INVALID_HANDLE.
 *
 * Ownership. Memory passed in (name buffers, info buffers, announced frame buffers) stays the caller's.
 * An announced frame buffer is lent to the producer from DSAnnounceBuffer until DSRevokeBuffer (or
 * DSClose) hands it back; the producer writes into it only between DSQueueBuffer and the buffer's
 * delivery (GCGetEventData) or DSStopAcquisition, whichever comes first. The eventfd given to
 * GCRegisterEvent stays the caller's and is never closed by the producer.
 *
 * Closing. Closing a parent closes its children: TLClose closes every interface and device it opened,
 * DevClose its streams, DSClose its events and revokes its buffers. Every thread and socket is
 * released by the time the closing call returns. A device stays open when the interface it was opened
 * on is closed.
 *
 * Environment.
 *   CORVAN_INTERFACES           comma-separated adapter names (e.g. "lo,eth1") that restrict the
 *                               interface list; unset or empty: every IPv4 adapter that is up.
 *   CORVAN_DISCOVERY_ADDRESSES  comma-separated IPv4 addresses asked by unicast DISCOVERY as well,
 *                               each on the interface the kernel routes it through (for cameras
 *                               behind a router, or simulated ones on loopback).
 */

#include <stddef.h>
#include <stdint.h>

#if defined(CORVAN_BUILDING_LIBRARY)
#define CORVAN_API __attribute__((visibility("default")))
#else
#define CORVAN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types ------------------------------------------------------------------------------------- */

typedef int32_t GC_ERROR;

typedef uint32_t TL_HANDLE;     /* the producer (system) */
typedef uint32_t IF_HANDLE;     /* an interface (network adapter) */
typedef uint32_t DEV_HANDLE;    /* an open device */
typedef uint32_t DS_HANDLE;     /* a data stream of a device */
typedef uint32_t BUFFER_HANDLE; /* an announced frame buffer */
typedef uint32_t EVENT_HANDLE;  /* a registered new-buffer event */
typedef uint32_t PORT_HANDLE;   /* a register space: a TL_HANDLE or a DEV_HANDLE */

/* ---- Result codes ------------------------------------------------------------------------------ */

#define GC_ERR_SUCCESS 0
#define GC_ERR_INVALID_BUFFER_SIZE (-1) /* the room given is too small; *piSize holds the size needed */
#define GC_ERR_INVALID_HANDLE (-2)      /* closed, stale, forged or wrong-kind handle */
#define GC_ERR_INVALID_ID (-3)          /* unknown info id, index out of range, unknown name */
#define GC_ERR_ACCESS_DENIED (-4)       /* the device refused (privilege), or the object is busy */
#define GC_ERR_NO_DATA (-5)             /* nothing pending (GCGetEventData) or no value yet */
#define GC_ERR_ERROR (-6)               /* any other failure (socket, protocol, device status) */
#define GC_ERR_INVALID_PARAMETER (-7)   /* bad argument; DevCreateDataStream: packet size above MTU */
#define GC_ERR_TIMEOUT (-8)             /* the device did not answer in time */
#define GC_ERR_INVALID_FILENAME (-9)    /* a description file name that cannot be used */
#define GC_ERR_INVALID_ADDRESS (-10)    /* register address the device does not map, or misaligned */
#define GC_ERR_FILE_IO (-11)            /* reading or writing a file failed */

/* ---- Info data types (written to *piType when piType is not NULL) --------------------------------- */

#define CORVAN_INFO_STRING 1 /* NUL-terminated text */
#define CORVAN_INFO_UINT64 2 /* uint64_t, 8 bytes, host byte order */
#define CORVAN_INFO_PTR 3    /* void*, sizeof(void*) bytes */
#define CORVAN_INFO_UINT32 4 /* uint32_t, 4 bytes, host byte order */

/* ---- GCInfo ids (producer) ---------------------------------------------------------------------- */

#define CORVAN_GC_INFO_VENDOR 0  /* string: the producer's vendor name */
#define CORVAN_GC_INFO_MODEL 1   /* string: the producer's name, "Corvan" */
#define CORVAN_GC_INFO_VERSION 2 /* string: the producer's version, "major.minor.patch" */

/* ---- IFGetInfo ids ------------------------------------------------------------------------------ */

#define CORVAN_IF_INFO_DISCOVERY_DROPS                                                                       \
    0 /* uint64: replies the kernel dropped during the discovery behind                                      \
         the device list (its socket's buffer was full): devices may be                                      \
         missing from the list; 0 when every reply was read */

/* ---- DevGetInfo ids ----------------------------------------------------------------------------- */

#define CORVAN_DEV_INFO_VERSION 0       /* string: device version (bootstrap 0x0088) */
#define CORVAN_DEV_INFO_VENDOR 1        /* string: manufacturer name (0x0048) */
#define CORVAN_DEV_INFO_MODEL 2         /* string: model name (0x0068) */
#define CORVAN_DEV_INFO_SERIAL 3        /* string: serial number (0x00D8) */
#define CORVAN_DEV_INFO_USER_NAME 4     /* string: user-defined name (0x00E8) */
#define CORVAN_DEV_INFO_IP_ADDRESS 5    /* string: current IPv4 address, dotted */
#define CORVAN_DEV_INFO_SUBNET_MASK 6   /* string: current subnet mask, dotted */
#define CORVAN_DEV_INFO_MAC_ADDRESS 7   /* string: MAC address, 12 upper-case hex digits */
#define CORVAN_DEV_INFO_ACCESS_STATUS 8 /* string: "control" while this producer holds control access, */
                                        /* else "read" (reading and monitoring only) */

/* ---- DSGetBufferInfo ids ------------------------------------------------------------------------ */

#define CORVAN_BUFFER_INFO_BASE 0            /* ptr: the announced memory (sizeof(void*) bytes) */
#define CORVAN_BUFFER_INFO_SIZE 1            /* uint64: announced size in bytes */
#define CORVAN_BUFFER_INFO_USER_PTR 2        /* ptr: the private value given to DSAnnounceBuffer */
#define CORVAN_BUFFER_INFO_FRAME_ID 3        /* uint64: GVSP block id of the last frame */
#define CORVAN_BUFFER_INFO_TIMESTAMP 4       /* uint64: device timestamp of the frame (device ticks) */
#define CORVAN_BUFFER_INFO_PIXEL_FORMAT 5    /* uint64: GigE Vision pixel-format code (from the leader) */
#define CORVAN_BUFFER_INFO_IS_INCOMPLETE 6   /* uint64: 0 complete, 1 data stayed missing */
#define CORVAN_BUFFER_INFO_SIZE_FILLED 7     /* uint64: payload bytes received (complete: payload size) */
#define CORVAN_BUFFER_INFO_PACKETS_MISSING 8 /* uint64: data packets still missing at delivery */
#define CORVAN_BUFFER_INFO_WIDTH 9           /* uint64: width in pixels (from the leader) */
#define CORVAN_BUFFER_INFO_HEIGHT 10         /* uint64: height in pixels (from the leader) */
#define CORVAN_BUFFER_INFO_OFFSET_X 11       /* uint64: x offset (from the leader) */
#define CORVAN_BUFFER_INFO_OFFSET_Y 12       /* uint64: y offset (from the leader) */
#define CORVAN_BUFFER_INFO_STATUS 13         /* uint64: completeness status, a CORVAN_FRAME_* value */

#define CORVAN_FRAME_COMPLETE 0     /* every packet arrived, leader and trailer valid */
#define CORVAN_FRAME_MISSING_DATA 1 /* data packets stayed missing after the resend retries */
#define CORVAN_FRAME_NO_TRAILER 2   /* the trailer never came; the frame was given up on time-out */
#define CORVAN_FRAME_OVERSIZE 3     /* the payload did not fit the buffer; the excess was dropped */
#define CORVAN_FRAME_NO_LEADER 4    /* the leader was lost; geometry and format are unknown */

/*
 * ---- DSGetStreamInfo ids: the stream statistics ---------------------------------------------------
 * Every value is a uint64_t (8 bytes) counted since the stream was created, unless said otherwise.
 * The producer's description enumerates the same ids as the entries of "StatsIds".
 *
 *   id    StatsIds entry        meaning
 *   0     FramesDelivered       frames handed to the caller (complete or not)
 *   1     BuffersAnnounced      buffers announced now (not a counter)
 *   2     BuffersQueued         buffers waiting to be filled now (not a counter)
 *   3     -                     frames lost because no buffer was queued ("LostBuffersQueueFull")
 *   4     BuffersAwaiting       filled buffers not yet taken by GCGetEventData (not a counter)
 *   5     -                     payload size in bytes of the last leader (0 before the first)
 *   6     -                     1 while acquisition runs, else 0
 *   1400  FramesComplete        frames delivered complete
 *   1401  FramesIncomplete      frames delivered incomplete
 *   1402  PacketsReceived       GVSP packets accepted from the device
 *   1403  PacketsMissing        data packets still missing after resend (lost)
 *   1404  ResendRequests        PACKETRESEND_CMD requests sent
 *   1405  PacketsRecovered      packets that arrived after a resend request
 *   1406  BandwidthMbps         payload bandwidth over the last second, Mbit/s (0 once no frame came
 *                               for two frame periods)
 *   1407  FrameRate             frames per second over the last second (from the second frame on; 0
 *                               once no frame came for two frame periods)
 *   1408  PacketsDropped        packets dropped before reassembly: foreign sender, malformed,
 *                               duplicate, of a block already finished or of an unknown block (on the
 *                               ring path the kernel filter drops other senders' datagrams uncounted)
 *   1409  FramesSkipped         block ids never seen (whole frames lost on the wire)
 *   1410  -                     data packets the kernel wrote straight into their place in the buffer
 *                               (the rest were copied there from a staging area)
 *   1411  -                     the receive path of the running or last acquisition: 0 none yet,
 *                               1 socket, 2 packet-socket ring
 *   1415  -                     times the receiver took packets from the kernel (one recvmmsg call, or
 *                               one walk over the ring's filled blocks): PacketsReceived divided by it
 *                               is the packets per call
 *   1416  -                     UDP checksums the producer verified itself (ring path: datagrams with
 *                               a checksum that the kernel did not check)
 */
#define CORVAN_STREAM_INFO_FRAMES_DELIVERED 0
#define CORVAN_STREAM_INFO_BUFFERS_ANNOUNCED 1
#define CORVAN_STREAM_INFO_BUFFERS_QUEUED 2
#define CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY 3
#define CORVAN_STREAM_INFO_BUFFERS_AWAITING 4
#define CORVAN_STREAM_INFO_PAYLOAD_SIZE 5
#define CORVAN_STREAM_INFO_IS_GRABBING 6
#define CORVAN_STREAM_INFO_FRAMES_COMPLETE 1400
#define CORVAN_STREAM_INFO_FRAMES_INCOMPLETE 1401
#define CORVAN_STREAM_INFO_PACKETS_RECEIVED 1402
#define CORVAN_STREAM_INFO_PACKETS_MISSING 1403
#define CORVAN_STREAM_INFO_RESEND_REQUESTS 1404
#define CORVAN_STREAM_INFO_PACKETS_RECOVERED 1405
#define CORVAN_STREAM_INFO_BANDWIDTH_MBPS 1406
#define CORVAN_STREAM_INFO_FRAME_RATE 1407
#define CORVAN_STREAM_INFO_PACKETS_DROPPED 1408
#define CORVAN_STREAM_INFO_FRAMES_SKIPPED 1409
#define CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY 1410
#define CORVAN_STREAM_INFO_RECEIVE_PATH 1411
#define CORVAN_STREAM_INFO_PACKET_SIZE_CHANGES 1412 /* times the device's data packets changed size */
#define CORVAN_STREAM_INFO_PACKET_SIZE 1413       /* the packet size (IP bytes) the stream was set up with */
#define CORVAN_STREAM_INFO_PACKET_SIZE_FOUND 1414 /* 1: the device's test packets told that size, 0: as */
                                                  /* configured (negotiation off, or no test packets) */
#define CORVAN_STREAM_INFO_RECEIVE_CALLS 1415
#define CORVAN_STREAM_INFO_CHECKSUMS_COMPUTED 1416

/* ---- Misc constants ----------------------------------------------------------------------------- */

#define CORVAN_ACCESS_CONTROL 1             /* TLOpenDevice: open and ask for control access */
#define CORVAN_EVENT_NEW_BUFFER 0           /* GCRegisterEvent / GCUnregisterEvent kind: a stream's buffers */
#define CORVAN_EVENT_MODULE 5               /* GCRegisterEvent / GCUnregisterEvent kind: a device's events */
#define CORVAN_URL_DESCRIPTION 1            /* GCGetURL kind: the GenICam description URL */
#define CORVAN_ACQUIRE_UNLIMITED UINT64_MAX /* DSStartAcquisition: no frame limit */

/*
 * ---- The producer's register space (GCReadData/GCWriteData on the TL_HANDLE) ------------------
 * 32-bit registers, big-endian, like a device's. Read by the producer's own description ("local:" URL).
 *
 *   0x0000  RO  version (major << 16 | minor << 8 | patch)
 *   0x0004  RW  HeartBeatMgmt: 0 Disabled, 1 Enabled (default Enabled)
 *   0x0008  RW  StatsIds: the selected statistic id (any id of the table above)
 *   0x0010  RW  StreamResendEnabled: 0 no resend requests, 1 resend (default 1)
 *   0x0014  RW  StreamPacketTimeoutMs: wait for a missing packet before asking for it (default 10)
 *   0x0018  RW  StreamResendTimeoutMs: wait after a resend request before retrying (default 50)
 *   0x001C  RW  StreamResendMaxRetries: resend requests per missing packet (default 3)
 *   0x0020  RW  StreamFrameTimeoutMs: a frame not finished by then is delivered incomplete
 *                (default 1000)
 *   0x0024  RW  StreamSocketBufferKiB: requested socket receive buffer (default 65536 KiB; the
 *                kernel caps it at net.core.rmem_max)
 *   0x0028  RW  StreamDirectPlacement: 1 receive payloads straight into their place in the buffer
 *                where it can be predicted, 0 always through a staging copy (default 1)
 *   0x002C  RW  StreamReceivePath: 0 Auto (the ring where permitted, else the socket), 1 Socket (UDP
 *                socket, recvmmsg), 2 Ring (packet-socket ring; DSStartAcquisition fails with
 *                GC_ERR_ACCESS_DENIED without CAP_NET_RAW) (default 0)
 *   0x0030  RO  StreamRingPermitted: 1 when this process may open the packet-socket ring
 *   0x1000  RO  the producer's GenICam description text (length in the "local:" URL)
 * Stream settings take effect at the next DSStartAcquisition.
 */

/*
 * ---- Device events (CORVAN_EVENT_MODULE on a DEV_HANDLE) -------------------------------------------
 * A device's module event, in the shape of GenTL's EVENT_MODULE: GCGetEventData hands out one
 * CORVAN_DEVICE_EVENT_DATA per event, oldest first. The one event a device has is
 * CORVAN_DEVICE_EVENT_LOST: the producer lost the device it held control of, because the device said
 * control is no longer ours (released, expired, or the device restarted: CORVAN_DEVICE_LOST_CONTROL,
 * "control lost") or because it did not answer for its whole heartbeat time-out, the beat tried again
 * meanwhile (CORVAN_DEVICE_LOST_NOT_ANSWERING, "device not answering"). From then on the device handle is
 * lost: GCReadData, GCWriteData, GCGetURL, DevCreateDataStream and DSStartAcquisition on it and its
 * streams return iCode at once (GC_ERR_ACCESS_DENIED when control was lost, GC_ERR_TIMEOUT when the
 * device does not answer) without sending anything; each running stream ends its acquisition, its filled
 * buffers still pending. DevGetInfo, the stream and buffer calls that touch no device, DSClose and
 * DevClose work as before; a client closes the lost device and opens it again once it is back (a lost
 * handle does not keep TLOpenDevice from opening the same camera again).
 */
#define CORVAN_DEVICE_EVENT_LOST 1         /* iEventId: the device is lost */
#define CORVAN_DEVICE_LOST_CONTROL 1       /* iReason: the device says control is not ours */
#define CORVAN_DEVICE_LOST_NOT_ANSWERING 2 /* iReason: no answer for the heartbeat time-out */

typedef struct CORVAN_DEVICE_EVENT_DATA {
    uint32_t iEventId;     /* CORVAN_DEVICE_EVENT_LOST */
    uint32_t iReason;      /* CORVAN_DEVICE_LOST_* */
    GC_ERROR iCode;        /* what calls on the lost device return */
    uint32_t iReserved;    /* 0 */
    uint64_t iTimestampNs; /* CLOCK_MONOTONIC nanoseconds when the producer noticed */
    char sText[64];        /* "control lost" or "device not answering", NUL-terminated */
} CORVAN_DEVICE_EVENT_DATA;

/* ---- Error names and text ------------------------------------------------------------------------ */

/* Name of a result code ("GC_ERR_TIMEOUT", ...); "" for a code outside the table. Never NULL; the text
 * is static. Reentrant. */
CORVAN_API const char* GCErrorName(GC_ERROR iError);

/* The calling thread's last failure: its code in *piErrorCode and its text in sErrText (size-query
 * convention). Per-thread; GC_ERR_SUCCESS and "" when no call of this thread has failed yet.
 * Errors: GC_ERR_INVALID_PARAMETER (piErrorCode or piSize NULL), GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR GCGetLastError(GC_ERROR* piErrorCode, char* sErrText, uint32_t* piSize);

/* ---- System ------------------------------------------------------------------------------------- */

/* Opens the producer and lists the interfaces (IPv4 adapters, loopback included, restricted by
 * CORVAN_INTERFACES). Several TLOpen calls give independent producer handles.
 * Errors: GC_ERR_INVALID_PARAMETER (phTL NULL), GC_ERR_ERROR (the adapter list cannot be read). */
CORVAN_API GC_ERROR TLOpen(TL_HANDLE* phTL);

/* Closes the producer and everything opened through it (interfaces, devices, streams, events).
 * Errors: GC_ERR_INVALID_HANDLE. */
CORVAN_API GC_ERROR TLClose(TL_HANDLE hTL);

/* Number of interfaces. Lists the adapters again, so that one that came or went since the last call
 * shows (indexes of TLGetInterfaceName follow the latest list; open interfaces stay valid).
 * Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER (piNumIfaces NULL). */
CORVAN_API GC_ERROR TLGetNumInterfaces(TL_HANDLE hTL, uint32_t* piNumIfaces);

/* Name of interface iIndex: "GigE Vision\<ifname> <ip>/<prefix>", e.g. "GigE Vision\lo 127.0.0.1/8".
 * Size-query convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID (index out of range),
 * GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR TLGetInterfaceName(TL_HANDLE hTL, uint32_t iIndex, char* sIfaceName, uint32_t* piSize);

/* Opens the interface named sIfaceName (exactly as TLGetInterfaceName gave it) and discovers its
 * devices: GVCP DISCOVERY by broadcast (loopback: 127.255.255.255 and 127.0.0.1) and unicast to
 * CORVAN_DISCOVERY_ADDRESSES, collecting answers for about 200 ms. A discovery younger than one second
 * (of this producer) is reused instead, and when one runs, every interface of the producer whose result
 * is older is discovered with it, in parallel. Opening an interface that is open already gives a new
 * handle to the same interface. Blocks for the discovery window when it discovers.
 * Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER (NULL), GC_ERR_INVALID_ID (no such
 * interface), GC_ERR_ERROR (socket failure). */
CORVAN_API GC_ERROR TLOpenInterface(TL_HANDLE hTL, const char* sIfaceName, IF_HANDLE* phIface);

/* Closes an interface handle. Devices opened through it stay open. Errors: GC_ERR_INVALID_HANDLE. */
CORVAN_API GC_ERROR TLCloseInterface(IF_HANDLE hIface);

/* The number of devices on the interface, from a discovery as TLOpenInterface's (reused when younger
 * than one second, so that an open followed at once by a count costs one discovery). Errors:
 * GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER (piNumDevices NULL), GC_ERR_ERROR. */
CORVAN_API GC_ERROR TLGetNumDevices(IF_HANDLE hIface, uint32_t* piNumDevices);

/* Interface information by CORVAN_IF_INFO_* id, about the discovery behind the last TLOpenInterface or
 * TLGetNumDevices. Size-query convention. Thread-safe. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID,
 * GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR IFGetInfo(IF_HANDLE hIface, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                              uint32_t* piSize);

/* Name of device iIndex of the last discovery: "<vendor>::<model>::MAC<12 upper-case hex digits>".
 * Size-query convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID, GC_ERR_INVALID_PARAMETER,
 * GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR TLGetDeviceName(IF_HANDLE hIface, uint32_t iIndex, char* sDeviceName, uint32_t* piSize);

/* What the interface's last discovery told of device iIndex, by CORVAN_DEV_INFO_* id (every id but
 * CORVAN_DEV_INFO_ACCESS_STATUS), as a string, without opening the device or sending anything.
 * Size-query convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID (index or id),
 * GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR TLGetDeviceInfo(IF_HANDLE hIface, uint32_t iIndex, int32_t iInfoCmd, int32_t* piType,
                                    void* pBuffer, uint32_t* piSize);

/* Opens a device of the interface's last discovery, by its device name, by its MAC (12 hex digits,
 * with or without ':' separators) or by its dotted IP address. iOpenFlags CORVAN_ACCESS_CONTROL (1)
 * asks for control access (writes 2 to 0x0A00, unless reading 0x0A00 shows that another application
 * holds it); when the device refuses, the device still opens for reading and monitoring. While control is
 * held, a heartbeat thread reads 0x0A00 every third of the device's heartbeat time-out as long as the
 * producer's HeartBeatMgmt is Enabled, and marks the device lost when control is gone (see "Device
 * events"). 0 opens for reading only. A device that is open already (on this producer) gives
 * GC_ERR_ACCESS_DENIED. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_ID (not
 * found), GC_ERR_ACCESS_DENIED, GC_ERR_TIMEOUT (no answer), GC_ERR_ERROR. */
CORVAN_API GC_ERROR TLOpenDevice(IF_HANDLE hIface, const char* sDeviceName, int32_t iOpenFlags,
                                 DEV_HANDLE* phDevice);

/* Closes the device: closes its streams, stops its heartbeat and releases control (writes 0 to
 * 0x0A00). Errors: GC_ERR_INVALID_HANDLE. */
CORVAN_API GC_ERROR DevClose(DEV_HANDLE hDevice);

/* Device information by CORVAN_DEV_INFO_* id (strings from the discovery answer). Size-query
 * convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID (other ids), GC_ERR_INVALID_PARAMETER,
 * GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR DevGetInfo(DEV_HANDLE hDevice, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                               uint32_t* piSize);

/* Producer information by CORVAN_GC_INFO_* id. hReserved must be 0. Size-query convention.
 * Errors: GC_ERR_INVALID_HANDLE (hReserved not 0), GC_ERR_INVALID_ID, GC_ERR_INVALID_PARAMETER,
 * GC_ERR_INVALID_BUFFER_SIZE. Reentrant. */
CORVAN_API GC_ERROR GCInfo(uint32_t hReserved, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                           uint32_t* piSize);

/* The GenICam description URL of a device (read from bootstrap 0x0200) or of the producer
 * ("local:corvan.xml;1000;<length hex>"). iUrlKind must be CORVAN_URL_DESCRIPTION (1).
 * Size-query convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID (other kind),
 * GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_BUFFER_SIZE, and the read errors of GCReadData. */
CORVAN_API GC_ERROR GCGetURL(PORT_HANDLE hPort, char* sURL, uint32_t* piSize, uint32_t iUrlKind);

/* Reads *piSize bytes from the register space of a device or of the producer, starting at iAddress.
 * Registers are 32-bit big-endian; bytes pass unchanged. On a device: READREG for aligned 4-byte
 * reads, READMEM otherwise, split into protocol-sized pieces; 3 tries on time-out or a refused send;
 * PENDING_ACK honoured for at most 10 times the longer of the announced time and 200 ms per command,
 * never past 30 s; a read of several pieces ends by 3 s plus 20 ms per 512-byte piece (GC_ERR_TIMEOUT
 * after that). On return *piSize holds the bytes read (less than asked after a failure part-way).
 * Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER (NULL buffer or size, address overflow),
 * GC_ERR_INVALID_ADDRESS (unmapped or misaligned), GC_ERR_ACCESS_DENIED, GC_ERR_TIMEOUT,
 * GC_ERR_ERROR (other device status). */
CORVAN_API GC_ERROR GCReadData(PORT_HANDLE hPort, uint64_t iAddress, void* pBuffer, uint32_t* piSize);

/* Writes *piSize bytes to the register space of a device or of the producer. WRITEREG for aligned
 * 4-byte pieces (and wherever the device lacks WRITEMEM), WRITEMEM otherwise. On return *piSize holds
 * the bytes written. Errors: as GCReadData; GC_ERR_ACCESS_DENIED when the device refuses the write
 * (no control privilege, read-only register). */
CORVAN_API GC_ERROR GCWriteData(PORT_HANDLE hPort, uint64_t iAddress, const void* pBuffer, uint32_t* piSize);

/* ---- Data streams ------------------------------------------------------------------------------- */

/* Creates stream iStreamIndex of the device: opens the receive socket and its receiver thread, writes
 * the host port (0x0D00 + 0x40 n) and, unless the device's destination (0x0D18 + 0x40 n) holds a
 * multicast group, the host address into the stream channel registers; joins the group for multicast.
 * With control held and the producer's StreamPacketSizeNegotiation on (the default), it then asks the
 * device for test packets (0x0D04 bit 31, never fragmented): the configured packet size stays when its
 * test packet arrives; otherwise the largest size from 576 up to the configured one and the interface's
 * MTU whose test packet arrives is written to 0x0D04 (CORVAN_STREAM_INFO_PACKET_SIZE and _FOUND tell
 * the outcome). A device that sends no test packets keeps its size. This adds at most about two seconds
 * to the call, when sizes fail.
 * Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER (phStream NULL, or the device's packet size
 * 0x0D04 exceeds what the interface's MTU carries and no test packet told a smaller one), GC_ERR_INVALID_ID
 * (index at or above the device's stream channel count 0x0904), GC_ERR_ACCESS_DENIED (stream open already, or
 * the device refused the stream registers), GC_ERR_TIMEOUT, GC_ERR_ERROR (socket). */
CORVAN_API GC_ERROR DevCreateDataStream(DEV_HANDLE hDevice, uint32_t iStreamIndex, DS_HANDLE* phStream);

/* Lends iSize bytes at pBuffer to the stream. pPrivate is handed back by DSRevokeBuffer. The memory
 * must stay valid until revoked. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER (NULL
 * buffer, size 0, phBuffer NULL, memory announced already), GC_ERR_ERROR (table full). */
CORVAN_API GC_ERROR DSAnnounceBuffer(DS_HANDLE hStream, void* pBuffer, uint32_t iSize, void* pPrivate,
                                     BUFFER_HANDLE* phBuffer);

/* Puts an announced buffer into the input queue (to be filled). Errors: GC_ERR_INVALID_HANDLE,
 * GC_ERR_INVALID_PARAMETER (queued already, being filled, or awaiting delivery). */
CORVAN_API GC_ERROR DSQueueBuffer(DS_HANDLE hStream, BUFFER_HANDLE hBuffer);

/* Takes a buffer back: *ppBuffer receives its memory and *ppPrivate its private value (either may be
 * NULL). A buffer being filled during acquisition cannot be revoked. Errors: GC_ERR_INVALID_HANDLE,
 * GC_ERR_ACCESS_DENIED (being filled). */
CORVAN_API GC_ERROR DSRevokeBuffer(DS_HANDLE hStream, BUFFER_HANDLE hBuffer, void** ppBuffer,
                                   void** ppPrivate);

/* Starts acquisition: frames fill queued buffers until iNumToAcquire frames were delivered
 * (CORVAN_ACQUIRE_UNLIMITED: no limit). iFlags must be 0. Does not send AcquisitionStart to the
 * device (the caller does, through the device's description). Errors: GC_ERR_INVALID_HANDLE,
 * GC_ERR_INVALID_PARAMETER (iFlags, iNumToAcquire 0), GC_ERR_ACCESS_DENIED (running already, or
 * StreamReceivePath is Ring and the process lacks CAP_NET_RAW), GC_ERR_ERROR (the ring cannot be set
 * up). */
CORVAN_API GC_ERROR DSStartAcquisition(DS_HANDLE hStream, uint32_t iFlags, uint64_t iNumToAcquire);

/* Stops acquisition and empties both queues: every buffer, queued, being filled or filled and not yet
 * taken, is announced but not queued afterwards (so that the next start can queue each again), and the
 * event is no longer readable. Stopping a stream that does not run succeeds and empties the queues too.
 * iFlags must be 0. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_PARAMETER. */
CORVAN_API GC_ERROR DSStopAcquisition(DS_HANDLE hStream, uint32_t iFlags);

/* Buffer information by CORVAN_BUFFER_INFO_* id; base address and private value take sizeof(void*)
 * bytes (8 on 64-bit Linux: a 4-byte room gives GC_ERR_INVALID_BUFFER_SIZE with *piSize = 8, never a
 * truncated pointer), the others 8 (uint64_t). Frame values describe the last frame delivered into the buffer
 * (0 before the first). Size-query convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID,
 * GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR DSGetBufferInfo(DS_HANDLE hStream, BUFFER_HANDLE hBuffer, int32_t iInfoCmd,
                                    int32_t* piType, void* pBuffer, uint32_t* piSize);

/* Stream statistics and state by CORVAN_STREAM_INFO_* id, each a uint64_t (8 bytes).
 * Size-query convention. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID, GC_ERR_INVALID_PARAMETER,
 * GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR DSGetStreamInfo(DS_HANDLE hStream, int32_t iInfoCmd, int32_t* piType, void* pBuffer,
                                    uint32_t* piSize);

/* Closes the stream: stops acquisition and its receiver thread, unregisters its event, revokes every
 * buffer (the memory stays the caller's) and clears the device's stream port (0x0D00 + 0x40 n) when
 * control is held. Errors: GC_ERR_INVALID_HANDLE. */
CORVAN_API GC_ERROR DSClose(DS_HANDLE hStream);

/* ---- Events ------------------------------------------------------------------------------------- */

/* Registers an event with the caller's eventfd iEventFd (eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)
 * recommended): on a DS_HANDLE the stream's new-buffer event (iEventKind CORVAN_EVENT_NEW_BUFFER, 0), on a
 * DEV_HANDLE the device's module event (CORVAN_EVENT_MODULE, 5; see "Device events" above). The producer
 * keeps the eventfd readable exactly while data is pending (a manual-reset event): it writes when the first
 * becomes pending and drains it when GCGetEventData takes the last (or at registration, when none is). Wait
 * with poll/select/epoll and do not read the counter yourself; should you, the next GCGetEventData makes it
 * readable again while data is still pending. Buffers filled (a loss noticed) before registration are
 * pending too. One event per stream; a device takes several registrations (one per window of a device
 * with several streams), each given every event. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID (other
 * kind), GC_ERR_INVALID_PARAMETER (fd < 0, phEvent NULL), GC_ERR_ACCESS_DENIED (a stream's event registered
 * already). */
CORVAN_API GC_ERROR GCRegisterEvent(DS_HANDLE hStream, int32_t iEventKind, int iEventFd,
                                    EVENT_HANDLE* phEvent);

/* Takes the oldest pending data and does not wait. A stream's event: a filled buffer, its BUFFER_HANDLE
 * written to pBuffer (4 bytes). A device's event: one CORVAN_DEVICE_EVENT_DATA. Size-query convention
 * (4 bytes, or sizeof(CORVAN_DEVICE_EVENT_DATA)). Errors: GC_ERR_INVALID_HANDLE, GC_ERR_NO_DATA (none
 * pending), GC_ERR_INVALID_PARAMETER, GC_ERR_INVALID_BUFFER_SIZE. */
CORVAN_API GC_ERROR GCGetEventData(EVENT_HANDLE hEvent, void* pBuffer, uint32_t* piSize);

/* Unregisters the event (iEventKind as registered); pending data stays for a later registration. The
 * eventfd is left as it is. Errors: GC_ERR_INVALID_HANDLE, GC_ERR_INVALID_ID (other kind). */
CORVAN_API GC_ERROR GCUnregisterEvent(EVENT_HANDLE hEvent, int32_t iEventKind);

#ifdef __cplusplus
}
#endif

#endif /* CORVAN_H */
