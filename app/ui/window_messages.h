// The application's private window messages, delivered as Qt events on the receiver's thread: posted, or
// sent with a result.
#pragma once

#include <QEvent>

namespace varda {

// Numbers of the private messages; they are unique per receiving window, not across windows.
inline constexpr int WM_START_DISCOVERY = 2024;   // main window: run a discovery
inline constexpr int WM_WAIT_PROGRESS = 2024;     // wait window: set the bar to the event's position
inline constexpr int WM_STREAM_ERROR = 2024;      // camera window: show the acquisition thread's error text
inline constexpr int WM_RESTART_STREAM = 2025;    // camera window: release and set up the stream again
inline constexpr int WM_PARAMETER_CHANGED = 3024; // camera window: a device feature changed
inline constexpr int WM_IDLEUPDATECMDUI = 0x036A; // camera window, sent: refresh toolbar, menu and status

// The Qt event type that carries a private message with the given number.
constexpr QEvent::Type messageEventType(int message) {
    return static_cast<QEvent::Type>(QEvent::User + message);
}

// A posted private message with its first parameter.
class MessageEvent final : public QEvent {
public:
    MessageEvent(int message, long long parameter = 0)
        : QEvent(messageEventType(message)), parameter_(parameter) {}
    long long parameter() const { return parameter_; }

private:
    long long parameter_;
};

// A sent private message: its first parameter is a pointer that is valid only while the receiver handles
// it, and the receiver leaves its answer in result.
class SentMessageEvent final : public QEvent {
public:
    SentMessageEvent(int message, const void* parameter)
        : QEvent(messageEventType(message)), parameter_(parameter) {}
    const void* parameter() const { return parameter_; }
    long result = 0;

private:
    const void* parameter_;
};

// Sends a private message to receiver and returns its result: handled before the call returns, on the
// GUI thread, which must be the caller's.
long sendMessage(QObject* receiver, int message, const void* parameter);

// Posts a private message to receiver; callable from any thread. Qt owns the event once posted and
// drops it if the receiver is destroyed first.
void postMessage(QObject* receiver, int message, long long parameter = 0);

} // namespace varda
