// ResponsiveProducer: producer calls that keep the GUI thread handling events while they wait.
#pragma once

#include "device/producer.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace varda {

// Wraps the application's producer. While an OffloadScope lives, a call made on the GUI thread runs on
// this object's worker thread and the GUI thread spins a local event loop (user input excluded) until
// the call is over, so that the wait window paints and animates during a discovery, a probe or an
// opening. Every other call (outside a scope, from another thread, or made by an event handler while
// an offloaded call is pending) goes straight to the wrapped producer, and so do the calls that only keep
// the producer's books of frame buffers (announce, queue, revoke, buffer info): they wait on no device,
// and a stream set up over a small image announces thousands of them, each of which a hand-over to the
// worker would slow by a thread switch and an event loop. The callers see the calls in
// the order they make them; their effects on widgets stay on the GUI thread.
//
// Re-entry: the local loop delivers timers and posted messages. The work that spans these calls guards
// itself against being started again (the main window's busy flag and discovery running).
class ResponsiveProducer final : public Producer {
public:
    explicit ResponsiveProducer(Producer& inner);
    ~ResponsiveProducer() override;
    ResponsiveProducer(const ResponsiveProducer&) = delete;
    ResponsiveProducer& operator=(const ResponsiveProducer&) = delete;

    // Whether the local loop takes user input: ToModalWindow lets it through for an application-modal
    // window shown for the work (a wait window with Cancel), which Qt keeps every other window's input from.
    enum class Input { Excluded, ToModalWindow };

    // Offloads the GUI thread's calls for its lifetime; scopes nest (input passes while any scope lets it).
    // GUI thread only.
    class OffloadScope {
    public:
        explicit OffloadScope(ResponsiveProducer& producer, Input input = Input::Excluded);
        ~OffloadScope();
        OffloadScope(const OffloadScope&) = delete;
        OffloadScope& operator=(const OffloadScope&) = delete;

    private:
        ResponsiveProducer& producer_;
        Input input_;
    };

    Producer& inner() { return inner_; }

    GcError TLOpen(GcHandle& producer) override;
    GcError TLClose(GcHandle producer) override;
    GcError TLGetNumInterfaces(GcHandle producer, std::uint32_t& count) override;
    GcError TLGetInterfaceName(GcHandle producer, std::uint32_t index, char* name,
                               std::uint32_t& size) override;
    GcError TLOpenInterface(GcHandle producer, const char* name, GcHandle& interfaceHandle) override;
    GcError TLCloseInterface(GcHandle interfaceHandle) override;
    GcError TLGetNumDevices(GcHandle interfaceHandle, std::uint32_t& count) override;
    GcError TLGetDeviceName(GcHandle interfaceHandle, std::uint32_t index, char* name,
                            std::uint32_t& size) override;
    GcError TLGetDeviceInfo(GcHandle interfaceHandle, std::uint32_t index, DeviceInfo id, char* buffer,
                            std::uint32_t& size) override;
    GcError TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t access,
                         GcHandle& device) override;
    GcError DevClose(GcHandle device) override;
    GcError DevGetInfo(GcHandle device, DeviceInfo id, char* buffer, std::uint32_t& size) override;
    GcError GCInfo(char* buffer, std::uint32_t& size) override;
    GcError GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t index) override;
    GcError GCReadData(GcHandle handle, std::uint64_t address, void* buffer, std::uint32_t& size) override;
    GcError GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                        std::uint32_t& size) override;
    GcError DevCreateDataStream(GcHandle device, std::uint32_t streamIndex, GcHandle& stream) override;
    GcError DSAnnounceBuffer(GcHandle stream, void* memory, std::uint32_t size, void* privateData,
                             GcHandle& buffer) override;
    GcError DSQueueBuffer(GcHandle stream, GcHandle buffer) override;
    GcError DSRevokeBuffer(GcHandle stream, GcHandle buffer, void*& memory, void*& privateData) override;
    GcError DSStartAcquisition(GcHandle stream, std::uint32_t flags, std::uint64_t count) override;
    GcError DSStopAcquisition(GcHandle stream, std::uint32_t flags) override;
    GcError DSGetBufferInfo(GcHandle stream, GcHandle buffer, std::int32_t id, void* value,
                            std::uint32_t& size) override;
    GcError DSGetStreamInfo(GcHandle stream, std::int32_t id, void* value, std::uint32_t& size) override;
    GcError DSClose(GcHandle stream) override;
    GcError GCRegisterEvent(GcHandle stream, std::int32_t kind, int eventFd, GcHandle& event) override;
    GcError GCGetEventData(GcHandle event, void* buffer, std::uint32_t& size) override;
    GcError GCUnregisterEvent(GcHandle event, std::int32_t kind) override;

private:
    // Runs call here or on the worker, as the class comment says.
    GcError run(const std::function<GcError()>& call);
    bool offloadsHere() const;
    // Entry of the worker thread, owned by this object; it ends when the destructor requests a stop.
    void serve(const std::stop_token& stop);

    Producer& inner_;
    int scopes_ = 0;           // GUI thread only: OffloadScopes alive
    int inputScopes_ = 0;      // GUI thread only: those of them with Input::ToModalWindow
    bool callPending_ = false; // GUI thread only: an offloaded call is in its local loop

    std::mutex mutex_; // guards task_
    std::condition_variable_any wake_;
    std::function<void()> task_; // the one call handed to the worker, empty while it has none
    // Declared last: stopped and joined before the state it serves goes away.
    std::jthread worker_;
};

} // namespace varda
