// ResponsiveProducer: producer calls that keep the GUI thread handling events while they wait.
#include "shell/responsive_producer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <future>

namespace varda {

ResponsiveProducer::ResponsiveProducer(Producer& inner)
    : inner_(inner), worker_([this](const std::stop_token& stop) { serve(stop); }) {}

ResponsiveProducer::~ResponsiveProducer() {
    worker_.request_stop();
}

ResponsiveProducer::OffloadScope::OffloadScope(ResponsiveProducer& producer, Input input)
    : producer_(producer), input_(input) {
    ++producer_.scopes_;
    producer_.inputScopes_ += input_ == Input::ToModalWindow ? 1 : 0;
}

ResponsiveProducer::OffloadScope::~OffloadScope() {
    --producer_.scopes_;
    producer_.inputScopes_ -= input_ == Input::ToModalWindow ? 1 : 0;
}

bool ResponsiveProducer::offloadsHere() const {
    // The thread first: the two counts are the GUI thread's, and other threads (acquisition, reconnect)
    // must not read them.
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread() && scopes_ > 0 &&
           !callPending_;
}

void ResponsiveProducer::serve(const std::stop_token& stop) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return static_cast<bool>(task_); }))
                return;
            task.swap(task_);
        }
        task();
    }
}

GcError ResponsiveProducer::run(const std::function<GcError()>& call) {
    if (!offloadsHere())
        return call();

    QEventLoop loop;
    std::promise<GcError> done;
    std::future<GcError> result = done.get_future();
    {
        const std::lock_guard lock(mutex_);
        task_ = [&call, &done, &loop] {
            try {
                done.set_value(call());
            } catch (...) {
                done.set_exception(std::current_exception()); // raised again on the caller's thread
            }
            // Queued: the loop quits on the GUI thread, also when it has not started spinning yet.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        };
    }
    wake_.notify_one();
    callPending_ = true;
    loop.exec(inputScopes_ > 0 ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    callPending_ = false;
    // The loop also ends when the application quits; the call may then still run, and it uses this frame.
    return result.get();
}

GcError ResponsiveProducer::TLOpen(GcHandle& producer) {
    return run([&] { return inner_.TLOpen(producer); });
}

GcError ResponsiveProducer::TLClose(GcHandle producer) {
    return run([&] { return inner_.TLClose(producer); });
}

GcError ResponsiveProducer::TLGetNumInterfaces(GcHandle producer, std::uint32_t& count) {
    return run([&] { return inner_.TLGetNumInterfaces(producer, count); });
}

GcError ResponsiveProducer::TLGetInterfaceName(GcHandle producer, std::uint32_t index, char* name,
                                               std::uint32_t& size) {
    return run([&] { return inner_.TLGetInterfaceName(producer, index, name, size); });
}

GcError ResponsiveProducer::TLOpenInterface(GcHandle producer, const char* name, GcHandle& interfaceHandle) {
    return run([&] { return inner_.TLOpenInterface(producer, name, interfaceHandle); });
}

GcError ResponsiveProducer::TLCloseInterface(GcHandle interfaceHandle) {
    return run([&] { return inner_.TLCloseInterface(interfaceHandle); });
}

GcError ResponsiveProducer::TLGetNumDevices(GcHandle interfaceHandle, std::uint32_t& count) {
    return run([&] { return inner_.TLGetNumDevices(interfaceHandle, count); });
}

GcError ResponsiveProducer::TLGetDeviceName(GcHandle interfaceHandle, std::uint32_t index, char* name,
                                            std::uint32_t& size) {
    return run([&] { return inner_.TLGetDeviceName(interfaceHandle, index, name, size); });
}

GcError ResponsiveProducer::TLGetDeviceInfo(GcHandle interfaceHandle, std::uint32_t index, DeviceInfo id,
                                            char* buffer, std::uint32_t& size) {
    return run([&] { return inner_.TLGetDeviceInfo(interfaceHandle, index, id, buffer, size); });
}

GcError ResponsiveProducer::TLOpenDevice(GcHandle interfaceHandle, const char* name, std::int32_t access,
                                         GcHandle& device) {
    return run([&] { return inner_.TLOpenDevice(interfaceHandle, name, access, device); });
}

GcError ResponsiveProducer::DevClose(GcHandle device) {
    return run([&] { return inner_.DevClose(device); });
}

GcError ResponsiveProducer::DevGetInfo(GcHandle device, DeviceInfo id, char* buffer, std::uint32_t& size) {
    return run([&] { return inner_.DevGetInfo(device, id, buffer, size); });
}

GcError ResponsiveProducer::GCInfo(char* buffer, std::uint32_t& size) {
    return run([&] { return inner_.GCInfo(buffer, size); });
}

GcError ResponsiveProducer::GCGetURL(GcHandle handle, char* url, std::uint32_t& size, std::uint32_t index) {
    return run([&] { return inner_.GCGetURL(handle, url, size, index); });
}

GcError ResponsiveProducer::GCReadData(GcHandle handle, std::uint64_t address, void* buffer,
                                       std::uint32_t& size) {
    return run([&] { return inner_.GCReadData(handle, address, buffer, size); });
}

GcError ResponsiveProducer::GCWriteData(GcHandle handle, std::uint64_t address, const void* buffer,
                                        std::uint32_t& size) {
    return run([&] { return inner_.GCWriteData(handle, address, buffer, size); });
}

GcError ResponsiveProducer::DevCreateDataStream(GcHandle device, std::uint32_t streamIndex,
                                                GcHandle& stream) {
    return run([&] { return inner_.DevCreateDataStream(device, streamIndex, stream); });
}

GcError ResponsiveProducer::DSAnnounceBuffer(GcHandle stream, void* memory, std::uint32_t size,
                                             void* privateData, GcHandle& buffer) {
    return inner_.DSAnnounceBuffer(stream, memory, size, privateData, buffer);
}

GcError ResponsiveProducer::DSQueueBuffer(GcHandle stream, GcHandle buffer) {
    return inner_.DSQueueBuffer(stream, buffer);
}

GcError ResponsiveProducer::DSRevokeBuffer(GcHandle stream, GcHandle buffer, void*& memory,
                                           void*& privateData) {
    return inner_.DSRevokeBuffer(stream, buffer, memory, privateData);
}

GcError ResponsiveProducer::DSStartAcquisition(GcHandle stream, std::uint32_t flags, std::uint64_t count) {
    return run([&] { return inner_.DSStartAcquisition(stream, flags, count); });
}

GcError ResponsiveProducer::DSStopAcquisition(GcHandle stream, std::uint32_t flags) {
    return run([&] { return inner_.DSStopAcquisition(stream, flags); });
}

GcError ResponsiveProducer::DSGetBufferInfo(GcHandle stream, GcHandle buffer, std::int32_t id, void* value,
                                            std::uint32_t& size) {
    return inner_.DSGetBufferInfo(stream, buffer, id, value, size);
}

GcError ResponsiveProducer::DSGetStreamInfo(GcHandle stream, std::int32_t id, void* value,
                                            std::uint32_t& size) {
    return run([&] { return inner_.DSGetStreamInfo(stream, id, value, size); });
}

GcError ResponsiveProducer::DSClose(GcHandle stream) {
    return run([&] { return inner_.DSClose(stream); });
}

GcError ResponsiveProducer::GCRegisterEvent(GcHandle stream, std::int32_t kind, int eventFd,
                                            GcHandle& event) {
    return run([&] { return inner_.GCRegisterEvent(stream, kind, eventFd, event); });
}

GcError ResponsiveProducer::GCGetEventData(GcHandle event, void* buffer, std::uint32_t& size) {
    return run([&] { return inner_.GCGetEventData(event, buffer, size); });
}

GcError ResponsiveProducer::GCUnregisterEvent(GcHandle event, std::int32_t kind) {
    return run([&] { return inner_.GCUnregisterEvent(event, kind); });
}

} // namespace varda
