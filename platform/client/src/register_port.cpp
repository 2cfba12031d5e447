// RegisterPort: a GenApi port over a producer handle, for the node map of a device or of the producer.
#include "client/register_port.h"

#include "client/producer_calls.h"

namespace client {

RegisterPort::RegisterPort(Producer& producer, GcHandle handle, const Texts& texts)
    : producer_(producer), handle_(handle), texts_(texts) {}

void RegisterPort::Read(void* Buffer, int64_t Address, int64_t Length) {
    if (readData(producer_, handle(), Address, Buffer, Length) != kGcSuccess)
        throw GenICam::AccessException(texts_.readFailure, texts_.sourceName, __LINE__);
}

void RegisterPort::Write(const void* Buffer, int64_t Address, int64_t Length) {
    if (writeData(producer_, handle(), Address, Buffer, Length) != kGcSuccess)
        throw GenICam::AccessException(texts_.writeFailure, texts_.sourceName, __LINE__);
}

GenApi::EAccessMode RegisterPort::GetAccessMode() const {
    return GenApi::RW;
}

} // namespace client
