// The application's private window messages, delivered as Qt events on the receiver's thread: posted, or
// sent with a result.
#include "ui/window_messages.h"

#include <QCoreApplication>
#include <memory>

namespace varda {

void postMessage(QObject* receiver, int message, long long parameter) {
    // postEvent takes ownership of the heap event.
    QCoreApplication::postEvent(receiver, std::make_unique<MessageEvent>(message, parameter).release());
}

long sendMessage(QObject* receiver, int message, const void* parameter) {
    SentMessageEvent event(message, parameter);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result;
}

} // namespace varda
