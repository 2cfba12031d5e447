// corvan.cti through a GenTL consumer of our own (dlopen, corvan_gentl.h only): the exported symbols, the
// order of calls, error codes and texts, the walk System -> Interface -> Device over simulated cameras on
// loopback, features through the module and remote ports with the GenICam engine, streaming in every
// buffer handling mode against the camera's pattern, and events with time-outs.
#include "gentl_consumer.h"
#include "support/test_address.h"

#include <GenApi/GenApi.h>
#include <array>
#include <atomic>
#include <camsim/simulator.h>
#include <camsim/test_pattern.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvan::gentl {
namespace {

using namespace std::chrono;
using test::Consumer;
using Features = camsim::Simulator::FeatureAddresses;

// Every call of the standard's version 1.5 interface, as its text names them.
const std::set<std::string> kStandardCalls = {"GCGetInfo",
                                              "GCGetLastError",
                                              "GCInitLib",
                                              "GCCloseLib",
                                              "GCReadPort",
                                              "GCWritePort",
                                              "GCGetPortURL",
                                              "GCGetPortInfo",
                                              "GCRegisterEvent",
                                              "GCUnregisterEvent",
                                              "EventGetData",
                                              "EventGetDataInfo",
                                              "EventGetInfo",
                                              "EventFlush",
                                              "EventKill",
                                              "TLOpen",
                                              "TLClose",
                                              "TLGetInfo",
                                              "TLGetNumInterfaces",
                                              "TLGetInterfaceID",
                                              "TLGetInterfaceInfo",
                                              "TLOpenInterface",
                                              "TLUpdateInterfaceList",
                                              "IFClose",
                                              "IFGetInfo",
                                              "IFGetNumDevices",
                                              "IFGetDeviceID",
                                              "IFUpdateDeviceList",
                                              "IFGetDeviceInfo",
                                              "IFOpenDevice",
                                              "IFGetParentTL",
                                              "DevGetPort",
                                              "DevGetNumDataStreams",
                                              "DevGetDataStreamID",
                                              "DevOpenDataStream",
                                              "DevGetInfo",
                                              "DevClose",
                                              "DevGetParentIF",
                                              "DSAnnounceBuffer",
                                              "DSAllocAndAnnounceBuffer",
                                              "DSFlushQueue",
                                              "DSStartAcquisition",
                                              "DSStopAcquisition",
                                              "DSGetInfo",
                                              "DSGetBufferID",
                                              "DSClose",
                                              "DSRevokeBuffer",
                                              "DSQueueBuffer",
                                              "DSGetBufferInfo",
                                              "DSGetParentDev",
                                              "GCGetNumPortURLs",
                                              "GCGetPortURLInfo",
                                              "GCReadPortStacked",
                                              "GCWritePortStacked",
                                              "DSGetBufferChunkData",
                                              "DSGetNumBufferParts",
                                              "DSGetBufferPartInfo"};

// Runs the command through the shell and returns what it wrote to stdout. Stderr is included only
// if the command redirects it, and the exit status is dropped, which is why callers that need it
// append "; echo rc=$?". Lines longer than the array arrive in pieces and are joined again. If the
// pipe cannot be opened, the result is empty.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            out += line;
        }
        ::pclose(pipe);
    }
    return out;
}

TEST(GenTLExports, TheSymbolTableHoldsExactlyTheStandardCalls) {
    // With -D nm lists the dynamic symbols, which are what dlsym can find, and --defined-only
    // leaves out those the library imports. Stderr is merged in so that an error of nm itself
    // shows up in the assertion message.
    const std::string table = run("nm -D --defined-only '" CORVAN_CTI_PATH "' 2>&1");
    std::set<std::string> exported;
    std::istringstream lines(table);
    std::string address;
    std::string kind;
    std::string name;
    // A defined symbol's line has three words: address, kind and name. The loop takes three at a
    // time and keeps the name.
    while (lines >> address >> kind >> name) {
        exported.insert(name);
    }
    ASSERT_FALSE(exported.empty()) << table;
    // Comparing whole sets catches both a missing call and an extra symbol that leaked out of the
    // library.
    EXPECT_EQ(exported, kStandardCalls);
}

// ---- Order of calls, bad handles, last errors ------------------------------------------------------

class GenTLLibrary : public testing::Test {
protected:
    // gc is a member and has loaded the library by the time SetUp runs, but no GenTL call has been
    // made yet, so the variable is in place before GCInitLib.
    void SetUp() override { ::setenv("CORVAN_INTERFACES", "lo", 1); }
    // Checks the returned code and then that the last error holds the same code and names the
    // call. The failing call is evaluated as an argument, before the body runs, so no other GenTL
    // call can come between it and the query of its error. Both have to happen on the same thread.
    void expectFailure(GC_ERROR got, GC_ERROR expected, const char* call) {
        EXPECT_EQ(got, expected) << call;
        GC_ERROR code = 0;
        const std::string text = gc.lastErrorText(code);
        EXPECT_EQ(code, expected) << text;
        EXPECT_NE(text.find(call), std::string::npos) << text;
    }
    Consumer gc{CORVAN_CTI_PATH};
};

TEST_F(GenTLLibrary, CallsBeforeInitAndAfterCloseAreRefusedAndInitTwiceIsAnError) {
    TL_HANDLE tl = nullptr;
    expectFailure(gc.TLOpen(&tl), GC_ERR_NOT_INITIALIZED, "TLOpen");
    GC_ERROR code = 0;
    // expectFailure has read this error once already, so the second read also shows that reading
    // does not clear it.
    EXPECT_NE(gc.lastErrorText(code).find("GC_ERR_NOT_INITIALIZED"), std::string::npos);
    expectFailure(gc.GCCloseLib(), GC_ERR_NOT_INITIALIZED, "GCCloseLib");

    ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
    // The refused second init is not counted: the single GCCloseLib below is enough for a fresh
    // GCInitLib to succeed.
    expectFailure(gc.GCInitLib(), GC_ERR_RESOURCE_IN_USE, "GCInitLib");
    ASSERT_EQ(gc.TLOpen(&tl), GC_ERR_SUCCESS);
    TL_HANDLE second = nullptr;
    expectFailure(gc.TLOpen(&second), GC_ERR_RESOURCE_IN_USE, "TLOpen");
    // Closing the library closes the system module with it.
    ASSERT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
    // The library is initialised again, so the call gets past that check and fails on the handle
    // itself, which belongs to the earlier session.
    expectFailure(gc.TLClose(tl), GC_ERR_INVALID_HANDLE, "TLClose");
    ASSERT_EQ(gc.TLOpen(&tl), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.TLClose(tl), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
}

TEST_F(GenTLLibrary, BadHandlesAndWrongKindsGiveInvalidHandleWithTheCallNamed) {
    ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
    TL_HANDLE tl = nullptr;
    ASSERT_EQ(gc.TLOpen(&tl), GC_ERR_SUCCESS);
    uint32_t count = 0;
    expectFailure(gc.TLGetNumInterfaces(reinterpret_cast<TL_HANDLE>(0x12345), &count), GC_ERR_INVALID_HANDLE,
                  "TLGetNumInterfaces");
    expectFailure(gc.IFClose(tl), GC_ERR_INVALID_HANDLE, "IFClose"); // a system handle is no interface
    // The buffer is null as well, but the handle of the wrong kind decides the error.
    expectFailure(gc.DSQueueBuffer(tl, nullptr), GC_ERR_INVALID_HANDLE, "DSQueueBuffer");
    EVENT_HANDLE event = nullptr;
    // Here the handle is good and the event type is known; the system module simply has no
    // new-buffer event, which gives a different code from a bad handle.
    expectFailure(gc.GCRegisterEvent(tl, EVENT_NEW_BUFFER, &event), GC_ERR_NOT_IMPLEMENTED,
                  "GCRegisterEvent");
    expectFailure(gc.EventKill(nullptr), GC_ERR_INVALID_HANDLE, "EventKill");
    size_t size = 8;
    uint64_t value = 0;
    expectFailure(gc.GCReadPort(nullptr, 0, &value, &size), GC_ERR_INVALID_HANDLE, "GCReadPort");

    // Info with the size query and a room too small.
    size = 0;
    ASSERT_EQ(gc.TLGetInfo(tl, TL_INFO_VENDOR, nullptr, nullptr, &size), GC_ERR_SUCCESS);
    EXPECT_EQ(size, 5u); // "Dalo" and its NUL
    char vendor[3];
    size = sizeof vendor;
    // With room for 3 bytes where 5 are needed the call fails, yet it still reports 5 in size, so
    // a consumer can allocate and ask again.
    expectFailure(gc.TLGetInfo(tl, TL_INFO_VENDOR, nullptr, vendor, &size), GC_ERR_BUFFER_TOO_SMALL,
                  "TLGetInfo");
    EXPECT_EQ(size, 5u);
    INFO_DATATYPE type = 0;
    uint32_t major = 0;
    size = sizeof major;
    // Information about the library itself takes no handle, unlike the TLGetInfo calls around it.
    ASSERT_EQ(gc.GCGetInfo(TL_INFO_GENTL_VER_MAJOR, &type, &major, &size), GC_ERR_SUCCESS);
    EXPECT_EQ(type, INFO_DATATYPE_UINT32);
    EXPECT_EQ(major, 1u);
    char path[512] = {};
    size = sizeof path;
    ASSERT_EQ(gc.TLGetInfo(tl, TL_INFO_PATHNAME, &type, path, &size), GC_ERR_SUCCESS);
    // Only the last path component is compared, since the directory depends on where the library
    // was built.
    EXPECT_EQ(std::filesystem::path(path).filename(), "corvan.cti");

    ASSERT_EQ(gc.TLClose(tl), GC_ERR_SUCCESS);
    expectFailure(gc.TLGetNumInterfaces(tl, &count), GC_ERR_INVALID_HANDLE, "TLGetNumInterfaces"); // stale
    EXPECT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
}

TEST_F(GenTLLibrary, TwoConsumersInOneProcessShareOneLibraryAndASecondInitIsRefused) {
    // dlopen returns the library already loaded for a file it knows, so both objects call into the
    // same global state.
    Consumer other(CORVAN_CTI_PATH); // the same file: the same library instance
    ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
    EXPECT_EQ(other.GCInitLib(), GC_ERR_RESOURCE_IN_USE);
    TL_HANDLE tl = nullptr;
    ASSERT_EQ(other.TLOpen(&tl), GC_ERR_SUCCESS);
    uint32_t count = 0;
    EXPECT_EQ(gc.TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS); // one system module, seen by both
    EXPECT_EQ(count, 1u) << "CORVAN_INTERFACES=lo lists loopback alone";
    EXPECT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
    // gc's close ended the library for both consumers. The missing initialisation is reported
    // ahead of the stale handle.
    EXPECT_EQ(other.TLClose(tl), GC_ERR_NOT_INITIALIZED);

    // A copy under another name is another library: both initialise and list on their own.
    const auto copy =
        std::filesystem::temp_directory_path() / ("corvan-copy-" + std::to_string(::getpid()) + ".cti");
    // The loader tells libraries apart by the file itself, so a copy gets its own globals. The
    // process id in the name keeps test runs in parallel from using the same file, and overwriting
    // deals with a leftover from an earlier run.
    std::filesystem::copy_file(CORVAN_CTI_PATH, copy, std::filesystem::copy_options::overwrite_existing);
    {
        Consumer separate(copy.string());
        // gc was closed above and starts anew here, so that both libraries are initialised at the
        // same time.
        ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
        ASSERT_EQ(separate.GCInitLib(), GC_ERR_SUCCESS);
        TL_HANDLE a = nullptr;
        TL_HANDLE b = nullptr;
        ASSERT_EQ(gc.TLOpen(&a), GC_ERR_SUCCESS);
        ASSERT_EQ(separate.TLOpen(&b), GC_ERR_SUCCESS);
        EXPECT_EQ(separate.TLGetNumInterfaces(b, &count), GC_ERR_SUCCESS);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(separate.GCCloseLib(), GC_ERR_SUCCESS);
        EXPECT_EQ(gc.TLGetNumInterfaces(a, &count), GC_ERR_SUCCESS); // untouched by the other's close
        EXPECT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
    }
    // The block has ended, so separate has already unloaded the copy when its file is deleted.
    std::filesystem::remove(copy);
}

// ---- Over simulated cameras -----------------------------------------------------------------------

std::string text(const std::function<GC_ERROR(char*, size_t*)>& get) {
    // Runs a query that fills a character array and returns the text. The zero fill keeps the
    // array terminated if the call fails without writing, in which case the test records a failure
    // and gets an empty string back.
    char buffer[512] = {};
    size_t size = sizeof buffer;
    EXPECT_EQ(get(buffer, &size), GC_ERR_SUCCESS);
    return buffer;
}

// A GenICam port over a GenTL port handle.
class GenTLPort final : public GenApi::IPort {
public:
    // Holds a reference to the consumer and a plain handle, so both the Consumer and the open
    // module behind the handle must outlast the port.
    GenTLPort(Consumer& gc, PORT_HANDLE port) : gc_(gc), port_(port) {}
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    // Called by the node map when a feature needs register data. A failed read is recorded as a
    // test failure and not thrown, so the node map carries on with whatever the buffer held.
    void Read(void* buffer, int64_t address, int64_t length) override {
        size_t size = static_cast<size_t>(length);
        ASSERT_EQ(gc_.GCReadPort(port_, static_cast<uint64_t>(address), buffer, &size), GC_ERR_SUCCESS)
            << address;
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        // The port call takes size by pointer and may change it, hence the local copy of the
        // length.
        size_t size = static_cast<size_t>(length);
        ASSERT_EQ(gc_.GCWritePort(port_, static_cast<uint64_t>(address), buffer, &size), GC_ERR_SUCCESS)
            << address;
    }

private:
    Consumer& gc_;
    PORT_HANDLE port_;
};

// The description behind a port's first URL ("local:" only), read through the port.
std::string description(Consumer& gc, PORT_HANDLE port) {
    // The URL text serves only to explain a failure. Where the description lies and how long it is
    // come from the two queries for URL index 0 below.
    const std::string url = text([&](char* b, size_t* s) { return gc.GCGetPortURL(port, b, s); });
    uint64_t address = 0;
    uint64_t length = 0;
    size_t size = sizeof address;
    EXPECT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_FILE_REGISTER_ADDRESS, nullptr, &address, &size),
              GC_ERR_SUCCESS)
        << url;
    size = sizeof length;
    EXPECT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_FILE_SIZE, nullptr, &length, &size), GC_ERR_SUCCESS)
        << url;
    // The length is rounded up to a multiple of 4 so that the port is asked for whole 32-bit
    // words: 10 becomes (10 + 3) & ~3 = 12. The resize after the read cuts the padding off again,
    // leaving 10 characters.
    std::string xml((length + 3) & ~uint64_t{3}, '\0');
    size = xml.size();
    EXPECT_EQ(gc.GCReadPort(port, address, xml.data(), &size), GC_ERR_SUCCESS);
    xml.resize(length);
    return xml;
}

// A node map over a port, as a consumer builds one.
struct NodeMap {
    // The description has to be loaded first, because it creates the nodes that _Connect then ties
    // to the port. Reading a feature before both steps would have no register access behind it.
    NodeMap(Consumer& gc, PORT_HANDLE port) : port_(gc, port) {
        map._LoadXMLFromString(description(gc, port).c_str());
        EXPECT_TRUE(map._Connect(&port_));
    }
    // A missing node is recorded as a failure and gives -1, so the test continues without using a
    // null pointer.
    int64_t integer(const char* name) {
        GenApi::CIntegerPtr node = map._GetNode(name);
        EXPECT_TRUE(node) << name;
        return node ? node->GetValue() : -1;
    }
    // ToString works on any value node, so the same helper reads string features and the symbolic
    // names of enumerations.
    std::string string(const char* name) {
        GenApi::CValuePtr node = map._GetNode(name);
        EXPECT_TRUE(node) << name;
        return node ? std::string(node->ToString().c_str()) : std::string();
    }

    // Declared before map, so it is destroyed after it: the map keeps a pointer to this port.
    GenTLPort port_;
    GenApi::CNodeMapRef map{"Device"};
};

// Builds the 12 hex digits of a MAC from a fixed prefix and the address padded to 8 digits; 0x2A
// gives "02C00000002A". The array holds those 12 characters and the NUL. Different addresses give
// different MACs, which lets SetUp recognise its own camera.
std::string macFor(uint32_t address) {
    char mac[13];
    std::snprintf(mac, sizeof mac, "02C0%08X", address);
    return mac;
}

class GenTLCamera : public testing::Test {
protected:
    void SetUp() override {
        // The callback starts a camera on the address it is offered and hands it back. The serial
        // uses the low 16 bits of the address: 0x0105 there gives "SN261". Size, format and frame
        // rate are fixed because grabVerified and the streaming test compare against them.
        sim_ = corvan::test::withFreeTestAddress([&](uint32_t address) {
            camsim::CameraOptions o;
            o.address = corvan::test::dotted(address);
            o.mac = macFor(address);
            o.serial = "SN" + std::to_string(address & 0xFFFF);
            o.width = 320;
            o.height = 240;
            o.pixelFormat = "Mono8";
            o.fps = 200;
            auto sim = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
            sim->start();
            // Set after start() has returned, so an address on which the camera could not start
            // and start() threw is not recorded.
            address_ = address;
            return sim;
        });
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", corvan::test::dotted(address_).c_str(), 1);
        ::setenv("CORVAN_DISCOVERY_BROADCAST", "0", 1);
        // The variables above are set before the library is initialised. They confine discovery to
        // loopback and to the one simulated camera, with broadcast turned off.
        ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.TLOpen(&tl), GC_ERR_SUCCESS);
        bool8_t changed = 0;
        ASSERT_EQ(gc.TLUpdateInterfaceList(tl, &changed, 1000), GC_ERR_SUCCESS);
        uint32_t count = 0;
        ASSERT_EQ(gc.TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
        ASSERT_EQ(count, 1u);
        ifaceId = text([&](char* b, size_t* s) { return gc.TLGetInterfaceID(tl, 0, b, s); });
        ASSERT_EQ(gc.TLOpenInterface(tl, ifaceId.c_str(), &iface), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.IFUpdateDeviceList(iface, &changed, 1000), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.IFGetNumDevices(iface, &count), GC_ERR_SUCCESS);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string id = text([&](char* b, size_t* s) { return gc.IFGetDeviceID(iface, i, b, s); });
            // The camera is recognised by the MAC inside its device id and not by its position in
            // the list.
            if (id.find(macFor(address_)) != std::string::npos) {
                deviceId = id;
            }
        }
        ASSERT_FALSE(deviceId.empty()) << "the camera was not discovered";
    }
    // Closing the library closes the modules still open below it, so a test may end, or stop at a
    // failed assertion, without closing its own handles.
    void TearDown() override { EXPECT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS); }

    // Opens the device with control access, which the register writes need. dev and remote are two
    // different ports: dev leads to the producer's own device module, remote to the camera's
    // registers.
    void openDevice() {
        ASSERT_EQ(gc.IFOpenDevice(iface, deviceId.c_str(), DEVICE_ACCESS_CONTROL, &dev), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.DevGetPort(dev, &remote), GC_ERR_SUCCESS);
    }
    // Opens the device itself, so a test calls either this or openDevice, not both.
    void openStream() {
        openDevice();
        uint32_t streams = 0;
        ASSERT_EQ(gc.DevGetNumDataStreams(dev, &streams), GC_ERR_SUCCESS);
        ASSERT_EQ(streams, 1u);
        const std::string id = text([&](char* b, size_t* s) { return gc.DevGetDataStreamID(dev, 0, b, s); });
        ASSERT_EQ(gc.DevOpenDataStream(dev, id.c_str(), &ds), GC_ERR_SUCCESS);
    }
    GC_ERROR writeRemote(uint64_t address, uint32_t value) {
        // Camera registers are big-endian, so the most significant byte goes first whatever the
        // host's order: 320 is 0x00000140 and is sent as 00 00 01 40.
        const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        size_t size = 4;
        return gc.GCWritePort(remote, address, b, &size);
    }
    uint32_t readRemote(uint64_t address) {
        uint8_t b[4] = {};
        size_t size = 4;
        EXPECT_EQ(gc.GCReadPort(remote, address, b, &size), GC_ERR_SUCCESS);
        // The inverse of writeRemote: bytes 00 00 01 40 give 320 again. The casts keep the shifts
        // in unsigned arithmetic.
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    }
    template <class T>
    T bufferInfo(BUFFER_HANDLE b, BUFFER_INFO_CMD cmd, INFO_DATATYPE expectedType) {
        // T has to be exactly the type the producer writes for this command. The reported type and
        // size are both checked, so reading a size_t as uint64_t, for instance, is noticed through
        // the type even where the two are equally wide.
        T value{};
        size_t size = sizeof value;
        INFO_DATATYPE type = 0;
        EXPECT_EQ(gc.DSGetBufferInfo(ds, b, cmd, &type, &value, &size), GC_ERR_SUCCESS) << cmd;
        EXPECT_EQ(type, expectedType) << cmd;
        EXPECT_EQ(size, sizeof value) << cmd;
        return value;
    }
    // A text of an event's data (its id or value).
    std::string eventText(EVENT_HANDLE event, const std::vector<uint8_t>& data, size_t size,
                          EVENT_DATA_INFO_CMD cmd) {
        // Takes one field out of the raw bytes that EventGetData delivered. size is the length
        // that call returned, not the length of the vector, which is larger.
        char text[128] = {};
        size_t textSize = sizeof text;
        INFO_DATATYPE type = 0;
        EXPECT_EQ(gc.EventGetDataInfo(event, data.data(), size, cmd, &type, text, &textSize), GC_ERR_SUCCESS);
        EXPECT_EQ(type, INFO_DATATYPE_STRING);
        return text;
    }
    template <class T>
    T streamInfo(STREAM_INFO_CMD cmd) {
        // Unlike bufferInfo it leaves out the type query and does not compare the size, so the
        // caller has to choose T correctly.
        T value{};
        size_t size = sizeof value;
        EXPECT_EQ(gc.DSGetInfo(ds, cmd, nullptr, &value, &size), GC_ERR_SUCCESS) << cmd;
        return value;
    }
    // The next buffer within `timeoutMs`, checked against the camera's pattern; its frame id.
    std::optional<uint64_t> grabVerified(EVENT_HANDLE event, uint64_t timeoutMs = 3000) {
        // Waits for one new-buffer event, checks the buffer it names and queues that buffer again.
        // Only a failed wait gives an empty result; a wrong buffer is recorded as a failure and
        // its frame id is still returned.
        EVENT_NEW_BUFFER_DATA data{};
        size_t size = sizeof data;
        const GC_ERROR e = gc.EventGetData(event, &data, &size, timeoutMs);
        if (e != GC_ERR_SUCCESS) {
            ADD_FAILURE() << "EventGetData: " << e;
            return std::nullopt;
        }
        const BUFFER_HANDLE b = data.BufferHandle;
        const auto* base = bufferInfo<const uint8_t*>(b, BUFFER_INFO_BASE, INFO_DATATYPE_PTR);
        // The user pointer travels with the event and can also be asked of the buffer. Both must
        // be the one given when the buffer was announced.
        EXPECT_EQ(bufferInfo<void*>(b, BUFFER_INFO_USER_PTR, INFO_DATATYPE_PTR), data.pUserPointer);
        // The geometry is read from the buffer's own information and then compared with the
        // camera's settings, so the pattern check below works on what the producer reported.
        camsim::FrameGeometry g;
        g.pixelFormat =
            static_cast<uint32_t>(bufferInfo<uint64_t>(b, BUFFER_INFO_PIXELFORMAT, INFO_DATATYPE_UINT64));
        g.width = static_cast<uint32_t>(bufferInfo<size_t>(b, BUFFER_INFO_WIDTH, INFO_DATATYPE_SIZET));
        g.height = static_cast<uint32_t>(bufferInfo<size_t>(b, BUFFER_INFO_HEIGHT, INFO_DATATYPE_SIZET));
        const uint64_t frameId = bufferInfo<uint64_t>(b, BUFFER_INFO_FRAMEID, INFO_DATATYPE_UINT64);
        EXPECT_EQ(g.pixelFormat, camsim::pfnc::Mono8);
        EXPECT_EQ(g.width, 320u);
        EXPECT_EQ(g.height, 240u);
        EXPECT_EQ(bufferInfo<bool8_t>(b, BUFFER_INFO_IS_INCOMPLETE, INFO_DATATYPE_BOOL8), 0);
        EXPECT_EQ(bufferInfo<bool8_t>(b, BUFFER_INFO_NEW_DATA, INFO_DATATYPE_BOOL8), 1);
        EXPECT_EQ(bufferInfo<size_t>(b, BUFFER_INFO_PAYLOADTYPE, INFO_DATATYPE_SIZET),
                  size_t{PAYLOAD_TYPE_IMAGE});
        const size_t filled = bufferInfo<size_t>(b, BUFFER_INFO_SIZE_FILLED, INFO_DATATYPE_SIZET);
        EXPECT_EQ(filled, camsim::payloadSize(g));
        // The expected bytes depend on the frame id as well as the geometry, so leftovers of
        // another frame in the buffer count as a mismatch.
        const auto mismatch = camsim::findPatternMismatch(g, frameId, {base, filled});
        EXPECT_FALSE(mismatch) << "frame " << frameId << " differs at byte " << mismatch.value_or(0);
        // Queued only after the checks, because from here on the producer may fill the memory with
        // a new frame.
        EXPECT_EQ(gc.DSQueueBuffer(ds, b), GC_ERR_SUCCESS);
        return frameId;
    }

    Consumer gc{CORVAN_CTI_PATH};
    TL_HANDLE tl{nullptr};
    IF_HANDLE iface{nullptr};
    DEV_HANDLE dev{nullptr};
    PORT_HANDLE remote{nullptr};
    DS_HANDLE ds{nullptr};
    std::string ifaceId;
    std::string deviceId;
    uint32_t address_{0};
    // Declared after gc, so the camera is destroyed first. By then TearDown has closed the
    // library.
    std::unique_ptr<camsim::Simulator> sim_;
};

TEST_F(GenTLCamera, WalksToTheCameraAndReachesItsFeaturesThroughTheRemotePort) {
    // The serial number is available from the interface before the device has been opened.
    EXPECT_EQ(text([&](char* b, size_t* s) {
                  return gc.IFGetDeviceInfo(iface, deviceId.c_str(), DEVICE_INFO_SERIAL_NUMBER, nullptr, b,
                                            s);
              }),
              "SN" + std::to_string(address_ & 0xFFFF));
    int32_t access = 0;
    size_t size = sizeof access;
    INFO_DATATYPE type = 0;
    ASSERT_EQ(gc.IFGetDeviceInfo(iface, deviceId.c_str(), DEVICE_INFO_ACCESS_STATUS, &type, &access, &size),
              GC_ERR_SUCCESS);
    EXPECT_EQ(type, INFO_DATATYPE_INT32);
    EXPECT_EQ(access, DEVICE_ACCESS_STATUS_READWRITE);
    openDevice();
    DEV_HANDLE again = nullptr;
    // The same interface and id a second time: a device already open is refused and no second
    // handle is given out.
    EXPECT_EQ(gc.IFOpenDevice(iface, deviceId.c_str(), DEVICE_ACCESS_CONTROL, &again),
              GC_ERR_RESOURCE_IN_USE);
    size = sizeof access;
    ASSERT_EQ(gc.IFGetDeviceInfo(iface, deviceId.c_str(), DEVICE_INFO_ACCESS_STATUS, &type, &access, &size),
              GC_ERR_SUCCESS);
    EXPECT_EQ(access, DEVICE_ACCESS_STATUS_OPEN_READWRITE);
    IF_HANDLE parent = nullptr;
    ASSERT_EQ(gc.DevGetParentIF(dev, &parent), GC_ERR_SUCCESS);
    EXPECT_EQ(parent, iface);

    NodeMap camera(gc, remote);
    EXPECT_EQ(camera.integer("Width"), 320);
    GenApi::CIntegerPtr width = camera.map._GetNode("Width");
    ASSERT_TRUE(width);
    // The value travels through GenTLPort::Write to the camera. The check that follows reads the
    // register directly, without the node map, so a value merely cached there would not pass.
    width->SetValue(160);
    EXPECT_EQ(readRemote(Features::kWidth), 160u); // the register the feature maps to
    EXPECT_EQ(camera.string("DeviceVendorName"), "Camsim");

    // Stacked access: two registers in one call.
    uint8_t w[4] = {};
    uint8_t h[4] = {};
    PORT_REGISTER_STACK_ENTRY entries[2] = {{Features::kWidth, w, 4}, {Features::kHeight, h, 4}};
    // n goes in as the number of entries and comes back as the number completed.
    size_t n = 2;
    ASSERT_EQ(gc.GCReadPortStacked(remote, entries, &n), GC_ERR_SUCCESS);
    // The registers arrive big-endian, so the low 16 bits are in the last two bytes: 160 is 00 00
    // 00 A0.
    EXPECT_EQ(w[3] | (w[2] << 8), 160);
    EXPECT_EQ(h[3] | (h[2] << 8), 240);
    // Stacked writes stop at the first failure and tell how many entries were done.
    uint8_t narrower[4] = {0, 0, 0, 128};
    uint8_t past[4] = {};
    // The first entry is a valid write of 128 to the width and the second aims at an address the
    // camera refuses. The result must be one completed entry, and the width stays at 128: what was
    // done before the failure is not undone.
    PORT_REGISTER_STACK_ENTRY writes[2] = {{Features::kWidth, narrower, 4}, {0xFFFFFFF0u, past, 4}};
    n = 2;
    EXPECT_NE(gc.GCWritePortStacked(remote, writes, &n), GC_ERR_SUCCESS);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(readRemote(Features::kWidth), 128u);
    EXPECT_EQ(
        text([&](char* b, size_t* s) { return gc.GCGetPortInfo(remote, PORT_INFO_PORTNAME, nullptr, b, s); }),
        "Device");
}

TEST_F(GenTLCamera, AConsumerInCListsTheCamera) {
    // The program runs as a separate process and inherits the discovery variables from SetUp. It
    // therefore loads and initialises a library instance of its own while this process still has
    // one open.
    const std::string out = run("'" CORVAN_GENTL_C_CONSUMER "' '" CORVAN_CTI_PATH "'; echo rc=$?");
    // The closing newline is part of the search, so nothing may follow the model name on that
    // line.
    EXPECT_NE(out.find(ifaceId + "|" + deviceId + "|Camsim|Simulated GigE Camera\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

// ---- Module node maps -----------------------------------------------------------------------------

void expectValidAgainstSchema(const std::string& xml, const std::string& name) {
    const std::filesystem::path schema =
        std::filesystem::path(CORVAN_SHARED_DIR) / "genicam-schema/GenApiSchema_Version_1_1.xsd";
    if (!std::filesystem::exists(schema)) {
        GTEST_SKIP() << "schema not found at " << schema;
    }
    const auto file =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".xml");
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before xmllint reads the file.
    std::ofstream(file) << xml;
    const std::string command =
        "xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "' 2>&1";
    // xmllint ends with status 0 when the document matches the schema. Its messages are merged
    // into the output and appear if the check fails.
    const std::string out = run(command + "; echo rc=$?");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << name << ": " << out;
    std::filesystem::remove(file);
}

TEST_F(GenTLCamera, ModuleNodeMapsAreValidAndReadTheModules) {
    // Opens the device and its stream too, so that handles of all four module kinds exist for the
    // table below.
    openStream();
    const std::pair<PORT_HANDLE, const char*> modules[] = {
        {tl, "TLSystem"}, {iface, "TLInterface"}, {dev, "TLDevice"}, {ds, "TLDataStream"}};
    for (const auto& [port, module] : modules) {
        // port is captured by an explicit copy, because C++17 does not let a lambda capture a
        // structured binding by name alone.
        EXPECT_EQ(text([&, port = port](char* b, size_t* s) {
                      return gc.GCGetPortInfo(port, PORT_INFO_MODULE, nullptr, b, s);
                  }),
                  module);
        expectValidAgainstSchema(description(gc, port), module);
    }
    NodeMap system(gc, tl);
    EXPECT_EQ(system.string("TLVendorName"), "Dalo");
    EXPECT_EQ(system.string("InterfaceID"), ifaceId);
    EXPECT_EQ(system.integer("GenTLVersionMinor"), 5);

    NodeMap interface(gc, iface);
    GenApi::CIntegerPtr selector = interface.map._GetNode("DeviceSelector");
    ASSERT_TRUE(selector);
    bool found = false;
    // GetMax is the highest valid index and not a count, hence the <=. Each SetValue writes the
    // selector through the port, and the features read after it describe the device it points to.
    for (int64_t i = 0; i <= selector->GetMax(); ++i) {
        selector->SetValue(i);
        if (interface.string("DeviceID") == deviceId) {
            found = true;
            EXPECT_EQ(interface.integer("GevDeviceIPAddress"), int64_t{address_});
            // openStream opened this device for control, so its status in the interface's list
            // must show that.
            EXPECT_EQ(interface.string("DeviceAccessStatus"), "OpenReadWrite");
        }
    }
    EXPECT_TRUE(found);

    NodeMap device(gc, dev);
    EXPECT_EQ(device.string("DeviceID"), deviceId);
    EXPECT_EQ(device.string("DeviceVendorName"), "Camsim");

    NodeMap stream(gc, ds);
    BUFFER_HANDLE b = nullptr;
    // One byte for each Mono8 pixel: 320 * 240 = 76800. No acquisition is started; the buffer is
    // there to be counted.
    ASSERT_EQ(gc.DSAllocAndAnnounceBuffer(ds, 320 * 240, nullptr, &b), GC_ERR_SUCCESS);
    EXPECT_EQ(stream.integer("StreamAnnouncedBufferCount"), 1);
    EXPECT_EQ(stream.string("StreamBufferHandlingMode"), "OldestFirst");
    GenApi::CEnumerationPtr mode = stream.map._GetNode("StreamBufferHandlingMode");
    ASSERT_TRUE(mode);
    mode->FromString("NewestOnly");
    // Writing the mode by name and reading it back sends the value to the module's register and
    // returns it from there.
    EXPECT_EQ(stream.string("StreamBufferHandlingMode"), "NewestOnly");
}

// ---- Streaming in every buffer handling mode -------------------------------------------------------

class GenTLStreaming : public GenTLCamera, public testing::WithParamInterface<const char*> {};

TEST_P(GenTLStreaming, HundredFramesMatchThePatternAndAPauseKeepsWhatTheModePromises) {
    openStream();
    NodeMap stream(gc, ds);
    GenApi::CEnumerationPtr mode = stream.map._GetNode("StreamBufferHandlingMode");
    ASSERT_TRUE(mode);
    // The mode is set before acquisition starts, through the stream module's own node map.
    mode->FromString(GetParam());
    const std::string name = GetParam();
    // The camera is driven through its own description, as a consumer that knows nothing of it does.
    NodeMap camera(gc, remote);
    GenApi::CCommandPtr acquisitionStart = camera.map._GetNode("AcquisitionStart");
    GenApi::CCommandPtr acquisitionStop = camera.map._GetNode("AcquisitionStop");
    ASSERT_TRUE(acquisitionStart && acquisitionStop);

    constexpr size_t kBuffers = 4;
    const auto payload = static_cast<size_t>(camera.integer("PayloadSize"));
    // The producer writes straight into these vectors, so they must neither move nor be resized
    // until their buffers are revoked.
    std::vector<std::vector<uint8_t>> memory(kBuffers / 2, std::vector<uint8_t>(payload));
    std::vector<BUFFER_HANDLE> buffers(kBuffers);
    for (size_t i = 0; i < kBuffers; ++i) {
        // Half the consumer's memory, half the producer's.
        ASSERT_EQ(i < kBuffers / 2
                      ? gc.DSAnnounceBuffer(ds, memory[i].data(), payload, &memory[i], &buffers[i])
                      : gc.DSAllocAndAnnounceBuffer(ds, payload, &buffers, &buffers[i]),
                  GC_ERR_SUCCESS);
        ASSERT_EQ(gc.DSQueueBuffer(ds, buffers[i]), GC_ERR_SUCCESS);
    }
    BUFFER_HANDLE second = nullptr;
    // Index 1 is the second buffer announced: indices follow the order of announcing.
    ASSERT_EQ(gc.DSGetBufferID(ds, 1, &second), GC_ERR_SUCCESS);
    EXPECT_EQ(second, buffers[1]);
    EVENT_HANDLE event = nullptr;
    // Registered before acquisition starts, so that the event exists when the first frame arrives.
    ASSERT_EQ(gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &event), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_RESOURCE_IN_USE);
    // The camera is started last, with the stream already running and buffers queued, so its first
    // frames have somewhere to go.
    acquisitionStart->Execute();

    uint64_t last = 0;
    for (int i = 0; i < 100; ++i) {
        const auto id = grabVerified(event);
        ASSERT_TRUE(id);
        // Ids have to rise but may skip, so a lost frame does not fail this check. Starting from
        // last = 0 also requires the first id to be above 0.
        EXPECT_GT(*id, last) << "frames come in order";
        last = *id;
    }
    EXPECT_TRUE(streamInfo<bool8_t>(STREAM_INFO_IS_GRABBING));

    // Stop taking for a while: at 200 frames/s, about 60 frames pass 4 buffers by.
    const uint64_t underrunBefore = streamInfo<uint64_t>(STREAM_INFO_NUM_UNDERRUN);
    std::this_thread::sleep_for(milliseconds(300));
    // Both counters are read before the next grab, which would take a waiting buffer out and queue
    // it again.
    const size_t waiting = streamInfo<size_t>(STREAM_INFO_NUM_AWAIT_DELIVERY);
    const uint64_t lost = streamInfo<uint64_t>(STREAM_INFO_NUM_UNDERRUN) - underrunBefore;
    const auto next = grabVerified(event);
    ASSERT_TRUE(next);
    if (name == "OldestFirst") {
        // With no buffer given back, the first 4 frames of the pause fill all 4 buffers and the
        // remaining 56 or so are lost. The bound of 20 leaves room for a slow machine, and the
        // next frame has to be one of those first ones.
        EXPECT_EQ(waiting, kBuffers);
        EXPECT_GT(lost, 20u) << "with every buffer waiting, new frames are lost";
        EXPECT_LE(*next, last + 2) << "the oldest waiting frame comes first";
    } else if (name == "OldestFirstOverwrite") {
        // Up to two buffers may be missing from the waiting ones at the moment of reading, for
        // example while a frame is being received. The oldest frame left is then near the end of
        // the pause, some 55 ids after last.
        EXPECT_GE(waiting, kBuffers - 2);
        EXPECT_LT(lost, 5u) << "waiting frames give way instead of new ones being lost";
        EXPECT_GT(*next, last + 20) << "the frames that waited longest were overwritten";
    } else {
        EXPECT_EQ(waiting, 1u) << "NewestOnly keeps one frame waiting";
        EXPECT_LT(lost, 5u);
        EXPECT_GT(*next, last + 20) << "the newest frame comes";
    }

    // The camera stops first, so that frames do not keep arriving at a stream that is being
    // stopped.
    acquisitionStop->Execute();
    ASSERT_EQ(gc.DSStopAcquisition(ds, ACQ_STOP_FLAGS_DEFAULT), GC_ERR_SUCCESS);
    // Buffers stay queued after the stop: revoking needs a flush first.
    void* base = nullptr;
    void* user = nullptr;
    // In OldestFirst mode all buffers may hold waiting frames, leaving none queued, so the busy
    // check runs only if there is a queued one to try.
    if (streamInfo<size_t>(STREAM_INFO_NUM_QUEUED) > 0) {
        BUFFER_HANDLE queued = nullptr;
        for (const BUFFER_HANDLE b : buffers) {
            bool8_t isQueued = 0;
            size_t size = 1;
            ASSERT_EQ(gc.DSGetBufferInfo(ds, b, BUFFER_INFO_IS_QUEUED, nullptr, &isQueued, &size),
                      GC_ERR_SUCCESS);
            if (isQueued) {
                queued = b;
            }
        }
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(gc.DSRevokeBuffer(ds, queued, &base, &user), GC_ERR_BUSY);
    }
    // Discarding empties both queues, so no buffer is queued or awaiting delivery and each can be
    // revoked.
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_ALL_DISCARD), GC_ERR_SUCCESS);
    EXPECT_EQ(streamInfo<size_t>(STREAM_INFO_NUM_QUEUED), 0u);
    EXPECT_EQ(streamInfo<size_t>(STREAM_INFO_NUM_AWAIT_DELIVERY), 0u);
    for (size_t i = 0; i < kBuffers; ++i) {
        ASSERT_EQ(gc.DSRevokeBuffer(ds, buffers[i], &base, &user), GC_ERR_SUCCESS);
        // The consumer gets its own memory back, while a buffer the producer allocated gives null,
        // as there is nothing for the consumer to free. base still holds the previous round's
        // pointer, so the call must write that null itself.
        EXPECT_EQ(base, i < kBuffers / 2 ? static_cast<void*>(memory[i].data()) : nullptr);
        EXPECT_EQ(user, i < kBuffers / 2 ? static_cast<void*>(&memory[i]) : static_cast<void*>(&buffers));
    }
    EXPECT_EQ(gc.GCUnregisterEvent(ds, EVENT_NEW_BUFFER), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSClose(ds), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DevClose(dev), GC_ERR_SUCCESS);
}

// Each mode becomes a test of its own with a fresh fixture. The test body treats a name other than
// the first two as NewestOnly, so a further mode needs its own branch there.
INSTANTIATE_TEST_SUITE_P(Modes, GenTLStreaming,
                         testing::Values("OldestFirst", "OldestFirstOverwrite", "NewestOnly"));

TEST_F(GenTLCamera, QueueFlushesMoveBuffersBetweenTheQueues) {
    openStream();
    std::array<BUFFER_HANDLE, 3> b{};
    for (BUFFER_HANDLE& h : b) {
        // Announcing does not queue: all three buffers start outside both queues. 4096 bytes are
        // enough since no frame is received in this test.
        ASSERT_EQ(gc.DSAllocAndAnnounceBuffer(ds, 4096, nullptr, &h), GC_ERR_SUCCESS);
    }
    ASSERT_EQ(gc.DSQueueBuffer(ds, b[0]), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSQueueBuffer(ds, b[1]), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSQueueBuffer(ds, b[1]), GC_ERR_INVALID_PARAMETER) << "queued already";
    // Gives the lengths of the input queue and the output queue, in that order. Buffers in neither
    // are not counted, so with three announced the two numbers may add up to less than 3.
    const auto counts = [&] {
        return std::pair{streamInfo<size_t>(STREAM_INFO_NUM_QUEUED),
                         streamInfo<size_t>(STREAM_INFO_NUM_AWAIT_DELIVERY)};
    };
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{2, 0}));

    EVENT_HANDLE event = nullptr;
    ASSERT_EQ(gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &event), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_INPUT_TO_OUTPUT), GC_ERR_SUCCESS);
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{0, 2}));
    for (const BUFFER_HANDLE expected : {b[0], b[1]}) { // in queue order, without new data
        EVENT_NEW_BUFFER_DATA data{};
        size_t size = sizeof data;
        // A time-out of 0 takes what is there and does not wait.
        ASSERT_EQ(gc.EventGetData(event, &data, &size, 0), GC_ERR_SUCCESS);
        EXPECT_EQ(data.BufferHandle, expected);
        EXPECT_EQ(bufferInfo<bool8_t>(data.BufferHandle, BUFFER_INFO_NEW_DATA, INFO_DATATYPE_BOOL8), 0);
    }
    EVENT_NEW_BUFFER_DATA data{};
    size_t size = sizeof data;
    EXPECT_EQ(gc.EventGetData(event, &data, &size, 0), GC_ERR_TIMEOUT);

    // The two buffers taken through the event are in neither queue now, like b[2], which was not
    // queued at all, so all three move to the input queue.
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_UNQUEUED_TO_INPUT), GC_ERR_SUCCESS);
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{3, 0}));
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_ALL_DISCARD), GC_ERR_SUCCESS);
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{0, 0}));
    ASSERT_EQ(gc.DSQueueBuffer(ds, b[2]), GC_ERR_SUCCESS);
    // Sets up a mixed state: b[2] waits for delivery while b[0] and b[1] are in no queue. The next
    // flush has to collect both kinds.
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_INPUT_TO_OUTPUT), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_ALL_TO_INPUT), GC_ERR_SUCCESS);
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{3, 0})) << "waiting and unqueued buffers alike";
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_INPUT_TO_OUTPUT), GC_ERR_SUCCESS);
    // All three buffers have just moved to the output queue. Discarding that queue leaves them in
    // neither one.
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_OUTPUT_DISCARD), GC_ERR_SUCCESS);
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{0, 0}));
    ASSERT_EQ(gc.DSQueueBuffer(ds, b[0]), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_INPUT_TO_OUTPUT), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.EventFlush(event), GC_ERR_SUCCESS); // the new-buffer event's queue is the output queue
    EXPECT_EQ(counts(), (std::pair<size_t, size_t>{0, 0}));
    // An unknown operation is refused even though both queues are empty and there would be nothing
    // to move.
    EXPECT_EQ(gc.DSFlushQueue(ds, 99), GC_ERR_INVALID_PARAMETER);
}

// ---- Events --------------------------------------------------------------------------------------

TEST_F(GenTLCamera, EventWaitsTimeOutAndEventKillEndsAnEndlessWait) {
    openStream();
    EVENT_HANDLE event = nullptr;
    ASSERT_EQ(gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &event), GC_ERR_SUCCESS);
    EVENT_HANDLE twice = nullptr;
    EXPECT_EQ(gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &twice), GC_ERR_RESOURCE_IN_USE);
    EVENT_NEW_BUFFER_DATA data{};
    size_t size = sizeof data;
    const auto start = steady_clock::now();
    EXPECT_EQ(gc.EventGetData(event, &data, &size, 150), GC_ERR_TIMEOUT);
    // The bound is 10 ms below the requested wait, which allows for timer rounding and still shows
    // that the call really waited.
    EXPECT_GE(steady_clock::now() - start, milliseconds(140));
    GC_ERROR code = 0;
    EXPECT_NE(gc.lastErrorText(code).find("EventGetData"), std::string::npos);

    // Written by the waiting thread and read here. It starts as success, so the check for
    // GC_ERR_ABORT passes only if the wait stored that code.
    std::atomic<GC_ERROR> result{GC_ERR_SUCCESS};
    std::thread waiter([&] {
        EVENT_NEW_BUFFER_DATA d{};
        size_t s = sizeof d;
        result = gc.EventGetData(event, &d, &s, GENTL_INFINITE);
    });
    // Gives the thread time to be inside the wait, so that EventKill has a waiting call to end.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(gc.EventKill(event), GC_ERR_SUCCESS);
    waiter.join();
    EXPECT_EQ(result.load(), GC_ERR_ABORT);

    // A frame lost for want of a queued buffer is an error event of the stream.
    EVENT_HANDLE errors = nullptr;
    ASSERT_EQ(gc.GCRegisterEvent(ds, EVENT_ERROR, &errors), GC_ERR_SUCCESS);
    BUFFER_HANDLE b = nullptr;
    // Announced but deliberately not queued: the stream runs with no buffer to fill, so the first
    // frame is lost.
    ASSERT_EQ(gc.DSAllocAndAnnounceBuffer(ds, readRemote(Features::kPayloadSize), nullptr, &b),
              GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_SUCCESS);
    ASSERT_EQ(writeRemote(Features::kAcquisitionStart, 1), GC_ERR_SUCCESS);
    std::vector<uint8_t> error(1024);
    size = error.size();
    ASSERT_EQ(gc.EventGetData(errors, error.data(), &size, 3000), GC_ERR_SUCCESS);
    int32_t errorCode = 0;
    size_t codeSize = sizeof errorCode;
    INFO_DATATYPE type = 0;
    // An error event carries its code as the event id and its text as the value. Both are decoded
    // from the same bytes with the size EventGetData returned.
    ASSERT_EQ(gc.EventGetDataInfo(errors, error.data(), size, EVENT_DATA_ID, &type, &errorCode, &codeSize),
              GC_ERR_SUCCESS);
    EXPECT_EQ(type, INFO_DATATYPE_INT32);
    EXPECT_EQ(errorCode, GC_ERR_RESOURCE_EXHAUSTED);
    char message[256] = {};
    size_t messageSize = sizeof message;
    ASSERT_EQ(gc.EventGetDataInfo(errors, error.data(), size, EVENT_DATA_VALUE, &type, message, &messageSize),
              GC_ERR_SUCCESS);
    EXPECT_NE(std::string(message).find("no buffer"), std::string::npos) << message;
    uint64_t fired = 0;
    size = sizeof fired;
    ASSERT_EQ(gc.EventGetInfo(errors, EVENT_NUM_FIRED, &type, &fired, &size), GC_ERR_SUCCESS);
    // At least one and not exactly one, because the camera goes on sending and further frames may
    // be lost before the count is read.
    EXPECT_GE(fired, 1u);
    EXPECT_EQ(gc.EventFlush(errors), GC_ERR_SUCCESS);
    ASSERT_EQ(writeRemote(Features::kAcquisitionStop, 1), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSStopAcquisition(ds, ACQ_STOP_FLAGS_DEFAULT), GC_ERR_SUCCESS);
    // Closing the device ends its stream's events: a later wait finds the handle gone.
    ASSERT_EQ(gc.DevClose(dev), GC_ERR_SUCCESS);
    size = sizeof data;
    // event was registered on the stream, which closed along with its parent device. The handle
    // itself must be unknown now, and not merely an event with nothing to report.
    EXPECT_EQ(gc.EventGetData(event, &data, &size, 0), GC_ERR_INVALID_HANDLE);
}

TEST_F(GenTLCamera, ADeviceThatStopsAnsweringIsLostWithAModuleEventOfTheDevice) {
    openDevice();
    EVENT_HANDLE event = nullptr;
    ASSERT_EQ(gc.GCRegisterEvent(dev, EVENT_MODULE, &event), GC_ERR_SUCCESS);
    std::vector<uint8_t> data(1024);
    size_t size = data.size();
    // Shows that the event queue is empty beforehand, so the event received below comes from the
    // camera being stopped.
    EXPECT_EQ(gc.EventGetData(event, data.data(), &size, 100), GC_ERR_TIMEOUT) << "nothing lost yet";
    ASSERT_EQ(writeRemote(0x0938, 500), GC_ERR_SUCCESS); // heartbeat time-out, ms: the loss shows sooner
    sim_->stop();
    size = data.size();
    // The 5 seconds allowed are ten times the heartbeat time-out set above.
    ASSERT_EQ(gc.EventGetData(event, data.data(), &size, 5000), GC_ERR_SUCCESS);
    EXPECT_EQ(eventText(event, data, size, EVENT_DATA_ID), "DeviceLost");
    EXPECT_EQ(eventText(event, data, size, EVENT_DATA_VALUE), "device not answering");
    uint8_t b[4] = {};
    size = sizeof b;
    EXPECT_EQ(gc.GCReadPort(remote, Features::kWidth, b, &size), GC_ERR_TIMEOUT)
        << "a lost device answers at once";
    // Closing must succeed although the camera can no longer answer.
    EXPECT_EQ(gc.DevClose(dev), GC_ERR_SUCCESS);
}

TEST_F(GenTLCamera, ACameraThatAppearsChangesTheDeviceListWithAModuleEvent) {
    EVENT_HANDLE event = nullptr;
    // Registered before the second camera exists, so the change in the list finds an event to
    // report to.
    ASSERT_EQ(gc.GCRegisterEvent(iface, EVENT_MODULE, &event), GC_ERR_SUCCESS);
    // Starts a second camera and then lists both addresses for discovery. The library is already
    // initialised, so the test depends on the variable being read again at the next discovery.
    // Keeping the first address in the list makes the expected count 2.
    std::unique_ptr<camsim::Simulator> other = corvan::test::withFreeTestAddress([&](uint32_t address) {
        camsim::CameraOptions o;
        o.address = corvan::test::dotted(address);
        o.mac = macFor(address);
        auto sim = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{o});
        sim->start();
        ::setenv("CORVAN_DISCOVERY_ADDRESSES",
                 (corvan::test::dotted(address_) + "," + corvan::test::dotted(address)).c_str(), 1);
        return sim;
    });
    std::this_thread::sleep_for(milliseconds(1100)); // past the reuse of the last discovery
    bool8_t changed = 0;
    ASSERT_EQ(gc.IFUpdateDeviceList(iface, &changed, 1000), GC_ERR_SUCCESS);
    // SetUp's update already listed the first camera, so the change reported here is the arrival
    // of the second.
    EXPECT_EQ(changed, 1);
    uint32_t count = 0;
    ASSERT_EQ(gc.IFGetNumDevices(iface, &count), GC_ERR_SUCCESS);
    EXPECT_EQ(count, 2u);
    std::vector<uint8_t> data(1024);
    size_t size = data.size();
    ASSERT_EQ(gc.EventGetData(event, data.data(), &size, 1000), GC_ERR_SUCCESS);
    EXPECT_EQ(eventText(event, data, size, EVENT_DATA_ID), "DeviceListChanged");
    // The call before left the length of the delivered event in size, so the full room is set
    // again.
    size = data.size();
    EXPECT_EQ(gc.EventGetData(event, data.data(), &size, 50), GC_ERR_TIMEOUT) << "one change, one event";
}

} // namespace
} // namespace corvan::gentl
