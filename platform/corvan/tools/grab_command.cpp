// grab: stream frames from a device, print each one, the rate, the bandwidth and every statistic, verify
// the simulator's test pattern with --check, and record the complete frames with --record.
#include "commands.h"
#include "device_features.h"
#include "grab_recording.h"
#include "tool_session.h"

#include <GenApi/GenApi.h>
#include <camsim/test_pattern.h>
#include <chrono>
#include <cstdio>
#include <net/event_fd.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>
#include <wire/bootstrap.h>
#include <wire/terminal_text.h>

namespace corvan::tool {

namespace {

using namespace std::chrono;

// What grab allocates for its buffers at most unless told otherwise: the payload size comes from the device,
// and 16 buffers of a forged 4 GiB payload would take 64 GiB.
constexpr uint64_t kDefaultBufferMemoryMiB = 1024;

struct GrabOptions {
    std::string device;
    uint64_t count{0}; // 0: until --seconds ends (or 10 frames when neither is given)
    uint32_t stream{0};
    double seconds{0};
    bool check{false};
    uint32_t packetSize{0};
    uint32_t buffers{16};
    uint64_t bufferMemoryMiB{kDefaultBufferMemoryMiB}; // bound on buffers x payload size
    bool resend{true};
    std::optional<RecordRequest> record; // --record FILE [--codec NAME]
    // Features set before the stream is made, in this order (the payload size follows from them).
    std::vector<std::pair<const char*, std::string>> features;
};

GrabOptions parse(const Args& args) {
    GrabOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--count")
            o.count = parseNumber(value(), "count");
        else if (a == "--stream")
            o.stream = static_cast<uint32_t>(parseNumber(value(), "stream"));
        else if (a == "--seconds")
            o.seconds = std::stod(value());
        else if (a == "--check")
            o.check = true;
        else if (a == "--no-resend")
            o.resend = false;
        else if (a == "--packet-size")
            o.packetSize = static_cast<uint32_t>(parseNumber(value(), "packet size"));
        else if (a == "--buffers")
            o.buffers = static_cast<uint32_t>(parseNumber(value(), "buffers"));
        else if (a == "--buffer-memory")
            o.bufferMemoryMiB = parseNumber(value(), "buffer memory");
        else if (a == "--record")
            o.record.emplace().path = value();
        else if (a == "--codec") {
            const recorder::Codec codec = parseCodec(value());
            if (!o.record)
                throw std::invalid_argument("--codec needs --record FILE first");
            o.record->codec = codec;
        } else if (a == "--width")
            o.features.emplace_back("Width", value());
        else if (a == "--height")
            o.features.emplace_back("Height", value());
        else if (a == "--pixel-format")
            o.features.emplace_back("PixelFormat", value());
        else if (o.device.empty() && a.rfind("--", 0) != 0)
            o.device = a;
        else
            throw std::invalid_argument("unknown grab argument '" + a + "'");
    }
    if (o.device.empty())
        throw std::invalid_argument("grab needs a DEVICE");
    if (o.count == 0 && o.seconds <= 0)
        o.count = 10;
    if (o.buffers == 0)
        throw std::invalid_argument("--buffers must be at least 1");
    return o;
}

uint64_t bufferInfo(DS_HANDLE ds, BUFFER_HANDLE b, int32_t id) {
    uint64_t v = 0;
    uint32_t size = sizeof v;
    check(DSGetBufferInfo(ds, b, id, nullptr, &v, &size), "DSGetBufferInfo");
    return v;
}

// Closes what grab opened on every path, in reverse order.
struct StreamScope {
    DS_HANDLE ds{0};
    EVENT_HANDLE event{0};
    net::EventFd newBuffers; // the new-buffer event this client polls
    std::vector<BUFFER_HANDLE> buffers;
    ~StreamScope() {
        if (ds == 0)
            return;
        (void)DSStopAcquisition(ds, 0);
        if (event != 0)
            (void)GCUnregisterEvent(event, CORVAN_EVENT_NEW_BUFFER);
        for (const BUFFER_HANDLE b : buffers)
            (void)DSRevokeBuffer(ds, b, nullptr, nullptr);
        (void)DSClose(ds);
    }
};

constexpr std::pair<int32_t, const char*> kStatistics[] = {
    {CORVAN_STREAM_INFO_FRAMES_DELIVERED, "FramesDelivered"},
    {CORVAN_STREAM_INFO_FRAMES_COMPLETE, "FramesComplete"},
    {CORVAN_STREAM_INFO_FRAMES_INCOMPLETE, "FramesIncomplete"},
    {CORVAN_STREAM_INFO_FRAMES_SKIPPED, "FramesSkipped"},
    {CORVAN_STREAM_INFO_LOST_QUEUE_EMPTY, "LostBuffersQueueFull"},
    {CORVAN_STREAM_INFO_PACKETS_RECEIVED, "PacketsReceived"},
    {CORVAN_STREAM_INFO_RESEND_REQUESTS, "ResendRequests"},
    {CORVAN_STREAM_INFO_PACKETS_RECOVERED, "PacketsRecovered"},
    {CORVAN_STREAM_INFO_PACKETS_MISSING, "PacketsMissing"},
    {CORVAN_STREAM_INFO_PACKETS_DROPPED, "PacketsDropped"},
    {CORVAN_STREAM_INFO_PACKETS_PLACED_DIRECTLY, "PacketsPlacedDirectly"},
    {CORVAN_STREAM_INFO_BANDWIDTH_MBPS, "BandwidthMbps"},
    {CORVAN_STREAM_INFO_FRAME_RATE, "FrameRate"},
};

} // namespace

int runGrab(const Args& args) {
    const GrabOptions o = parse(args);
    ToolSession session;
    const DEV_HANDLE d = session.open(o.device, CORVAN_ACCESS_CONTROL);
    if (!o.resend) {
        const FeatureMap producerFeatures(session.calls(), session.producer(),
                                          client::DescriptionOwner::Producer);
        producerFeatures.set("StreamResendEnabled", "0");
    }
    if (o.packetSize != 0) {
        writeRegister(d, wire::bootstrap::streamChannelRegister(o.stream, wire::bootstrap::kScpsPacketSize),
                      o.packetSize);
    }
    const FeatureMap features(session.calls(), d, client::DescriptionOwner::Device);
    for (const auto& [name, value] : o.features) {
        std::printf("%s = %s\n", name, wire::terminalText(features.set(name, value)).c_str());
    }
    const int64_t payload = features.integer("PayloadSize");
    if (payload <= 0 || payload > UINT32_MAX) {
        throw std::runtime_error("the device reports a payload size of " + std::to_string(payload) +
                                 " bytes");
    }
    const auto total = static_cast<uint64_t>(payload) * o.buffers;
    const uint64_t limit = o.bufferMemoryMiB > (UINT64_MAX >> 20) ? UINT64_MAX : o.bufferMemoryMiB << 20;
    if (total > limit) {
        throw std::runtime_error("refused: the device reports a payload size of " + std::to_string(payload) +
                                 " bytes, and " + std::to_string(o.buffers) + " buffers would take " +
                                 std::to_string((total + (1 << 20) - 1) >> 20) + " MiB, more than the " +
                                 std::to_string(o.bufferMemoryMiB) + " MiB allowed (--buffer-memory MIB)");
    }
    // Made before the stream, so that a file that cannot be written fails before any frame is asked for.
    std::optional<GrabRecording> recording;
    if (o.record) {
        recording.emplace(*o.record, features);
    }
    StreamScope s;
    check(DevCreateDataStream(d, o.stream, &s.ds), "DevCreateDataStream");
    std::vector<std::vector<uint8_t>> memory(o.buffers, std::vector<uint8_t>(static_cast<size_t>(payload)));
    for (auto& m : memory) {
        BUFFER_HANDLE b = 0;
        check(DSAnnounceBuffer(s.ds, m.data(), static_cast<uint32_t>(m.size()), nullptr, &b),
              "DSAnnounceBuffer");
        s.buffers.push_back(b);
        check(DSQueueBuffer(s.ds, b), "DSQueueBuffer");
    }
    check(GCRegisterEvent(s.ds, CORVAN_EVENT_NEW_BUFFER, s.newBuffers.fd(), &s.event), "GCRegisterEvent");
    check(DSStartAcquisition(s.ds, 0, CORVAN_ACQUIRE_UNLIMITED), "DSStartAcquisition");
    features.execute("AcquisitionStart");

    const auto start = steady_clock::now();
    auto lastFrame = start;
    uint64_t frames = 0;
    uint64_t completeFrames = 0;
    uint64_t bad = 0;
    uint64_t bytes = 0;
    bool stalled = false;
    while ((o.count == 0 || frames < o.count) &&
           (o.seconds <= 0 || steady_clock::now() - start < duration<double>(o.seconds))) {
        pollfd p{s.newBuffers.fd(), POLLIN, 0};
        if (::poll(&p, 1, 100) != 1) {
            if (steady_clock::now() - lastFrame > seconds(5)) {
                stalled = true;
                break;
            }
            continue;
        }
        BUFFER_HANDLE b = 0;
        uint32_t size = sizeof b;
        if (GCGetEventData(s.event, &b, &size) != GC_ERR_SUCCESS) {
            continue;
        }
        lastFrame = steady_clock::now();
        ++frames;
        camsim::FrameGeometry g;
        g.pixelFormat = static_cast<uint32_t>(bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_PIXEL_FORMAT));
        g.width = static_cast<uint32_t>(bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_WIDTH));
        g.height = static_cast<uint32_t>(bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_HEIGHT));
        g.offsetX = static_cast<uint32_t>(bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_OFFSET_X));
        g.offsetY = static_cast<uint32_t>(bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_OFFSET_Y));
        const uint64_t block = bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_FRAME_ID);
        const uint64_t filled = bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_SIZE_FILLED);
        const bool complete = bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_IS_INCOMPLETE) == 0;
        bytes += filled;
        completeFrames += complete ? 1 : 0;
        std::string verdict =
            complete
                ? "complete"
                : "INCOMPLETE (" + std::to_string(bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_PACKETS_MISSING)) +
                      " packets missing)";
        bool good = complete;
        if (recording && complete) {
            void* base = nullptr;
            uint32_t baseSize = sizeof base;
            check(DSGetBufferInfo(s.ds, b, CORVAN_BUFFER_INFO_BASE, nullptr, &base, &baseSize),
                  "DSGetBufferInfo");
            recording->offer({static_cast<const uint8_t*>(base), filled}, block,
                             bufferInfo(s.ds, b, CORVAN_BUFFER_INFO_TIMESTAMP));
        }
        if (o.check && complete) {
            void* base = nullptr;
            uint32_t baseSize = sizeof base;
            check(DSGetBufferInfo(s.ds, b, CORVAN_BUFFER_INFO_BASE, nullptr, &base, &baseSize),
                  "DSGetBufferInfo");
            const uint64_t expected = camsim::payloadSize(g);
            const auto mismatch =
                expected != filled
                    ? std::optional<uint64_t>(0)
                    : camsim::findPatternMismatch(g, block, {static_cast<const uint8_t*>(base), filled});
            if (mismatch) {
                good = false;
                verdict += ", pattern differs at byte " + std::to_string(*mismatch);
            } else {
                verdict += ", verified";
            }
        }
        bad += good ? 0 : 1;
        std::printf("frame %llu block %llu %ux%u %s 0x%08X %llu bytes %s\n",
                    static_cast<unsigned long long>(frames), static_cast<unsigned long long>(block), g.width,
                    g.height, std::string(camsim::pixelFormatName(g.pixelFormat)).c_str(), g.pixelFormat,
                    static_cast<unsigned long long>(filled), verdict.c_str());
        check(DSQueueBuffer(s.ds, b), "DSQueueBuffer");
    }
    const double elapsed = duration<double>(steady_clock::now() - start).count();
    try {
        features.execute("AcquisitionStop");
    } catch (const GenICam::GenericException& e) {
        // The frames are in; a device that will not stop is worth a line, not the verdict.
        std::fprintf(stderr, "corvan-tool: AcquisitionStop: %s\n",
                     wire::terminalText(e.GetDescription()).c_str());
    }
    check(DSStopAcquisition(s.ds, 0), "DSStopAcquisition");
    // Incomplete frames are no frames to a user: the rate counts complete ones only.
    std::printf("%llu frames (%llu complete) in %.2f s: %.1f complete frames/s, %.1f Mbit/s\n",
                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(completeFrames),
                elapsed, elapsed > 0 ? completeFrames / elapsed : 0.0,
                elapsed > 0 ? bytes * 8 / elapsed / 1e6 : 0.0);
    for (const auto& [id, name] : kStatistics) {
        uint64_t v = 0;
        uint32_t size = sizeof v;
        if (DSGetStreamInfo(s.ds, id, nullptr, &v, &size) == GC_ERR_SUCCESS) {
            std::printf("  %-22s %llu\n", name, static_cast<unsigned long long>(v));
        }
    }
    if (stalled) {
        std::fprintf(stderr, "corvan-tool: no frame for 5 s\n");
    }
    const bool recorded = !recording || recording->finish();
    const bool allGood =
        !stalled && bad == 0 && frames > 0 && (o.count == 0 || frames == o.count) && recorded;
    return allGood ? 0 : 1;
}

} // namespace corvan::tool
