// grab: stream frames from a device, print each one, the rate, the bandwidth and every statistic, verify
// the simulator's test pattern with --check, record the complete frames with --record, and with
// --reconnect find a lost camera again by its MAC and go on grabbing.
#include "commands.h"
#include "device_features.h"
#include "grab_recording.h"
#include "grab_stream.h"
#include "interrupt_signal.h"
#include "stream_shape.h"
#include "tool_session.h"

#include <GenApi/GenApi.h>
#include <algorithm>
#include <camsim/test_pattern.h>
#include <chrono>
#include <client/device_finder.h>
#include <cstdio>
#include <ctime>
#include <memory>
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

// How often a lost camera is looked for: the pause between the end of one search and the next.
constexpr auto kSearchPeriod = seconds(1);
// A stream that delivers nothing for this long (its camera still answering) ends the grab.
constexpr auto kStallLimit = seconds(5);

struct GrabOptions {
    std::string device;
    uint64_t count{0}; // 0: until --seconds ends (or 10 frames when neither is given)
    double seconds{0};
    bool check{false};
    uint32_t packetSize{0};
    StreamRequest request;
    bool resend{true};
    bool reconnect{false};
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
            o.request.stream = static_cast<uint32_t>(parseNumber(value(), "stream"));
        else if (a == "--seconds")
            o.seconds = std::stod(value());
        else if (a == "--check")
            o.check = true;
        else if (a == "--no-resend")
            o.resend = false;
        else if (a == "--packet-size")
            o.packetSize = static_cast<uint32_t>(parseNumber(value(), "packet size"));
        else if (a == "--buffers")
            o.request.buffers = static_cast<uint32_t>(parseNumber(value(), "buffers"));
        else if (a == "--buffer-memory")
            o.request.bufferMemoryMiB = parseNumber(value(), "buffer memory");
        else if (a == "--reconnect")
            o.reconnect = true;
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
    if (o.request.buffers == 0)
        throw std::invalid_argument("--buffers must be at least 1");
    return o;
}

// Reads one numeric detail of a filled buffer. A failure throws CallError and so ends the whole
// grab, since a frame with unknown details cannot be judged.
uint64_t bufferInfo(DS_HANDLE ds, BUFFER_HANDLE b, int32_t id) {
    uint64_t v = 0;
    uint32_t size = sizeof v;
    check(DSGetBufferInfo(ds, b, id, nullptr, &v, &size), "DSGetBufferInfo");
    return v;
}

const uint8_t* bufferBase(DS_HANDLE ds, BUFFER_HANDLE b) {
    void* base = nullptr;
    uint32_t size = sizeof base;
    check(DSGetBufferInfo(ds, b, CORVAN_BUFFER_INFO_BASE, nullptr, &base, &size), "DSGetBufferInfo");
    return static_cast<const uint8_t*>(base);
}

// What the grab took, over every acquisition of the run.
struct Totals {
    uint64_t frames{0};
    uint64_t complete{0};
    uint64_t bad{0}; // incomplete, or (--check) not the expected pattern
    uint64_t bytes{0};
};

// Prints one delivered frame, checks and records it, and hands its buffer back.
void takeFrame(DS_HANDLE ds, BUFFER_HANDLE b, const GrabOptions& o, std::optional<GrabRecording>& recording,
               Totals& totals) {
    ++totals.frames;
    camsim::FrameGeometry g;
    g.pixelFormat = static_cast<uint32_t>(bufferInfo(ds, b, CORVAN_BUFFER_INFO_PIXEL_FORMAT));
    g.width = static_cast<uint32_t>(bufferInfo(ds, b, CORVAN_BUFFER_INFO_WIDTH));
    g.height = static_cast<uint32_t>(bufferInfo(ds, b, CORVAN_BUFFER_INFO_HEIGHT));
    g.offsetX = static_cast<uint32_t>(bufferInfo(ds, b, CORVAN_BUFFER_INFO_OFFSET_X));
    g.offsetY = static_cast<uint32_t>(bufferInfo(ds, b, CORVAN_BUFFER_INFO_OFFSET_Y));
    const uint64_t block = bufferInfo(ds, b, CORVAN_BUFFER_INFO_FRAME_ID);
    const uint64_t filled = bufferInfo(ds, b, CORVAN_BUFFER_INFO_SIZE_FILLED);
    const bool complete = bufferInfo(ds, b, CORVAN_BUFFER_INFO_IS_INCOMPLETE) == 0;
    totals.bytes += filled;
    totals.complete += complete ? 1 : 0;
    std::string verdict =
        complete ? "complete"
                 : "INCOMPLETE (" + std::to_string(bufferInfo(ds, b, CORVAN_BUFFER_INFO_PACKETS_MISSING)) +
                       " packets missing)";
    bool good = complete;
    if (recording && complete) {
        recording->offer({bufferBase(ds, b), filled}, block, bufferInfo(ds, b, CORVAN_BUFFER_INFO_TIMESTAMP));
    }
    if (o.check && complete) {
        const uint64_t expected = camsim::payloadSize(g);
        const auto mismatch = expected != filled
                                  ? std::optional<uint64_t>(0)
                                  : camsim::findPatternMismatch(g, block, {bufferBase(ds, b), filled});
        if (mismatch) {
            good = false;
            verdict += ", pattern differs at byte " + std::to_string(*mismatch);
        } else {
            verdict += ", verified";
        }
    }
    totals.bad += good ? 0 : 1;
    std::printf("frame %llu block %llu %ux%u %s 0x%08X %llu bytes %s\n",
                static_cast<unsigned long long>(totals.frames), static_cast<unsigned long long>(block),
                g.width, g.height, std::string(camsim::pixelFormatName(g.pixelFormat)).c_str(), g.pixelFormat,
                static_cast<unsigned long long>(filled), verdict.c_str());
    check(DSQueueBuffer(ds, b), "DSQueueBuffer");
}

// The device's node map and its running stream; the stream is declared last, so it closes first.
struct Acquisition {
    std::unique_ptr<FeatureMap> features;
    std::unique_ptr<GrabStream> stream;
};

void writePacketSize(DEV_HANDLE d, const GrabOptions& o) {
    if (o.packetSize != 0) {
        writeRegister(
            d, wire::bootstrap::streamChannelRegister(o.request.stream, wire::bootstrap::kScpsPacketSize),
            o.packetSize);
    }
}

void startStream(Acquisition& a, DEV_HANDLE d, const GrabOptions& o) {
    a.stream = std::make_unique<GrabStream>(d, *a.features, o.request);
    a.features->execute("AcquisitionStart");
}

// Opens the camera found again, writes back the shape its stream had and starts streaming. Throws as the
// first opening does; the caller closes what stays open.
Acquisition reopen(ToolSession& session, const client::FoundDevice& found, const GrabOptions& o,
                   const StreamShape& shape) {
    const DEV_HANDLE d = session.open(found.deviceName, CORVAN_ACCESS_CONTROL);
    Acquisition a;
    writePacketSize(d, o);
    a.features = std::make_unique<FeatureMap>(session.calls(), d, client::DescriptionOwner::Device);
    for (const std::string& refused : shape.restore(*a.features)) {
        std::fprintf(stderr, "corvan-tool: cannot write back %s\n", wire::terminalText(refused).c_str());
    }
    startStream(a, d, o);
    return a;
}

// "15:04:05.123 UTC" of a steady-clock instant.
std::string wallTime(steady_clock::time_point at) {
    const auto wall = system_clock::now() - duration_cast<system_clock::duration>(steady_clock::now() - at);
    const std::time_t t = system_clock::to_time_t(wall);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    const auto ms = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d UTC", utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// A lost camera: since when (the producer's CLOCK_MONOTONIC, which steady_clock reads) and why.
struct Loss {
    steady_clock::time_point at;
    std::string why;
};

Loss lossOf(const CORVAN_DEVICE_EVENT_DATA& event) {
    const steady_clock::time_point at{duration_cast<steady_clock::duration>(nanoseconds(event.iTimestampNs))};
    return {at, std::string(event.sText) + " (" + GCErrorName(event.iCode) + ")"};
}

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
    // A line per frame as it comes, in order with the loss and return lines on stderr, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const InterruptSignal interrupt; // before the producer starts its threads
    ToolSession session;
    DEV_HANDLE d = session.open(o.device, CORVAN_ACCESS_CONTROL);
    if (!o.resend) {
        const FeatureMap producerFeatures(session.calls(), session.producer(),
                                          client::DescriptionOwner::Producer);
        producerFeatures.set("StreamResendEnabled", "0");
    }
    writePacketSize(d, o);
    Acquisition a;
    a.features = std::make_unique<FeatureMap>(session.calls(), d, client::DescriptionOwner::Device);
    for (const auto& [name, value] : o.features) {
        std::printf("%s = %s\n", name, wire::terminalText(a.features->set(name, value)).c_str());
    }
    // Read while the camera is there: once lost it answers nothing.
    const std::string mac = deviceInfo(d, CORVAN_DEV_INFO_MAC_ADDRESS);
    const StreamShape shape = o.reconnect ? StreamShape::read(*a.features) : StreamShape{};
    // Made before the stream, so that a file that cannot be written fails before any frame is asked for.
    std::optional<GrabRecording> recording;
    if (o.record) {
        recording.emplace(*o.record, *a.features);
    }
    startStream(a, d, o);

    const auto start = steady_clock::now();
    Totals totals;
    const auto running = [&] {
        return (o.count == 0 || totals.frames < o.count) &&
               (o.seconds <= 0 || steady_clock::now() - start < duration<double>(o.seconds));
    };
    auto lastFrame = start;
    std::optional<Loss> lost;
    auto nextSearch = start;
    std::string lastRefusal; // why the last try to reopen failed, printed when it changes
    bool stalled = false;
    while (running() && !interrupt.raised()) {
        if (lost) {
            if (steady_clock::now() >= nextSearch) {
                std::string refusal;
                try {
                    if (const auto found =
                            client::findDeviceByMac(session.calls(), session.producer(), mac)) {
                        a = reopen(session, *found, o, shape);
                        const auto back = steady_clock::now();
                        std::fprintf(
                            stderr,
                            "corvan-tool: camera back at %s after %.1f s (%.1f s without frames), at "
                            "%s, from frame %llu on\n",
                            wallTime(back).c_str(), duration<double>(back - lost->at).count(),
                            duration<double>(back - lastFrame).count(),
                            wire::terminalText(found->ipAddress).c_str(),
                            static_cast<unsigned long long>(totals.frames + 1));
                        lost.reset();
                        lastFrame = back;
                        lastRefusal.clear();
                        continue;
                    }
                } catch (const CallError& e) {
                    refusal = e.text;
                } catch (const GenICam::GenericException& e) {
                    refusal = e.GetDescription();
                } catch (const std::exception& e) {
                    refusal = e.what();
                }
                a = Acquisition{};
                session.closeDevice();
                if (!refusal.empty() && refusal != lastRefusal) {
                    std::fprintf(stderr, "corvan-tool: not back yet: %s\n",
                                 wire::terminalText(refusal).c_str());
                }
                lastRefusal = refusal;
                // Counted from the end of this search: the producer reuses a discovery younger than a second,
                // so the next one discovers afresh.
                nextSearch = steady_clock::now() + kSearchPeriod;
            }
            pollfd p{interrupt.fd(), POLLIN, 0};
            const auto wait = duration_cast<milliseconds>(nextSearch - steady_clock::now()).count();
            (void)::poll(&p, 1, static_cast<int>(std::clamp<long long>(wait, 0, 100)));
            continue;
        }
        pollfd p[2] = {{a.stream->framesFd(), POLLIN, 0}, {a.stream->lossFd(), POLLIN, 0}};
        (void)::poll(p, 2, 100);
        if ((p[1].revents & POLLIN) != 0) {
            if (const auto event = a.stream->loss()) {
                lost = lossOf(*event);
                std::fprintf(stderr, "corvan-tool: camera lost at %s: %s\n", wallTime(lost->at).c_str(),
                             wire::terminalText(lost->why).c_str());
                // The frames it delivered before are taken; then it is closed, to be opened anew.
                while (const BUFFER_HANDLE b = a.stream->nextFilled()) {
                    takeFrame(a.stream->handle(), b, o, recording, totals);
                }
                a = Acquisition{};
                session.closeDevice();
                if (!o.reconnect)
                    break;
                nextSearch = steady_clock::now();
                continue;
            }
        }
        const BUFFER_HANDLE b = (p[0].revents & POLLIN) != 0 ? a.stream->nextFilled() : 0;
        if (b == 0) {
            if (steady_clock::now() - lastFrame > kStallLimit) {
                stalled = true;
                break;
            }
            continue;
        }
        lastFrame = steady_clock::now();
        takeFrame(a.stream->handle(), b, o, recording, totals);
    }
    const double elapsed = duration<double>(steady_clock::now() - start).count();
    if (a.stream) {
        try {
            a.features->execute("AcquisitionStop");
        } catch (const GenICam::GenericException& e) {
            // The frames are in; a device that will not stop is worth a line, not the verdict.
            std::fprintf(stderr, "corvan-tool: AcquisitionStop: %s\n",
                         wire::terminalText(e.GetDescription()).c_str());
        }
        a.stream->stop();
    }
    // Incomplete frames are no frames to a user: the rate counts complete ones only.
    std::printf("%llu frames (%llu complete) in %.2f s: %.1f complete frames/s, %.1f Mbit/s\n",
                static_cast<unsigned long long>(totals.frames),
                static_cast<unsigned long long>(totals.complete), elapsed,
                elapsed > 0 ? totals.complete / elapsed : 0.0,
                elapsed > 0 ? totals.bytes * 8 / elapsed / 1e6 : 0.0);
    for (const auto& [id, name] : kStatistics) {
        uint64_t v = 0;
        uint32_t size = sizeof v;
        if (a.stream && DSGetStreamInfo(a.stream->handle(), id, nullptr, &v, &size) == GC_ERR_SUCCESS) {
            std::printf("  %-22s %llu\n", name, static_cast<unsigned long long>(v));
        }
    }
    if (stalled) {
        std::fprintf(stderr, "corvan-tool: no frame for %lld s\n",
                     static_cast<long long>(kStallLimit.count()));
    }
    if (lost) {
        std::fprintf(stderr, "corvan-tool: the camera was lost at %s and %s\n", wallTime(lost->at).c_str(),
                     o.reconnect ? "did not come back" : "the grab ended (--reconnect looks for it again)");
    }
    const bool recorded = !recording || recording->finish();
    const bool allGood = !stalled && !lost && totals.bad == 0 && totals.frames > 0 &&
                         (o.count == 0 || totals.frames == o.count) && recorded;
    return allGood ? 0 : 1;
}

} // namespace corvan::tool
