// The C interface against a scripted device on loopback: handles, the size-query convention, names,
// discovery, device information, privilege and the errors of each call.
#include "corvan.h"
#include "support/fake_gvcp_device.h"
#include "support/producer_session.h"
#include "support/test_address.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace corvan {
namespace {

// Drives the C calls as an application would and checks the returned codes, the sizes and the
// written data. The first tests need no device: they cover error names, handle rejection,
// interface listing, size queries and the producer's own information. The later ones derive from a
// fixture that starts a scripted device on a test address, find it through a session restricted to
// that address, and open it by its MAC. Such tests set up device registers or faults before or
// after the open, depending on which step is to see them. They then judge the outcome both by the
// call's result and by the registers and commands on the device's side.
TEST(ErrorNames, EveryCodeOfTheTableHasItsNameAndOthersAreEmpty) {
    const std::pair<GC_ERROR, const char*> table[] = {{0, "GC_ERR_SUCCESS"},
                                                      {-1, "GC_ERR_INVALID_BUFFER_SIZE"},
                                                      {-2, "GC_ERR_INVALID_HANDLE"},
                                                      {-3, "GC_ERR_INVALID_ID"},
                                                      {-4, "GC_ERR_ACCESS_DENIED"},
                                                      {-5, "GC_ERR_NO_DATA"},
                                                      {-6, "GC_ERR_ERROR"},
                                                      {-7, "GC_ERR_INVALID_PARAMETER"},
                                                      {-8, "GC_ERR_TIMEOUT"},
                                                      {-9, "GC_ERR_INVALID_FILENAME"},
                                                      {-10, "GC_ERR_INVALID_ADDRESS"},
                                                      {-11, "GC_ERR_FILE_IO"}};
    for (const auto& [code, name] : table) {
        EXPECT_STREQ(GCErrorName(code), name);
    }
    // The values just outside the table on both sides, 1 above 0 and -12 below -11, and one far
    // away. EXPECT_STREQ tells a null pointer from an empty string, so an unknown code must yield
    // a real string that a caller can print without checking.
    EXPECT_STREQ(GCErrorName(1), "");
    EXPECT_STREQ(GCErrorName(-12), "");
    EXPECT_STREQ(GCErrorName(-1001), "");
}

// One C call with everything but its handle already bound, so that a single test body can put the
// same bad handles through calls of different signatures.
struct HandleCall {
    // Becomes the suffix of the generated test's name, so it must be unique in the list and
    // consist of letters, digits and underscores only.
    const char* name;
    std::function<GC_ERROR(uint32_t)> call;
};

class InvalidHandle : public testing::TestWithParam<HandleCall> {};

// Three kinds of bad handle: zero, a number that was not handed out here, and a handle that was
// valid until its TLClose. The last one fails only if closing really retires the value.
TEST_P(InvalidHandle, ForgedAndClosedHandlesAreRejected) {
    EXPECT_EQ(GetParam().call(0), GC_ERR_INVALID_HANDLE);
    EXPECT_EQ(GetParam().call(0x12345678), GC_ERR_INVALID_HANDLE);
    TL_HANDLE tl = 0;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    ASSERT_EQ(TLClose(tl), GC_ERR_SUCCESS);
    EXPECT_EQ(GetParam().call(tl), GC_ERR_INVALID_HANDLE) << "closed producer handle";
    // Must directly follow the rejected call: another failing call in between could replace the
    // error that is read here. The text has to contain the code's name as well, so that a log of
    // the text alone identifies the error.
    GC_ERROR code = 0;
    char text[256];
    uint32_t size = sizeof text;
    ASSERT_EQ(GCGetLastError(&code, text, &size), GC_ERR_SUCCESS);
    EXPECT_EQ(code, GC_ERR_INVALID_HANDLE);
    EXPECT_NE(std::string(text).find("GC_ERR_INVALID_HANDLE"), std::string::npos);
}

// Output targets for the calls below. They are at namespace scope because the lambdas in the
// instantiation capture nothing and can still name them. Their contents are not checked; they only
// give each call valid memory, so that the handle is what it has to object to.
uint32_t u32;
uint64_t u64;
char text[256];

// Each entry becomes a test of its own, so a failure names the call. The sizes passed match the
// targets (256 for text, 8 for u64, 4 for u32), which keeps a size error from hiding the handle
// error. A new call that takes a handle is covered only once it has an entry here.
INSTANTIATE_TEST_SUITE_P(
    EveryCall, InvalidHandle,
    testing::Values(HandleCall{"TLClose", [](uint32_t h) { return TLClose(h); }},
                    HandleCall{"TLGetNumInterfaces", [](uint32_t h) { return TLGetNumInterfaces(h, &u32); }},
                    HandleCall{"TLGetInterfaceName",
                               [](uint32_t h) {
                                   uint32_t s = 256;
                                   return TLGetInterfaceName(h, 0, text, &s);
                               }},
                    HandleCall{"TLOpenInterface",
                               [](uint32_t h) {
                                   IF_HANDLE i;
                                   return TLOpenInterface(h, "x", &i);
                               }},
                    HandleCall{"TLCloseInterface", [](uint32_t h) { return TLCloseInterface(h); }},
                    HandleCall{"TLGetNumDevices", [](uint32_t h) { return TLGetNumDevices(h, &u32); }},
                    HandleCall{"IFGetInfo",
                               [](uint32_t h) {
                                   uint32_t s = 8;
                                   return IFGetInfo(h, CORVAN_IF_INFO_DISCOVERY_DROPS, nullptr, &u64, &s);
                               }},
                    HandleCall{"TLGetDeviceName",
                               [](uint32_t h) {
                                   uint32_t s = 256;
                                   return TLGetDeviceName(h, 0, text, &s);
                               }},
                    HandleCall{"TLOpenDevice",
                               [](uint32_t h) {
                                   DEV_HANDLE d;
                                   return TLOpenDevice(h, "x", 1, &d);
                               }},
                    HandleCall{"DevClose", [](uint32_t h) { return DevClose(h); }},
                    HandleCall{"DevGetInfo",
                               [](uint32_t h) {
                                   uint32_t s = 256;
                                   return DevGetInfo(h, 0, nullptr, text, &s);
                               }},
                    HandleCall{"GCGetURL",
                               [](uint32_t h) {
                                   uint32_t s = 256;
                                   return GCGetURL(h, text, &s, 1);
                               }},
                    HandleCall{"GCReadData",
                               [](uint32_t h) {
                                   uint32_t s = 4;
                                   return GCReadData(h, 0, &u32, &s);
                               }},
                    HandleCall{"GCWriteData",
                               [](uint32_t h) {
                                   uint32_t s = 4;
                                   return GCWriteData(h, 0, &u32, &s);
                               }},
                    HandleCall{"DevCreateDataStream",
                               [](uint32_t h) {
                                   DS_HANDLE d;
                                   return DevCreateDataStream(h, 0, &d);
                               }},
                    HandleCall{"DSAnnounceBuffer",
                               [](uint32_t h) {
                                   BUFFER_HANDLE b;
                                   return DSAnnounceBuffer(h, text, 16, nullptr, &b);
                               }},
                    HandleCall{"DSQueueBuffer", [](uint32_t h) { return DSQueueBuffer(h, 1); }},
                    HandleCall{"DSRevokeBuffer",
                               [](uint32_t h) { return DSRevokeBuffer(h, 1, nullptr, nullptr); }},
                    HandleCall{"DSStartAcquisition",
                               [](uint32_t h) { return DSStartAcquisition(h, 0, CORVAN_ACQUIRE_UNLIMITED); }},
                    HandleCall{"DSStopAcquisition", [](uint32_t h) { return DSStopAcquisition(h, 0); }},
                    HandleCall{"DSGetBufferInfo",
                               [](uint32_t h) {
                                   uint32_t s = 8;
                                   return DSGetBufferInfo(h, 1, 9, nullptr, &u64, &s);
                               }},
                    HandleCall{"DSGetStreamInfo",
                               [](uint32_t h) {
                                   uint32_t s = 8;
                                   return DSGetStreamInfo(h, 0, nullptr, &u64, &s);
                               }},
                    HandleCall{"DSClose", [](uint32_t h) { return DSClose(h); }},
                    HandleCall{"GCRegisterEvent",
                               [](uint32_t h) {
                                   EVENT_HANDLE e;
                                   return GCRegisterEvent(h, 0, 0, &e);
                               }},
                    HandleCall{"GCGetEventData",
                               [](uint32_t h) {
                                   uint32_t s = 4;
                                   return GCGetEventData(h, &u32, &s);
                               }},
                    HandleCall{"GCUnregisterEvent", [](uint32_t h) { return GCUnregisterEvent(h, 0); }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Interfaces, LoopbackIsListedWithItsAddressAndPrefix) {
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    TL_HANDLE tl = 0;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    uint32_t count = 0;
    ASSERT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
    // The environment variable set above limits the listing to the loopback adapter; without it
    // the count would depend on the machine's network adapters.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(test::interfaceName(tl, 0), "GigE Vision\\lo 127.0.0.1/8");
    char name[128];
    uint32_t size = sizeof name;
    // Indexes start at 0, so with one interface index 1 is the first one out of range.
    EXPECT_EQ(TLGetInterfaceName(tl, 1, name, &size), GC_ERR_INVALID_ID);
    IF_HANDLE iface = 0;
    // A well-formed name that is not in the list is an unknown id, while a null name is a bad
    // parameter. Callers can thus tell a vanished adapter from their own mistake.
    EXPECT_EQ(TLOpenInterface(tl, "GigE Vision\\nonexistent 10.0.0.1/8", &iface), GC_ERR_INVALID_ID);
    EXPECT_EQ(TLOpenInterface(tl, nullptr, &iface), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
}

// The application opens and closes each interface every few seconds for as long as it runs. A producer
// that remembered every interface it ever opened would, once a handle slot's generation came round
// again, close another producer's interface that got the same handle.
TEST(Interfaces, AProducerClosesOnlyTheInterfacesItStillHasOpen) {
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    TL_HANDLE first = 0;
    TL_HANDLE second = 0;
    ASSERT_EQ(TLOpen(&first), GC_ERR_SUCCESS);
    ASSERT_EQ(TLOpen(&second), GC_ERR_SUCCESS);
    const std::string name = test::interfaceName(first, 0);
    // One more than the generations a handle slot goes through before they repeat.
    for (int i = 0; i < 4096; ++i) {
        IF_HANDLE iface = 0;
        ASSERT_EQ(TLOpenInterface(first, name.c_str(), &iface), GC_ERR_SUCCESS) << i;
        ASSERT_EQ(TLCloseInterface(iface), GC_ERR_SUCCESS) << i;
    }
    IF_HANDLE other = 0;
    // Opened only after the loop, so that it can receive a handle value which the first producer
    // has already held and closed. Opened earlier, it would keep its own value throughout and the
    // case would not arise.
    ASSERT_EQ(TLOpenInterface(second, name.c_str(), &other), GC_ERR_SUCCESS);
    EXPECT_EQ(TLClose(first), GC_ERR_SUCCESS);
    // The device count itself does not matter. The call serves as a probe: had closing the first
    // producer also closed this interface, it would return GC_ERR_INVALID_HANDLE.
    uint32_t devices = 0;
    EXPECT_EQ(TLGetNumDevices(other, &devices), GC_ERR_SUCCESS)
        << "the other producer's interface stays open";
    EXPECT_EQ(TLCloseInterface(other), GC_ERR_SUCCESS);
    EXPECT_EQ(TLClose(second), GC_ERR_SUCCESS);
}

TEST(SizeQuery, NullBufferAsksTooSmallFailsExactFits) {
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    TL_HANDLE tl = 0;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    // sizeof a literal counts the terminating zero, as the interface's sizes do: 26 characters
    // give 27. The query with a null buffer must report 27, and so must the failed call with 8
    // bytes, so that a caller can allocate and try again without a separate query.
    const uint32_t needed = sizeof("GigE Vision\\lo 127.0.0.1/8");
    uint32_t size = 0;
    ASSERT_EQ(TLGetInterfaceName(tl, 0, nullptr, &size), GC_ERR_SUCCESS);
    EXPECT_EQ(size, needed);
    char small[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    size = sizeof small;
    EXPECT_EQ(TLGetInterfaceName(tl, 0, small, &size), GC_ERR_INVALID_BUFFER_SIZE);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(small[0], 'x') << "nothing written on failure";
    // Exactly 27 bytes, the smallest size that may succeed. The last of them, index 26, is the
    // place of the terminator, not of a character.
    std::string exact(needed, '\0');
    size = needed;
    EXPECT_EQ(TLGetInterfaceName(tl, 0, exact.data(), &size), GC_ERR_SUCCESS);
    EXPECT_EQ(exact.back(), '\0');
    EXPECT_EQ(TLGetInterfaceName(tl, 0, exact.data(), nullptr), GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
}

TEST(ProducerInfo, VendorAndDescriptionComeFromTheProducer) {
    char vendor[256];
    uint32_t size = sizeof vendor;
    int32_t type = 0;
    // Handle 0 stands for the library itself here, so this works before any TLOpen. A nonzero
    // handle that names nothing, such as 5 below, is rejected.
    ASSERT_EQ(GCInfo(0, CORVAN_GC_INFO_VENDOR, &type, vendor, &size), GC_ERR_SUCCESS);
    EXPECT_STREQ(vendor, "Dalo");
    EXPECT_EQ(type, CORVAN_INFO_STRING);
    EXPECT_EQ(GCInfo(0, 99, nullptr, vendor, &size), GC_ERR_INVALID_ID);
    EXPECT_EQ(GCInfo(5, 0, nullptr, vendor, &size), GC_ERR_INVALID_HANDLE);

    TL_HANDLE tl = 0;
    ASSERT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
    char url[512];
    size = sizeof url;
    ASSERT_EQ(GCGetURL(tl, url, &size, CORVAN_URL_DESCRIPTION), GC_ERR_SUCCESS);
    unsigned address = 0;
    unsigned length = 0;
    // Address and length are hexadecimal without a prefix. sscanf returns 2 only if the fixed text
    // before them matched too, so this also checks the scheme and the file name.
    ASSERT_EQ(std::sscanf(url, "local:corvan.xml;%x;%x", &address, &length), 2) << url;
    // Rounds the length up to whole four-byte words for the read: 10 becomes 13 & ~3 = 12, while
    // 12 stays 12. The up to three extra bytes do not disturb the search in the text.
    std::string xml((length + 3) & ~3u, '\0');
    size = static_cast<uint32_t>(xml.size());
    ASSERT_EQ(GCReadData(tl, address, xml.data(), &size), GC_ERR_SUCCESS);
    EXPECT_NE(xml.find("<Enumeration Name=\"StatsIds\">"), std::string::npos);
    EXPECT_EQ(GCGetURL(tl, url, &size, 2), GC_ERR_INVALID_ID);
    EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
}

// Gives each test its own device, so registers, faults and recorded commands do not carry over
// from one test to the next.
class FakeDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        device_ =
            test::withFreeTestAddress([](uint32_t a) { return std::make_unique<test::FakeGvcpDevice>(a); });
        // Predicts the MAC the device will announce: fixed leading digits, then the two low bytes
        // of its address. An address value of 0x7F000102 gives AABBCC000102. It has to agree with
        // what the scripted device puts in its discovery answer, otherwise no test finds the
        // device.
        mac_ = "AABBCC00" + hex2((device_->address() >> 8) & 0xFF) + hex2(device_->address() & 0xFF);
    }
    // Two upper-case digits with a leading zero, 0x0A becoming "0A". The buffer has room for those
    // and the terminator only, so callers mask the value to one byte first.
    static std::string hex2(uint32_t b) {
        char t[3];
        std::snprintf(t, sizeof t, "%02X", b);
        return t;
    }
    std::unique_ptr<test::FakeGvcpDevice> device_;
    std::string mac_;
};

TEST_F(FakeDeviceTest, DiscoveryNamesTheDeviceAndItOpensByNameMacOrAddress) {
    // The address is given twice on purpose, so that the same device is asked twice and the
    // listing has to merge the answers.
    test::ProducerSession session(test::dotted(device_->address()) + "," + test::dotted(device_->address()));
    const std::string name = session.findByMac(mac_);
    ASSERT_EQ(name, "Fake::Peer::MAC" + mac_);
    uint32_t count = 0;
    ASSERT_EQ(TLGetNumDevices(session.iface, &count), GC_ERR_SUCCESS);
    int seen = 0;
    for (uint32_t i = 0; i < count; ++i) {
        seen += test::deviceName(session.iface, i) == name ? 1 : 0;
    }
    EXPECT_EQ(seen, 1) << "the same device asked twice is listed once";
    // The full name, the plain MAC, the MAC with colons and lower-case leading digits, and the
    // dotted address. For AABBCC000102 the third key is aa:bb:cc:00:01:02, so the lookup has to
    // ignore both case and separators.
    for (const std::string& key :
         {name, mac_, std::string("aa:bb:cc:00:") + mac_.substr(8, 2) + ":" + mac_.substr(10, 2),
          test::dotted(device_->address())}) {
        DEV_HANDLE d = 0;
        ASSERT_EQ(TLOpenDevice(session.iface, key.c_str(), 0, &d), GC_ERR_SUCCESS) << key;
        EXPECT_EQ(DevClose(d), GC_ERR_SUCCESS);
    }
    DEV_HANDLE d = 0;
    EXPECT_EQ(TLOpenDevice(session.iface, "Nobody::Here::MAC000000000000", 0, &d), GC_ERR_INVALID_ID);
}

TEST_F(FakeDeviceTest, MalformedOrMissingDiscoveryAnswersListNothing) {
    device_->truncateDiscovery = true;
    {
        // The inner block ends this session before the device's behaviour is changed, so that the
        // second session starts over with a discovery of its own.
        test::ProducerSession session(test::dotted(device_->address()));
        EXPECT_EQ(session.findByMac(mac_), "");
    }
    // Answers are whole again before they are switched off, which leaves silence as the only cause
    // in the second half.
    device_->truncateDiscovery = false;
    device_->answerDiscovery = false;
    test::ProducerSession session(test::dotted(device_->address()));
    EXPECT_EQ(session.findByMac(mac_), "");
}

TEST_F(FakeDeviceTest, DeviceInfoIdsAndUnknownIds) {
    test::ProducerSession session(test::dotted(device_->address()));
    // Opened without asking for control, which is why the last row of the table expects "read".
    ASSERT_EQ(session.open(mac_, 0), GC_ERR_SUCCESS);
    const std::pair<int32_t, std::string> cases[] = {
        {CORVAN_DEV_INFO_VENDOR, "Fake"},
        {CORVAN_DEV_INFO_MODEL, "Peer"},
        {CORVAN_DEV_INFO_SERIAL, "SN1"},
        {CORVAN_DEV_INFO_IP_ADDRESS, test::dotted(device_->address())},
        {CORVAN_DEV_INFO_SUBNET_MASK, "255.0.0.0"},
        {CORVAN_DEV_INFO_MAC_ADDRESS, mac_},
        {CORVAN_DEV_INFO_VERSION, ""},
        {CORVAN_DEV_INFO_USER_NAME, ""},
        {CORVAN_DEV_INFO_ACCESS_STATUS, "read"}};
    for (const auto& [id, expected] : cases) {
        char buffer[256];
        uint32_t size = sizeof buffer;
        int32_t type = 0;
        ASSERT_EQ(DevGetInfo(session.device, id, &type, buffer, &size), GC_ERR_SUCCESS) << id;
        EXPECT_EQ(buffer, expected) << id;
        EXPECT_EQ(type, CORVAN_INFO_STRING);
    }
    char buffer[256];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(DevGetInfo(session.device, 9, nullptr, buffer, &size), GC_ERR_INVALID_ID);
    EXPECT_EQ(DevGetInfo(session.device, -1, nullptr, buffer, &size), GC_ERR_INVALID_ID);
}

TEST_F(FakeDeviceTest, ControlAccessIsAskedForAndGivenBackOnClose) {
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    // The privilege register holds 2 while control is taken and 0 once it is given back. Reading
    // it on the device's side shows that the producer really wrote it, not merely that the open
    // succeeded.
    EXPECT_EQ(device_->reg(0x0A00), 2u);
    DEV_HANDLE second = 0;
    EXPECT_EQ(TLOpenDevice(session.iface, mac_.c_str(), 1, &second), GC_ERR_ACCESS_DENIED) << "open already";
    ASSERT_EQ(TLCloseInterface(session.iface), GC_ERR_SUCCESS);
    // Zeroed because the handle was closed by hand just above; the session must not go on using
    // it. The same holds for the device handle below.
    session.iface = 0;
    uint32_t value = 0;
    EXPECT_EQ(test::readRegister(session.device, 0x0904, value), GC_ERR_SUCCESS)
        << "device outlives its interface";
    ASSERT_EQ(DevClose(session.device), GC_ERR_SUCCESS);
    session.device = 0;
    EXPECT_EQ(device_->reg(0x0A00), 0u);
}

// The discovery's word on a device, without opening it: what an opened device says too.
TEST_F(FakeDeviceTest, DeviceInfoOfTheDiscoveryNeedsNoOpenDevice) {
    test::ProducerSession session(test::dotted(device_->address()));
    const std::string name = session.findByMac(mac_);
    ASSERT_FALSE(name.empty());
    uint32_t index = 0;
    uint32_t count = 0;
    ASSERT_EQ(TLGetNumDevices(session.iface, &count), GC_ERR_SUCCESS);
    // The search is all in the loop's condition. If the name is not found, index ends equal to
    // count, which the assertion after it catches.
    for (; index < count && test::deviceName(session.iface, index) != name; ++index) {
    }
    ASSERT_LT(index, count);
    // Taken after discovery and before the questions. The count being unchanged afterwards proves
    // that the answers came from what discovery had already learned.
    const size_t sent = device_->commands().size();
    const std::pair<int32_t, std::string> cases[] = {
        {CORVAN_DEV_INFO_VENDOR, "Fake"},
        {CORVAN_DEV_INFO_MODEL, "Peer"},
        {CORVAN_DEV_INFO_SERIAL, "SN1"},
        {CORVAN_DEV_INFO_IP_ADDRESS, test::dotted(device_->address())},
        {CORVAN_DEV_INFO_MAC_ADDRESS, mac_}};
    for (const auto& [id, expected] : cases) {
        char value[256];
        uint32_t size = sizeof value;
        int32_t type = 0;
        ASSERT_EQ(TLGetDeviceInfo(session.iface, index, id, &type, value, &size), GC_ERR_SUCCESS) << id;
        EXPECT_EQ(value, expected) << id;
        EXPECT_EQ(type, CORVAN_INFO_STRING);
    }
    EXPECT_EQ(device_->commands().size(), sent) << "nothing was asked of the device";
    char value[256];
    uint32_t size = sizeof value;
    EXPECT_EQ(TLGetDeviceInfo(session.iface, index, CORVAN_DEV_INFO_ACCESS_STATUS, nullptr, value, &size),
              GC_ERR_INVALID_ID)
        << "only an open device has an access status";
    EXPECT_EQ(TLGetDeviceInfo(session.iface, count, CORVAN_DEV_INFO_VENDOR, nullptr, value, &size),
              GC_ERR_INVALID_ID);
    EXPECT_EQ(TLGetDeviceInfo(session.iface, index, CORVAN_DEV_INFO_VENDOR, nullptr, value, nullptr),
              GC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(TLGetDeviceInfo(0, index, CORVAN_DEV_INFO_VENDOR, nullptr, value, &size),
              GC_ERR_INVALID_HANDLE);
}

// Uses EXPECT because ASSERT can only be used in functions returning void. The buffer starts
// zeroed, so a failed call returns an empty string to the caller's comparison instead of stray
// bytes.
std::string accessStatus(DEV_HANDLE device) {
    char status[32] = {};
    uint32_t size = sizeof status;
    EXPECT_EQ(DevGetInfo(device, CORVAN_DEV_INFO_ACCESS_STATUS, nullptr, status, &size), GC_ERR_SUCCESS);
    return status;
}

TEST_F(FakeDeviceTest, TheAccessStatusSaysWhetherThisProducerHoldsControl) {
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    EXPECT_EQ(accessStatus(session.device), "control");
}

// Another application's control shows in the privilege register; a watcher does not ask for it again.
TEST_F(FakeDeviceTest, ControlHeldByAnotherApplicationIsNotAskedFor) {
    // Set before the session exists, so that control is already taken when the open looks. The
    // open must still succeed, with reading only.
    device_->setRegister(0x0A00, 2);
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    EXPECT_EQ(accessStatus(session.device), "read");
    // Goes through all commands the device recorded, those of the open included. 0x0082 is the
    // GVCP command for writing a register.
    for (const uint16_t command : device_->commands())
        EXPECT_NE(command, 0x0082) << "the watcher wrote a register";
    EXPECT_EQ(device_->reg(0x0A00), 2u);
}

// Once the device names another holder of control than the one it named when we took it, control is lost
// at the beat; a device that does not answer the holder registers is judged by its privilege alone, as
// before.
struct HolderCase {
    const char* name;
    bool answersHolder;
    bool lost;
};

// Uses WithParamInterface, not TestWithParam, because the fixture already derives from
// testing::Test and a second such base would make it ambiguous.
class ControlHolderCheck : public FakeDeviceTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(ControlHolderCheck, AnotherHolderIsControlLost) {
    device_->setRegister(0x0938, 300); // a beat every 100 ms
    if (!GetParam().answersHolder) {
        // Has to be in place before the open, since the holder is noted when control is taken.
        device_->unreadableAddress = 0x0A04;
    }
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    ASSERT_EQ(accessStatus(session.device), "control");
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    EVENT_HANDLE event = 0;
    // Registered before the holder changes, so that the event cannot come and go unseen.
    ASSERT_EQ(GCRegisterEvent(session.device, CORVAN_EVENT_MODULE, fd, &event), GC_ERR_SUCCESS);
    const size_t before = device_->commands().size();
    device_->setRegister(0x0A04, 50123); // another application's port; the privilege still reads control
    device_->setRegister(0x0A14, 0x7F000063);
    pollfd p{fd, POLLIN, 0};
    // poll returns 1 as soon as the event is signalled and 0 after a full second without one. At a
    // beat every 100 ms that second holds about ten beats.
    EXPECT_EQ(::poll(&p, 1, 1000), GetParam().lost ? 1 : 0);
    if (GetParam().lost) {
        CORVAN_DEVICE_EVENT_DATA data{};
        uint32_t size = sizeof data;
        ASSERT_EQ(GCGetEventData(event, &data, &size), GC_ERR_SUCCESS);
        EXPECT_EQ(data.iReason, uint32_t{CORVAN_DEVICE_LOST_CONTROL});
        EXPECT_STREQ(data.sText, "control lost");
    } else {
        // Keeps the case from passing merely because nothing ran: of about ten beats at least five
        // commands must have arrived, which leaves room for a slow machine.
        EXPECT_GE(device_->commands().size(), before + 5) << "the beat ran meanwhile";
        uint32_t value = 0;
        // Writes the value the register already has, so it changes nothing but still needs control
        // to succeed.
        EXPECT_EQ(test::writeRegister(session.device, 0x0938, 300), GC_ERR_SUCCESS)
            << "control is still ours";
        EXPECT_EQ(test::readRegister(session.device, 0x0A00, value), GC_ERR_SUCCESS);
    }
    // Comes before the descriptor is closed; otherwise the producer could signal a number that is
    // closed or already belongs to something else.
    EXPECT_EQ(GCUnregisterEvent(event, CORVAN_EVENT_MODULE), GC_ERR_SUCCESS);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Devices, ControlHolderCheck,
                         testing::Values(HolderCase{"naming_its_holder", true, true},
                                         HolderCase{"without_holder_registers", false, false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(FakeDeviceTest, RefusedControlStillOpensForReadingButNotForAUnicastStream) {
    // The device refuses the write that would take control. The open falls back to reading, but a
    // unicast stream needs registers written and so is denied.
    device_->deniedAddress = 0x0A00;
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    uint32_t value = 0;
    EXPECT_EQ(test::readRegister(session.device, 0x0938, value), GC_ERR_SUCCESS);
    EXPECT_EQ(value, 3000u);
    // Gives channel 0 a packet size, so that missing control is the reason left for the refusal.
    device_->setRegister(0x0D04, 1500);
    DS_HANDLE stream = 0;
    EXPECT_EQ(DevCreateDataStream(session.device, 0, &stream), GC_ERR_ACCESS_DENIED);
}

TEST_F(FakeDeviceTest, StreamIndexAtOrAboveTheChannelCountIsAnInvalidId) {
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    // With one channel, 0 is the only valid index, so 1 tests the boundary and 7 a value well
    // beyond it. Channel 1's packet size is filled in next, so that the count and not an empty
    // register has to turn it down.
    device_->setRegister(0x0904, 1);
    device_->setRegister(0x0D44, 1500);
    DS_HANDLE stream = 0;
    EXPECT_EQ(DevCreateDataStream(session.device, 1, &stream), GC_ERR_INVALID_ID);
    EXPECT_EQ(DevCreateDataStream(session.device, 7, &stream), GC_ERR_INVALID_ID);
}

TEST_F(FakeDeviceTest, DeviceThatStopsAnsweringGivesTimeout) {
    test::ProducerSession session(test::dotted(device_->address()));
    ASSERT_EQ(session.open(mac_), GC_ERR_SUCCESS);
    // Set after the open, which needs answers. The number is large enough to swallow the repeats
    // of a request as well as its first sending, so the read runs out of tries.
    device_->dropRequests = 1000;
    uint32_t value = 0;
    EXPECT_EQ(test::readRegister(session.device, 0x0904, value), GC_ERR_TIMEOUT);
}

} // namespace
} // namespace corvan
