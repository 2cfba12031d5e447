// Finding a camera again by its MAC address, wherever and under whatever IP address it answers now.
#pragma once

#include "client/producer.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace client {

// Where the camera answers now: the names TLOpenInterface and TLOpenDevice take, and its IP address.
struct FoundDevice {
    std::string interfaceName;
    std::string deviceName;
    std::string ipAddress;
};

// A producer call that failed while looking; what() reads "TLOpenInterface: GC_ERR_ERROR".
class ProducerCallError : public std::runtime_error {
public:
    ProducerCallError(const char* call, GcError code);

    GcError code() const { return code_; }

private:
    GcError code_;
};

// Lists the producer's interfaces again and discovers on each (a discovery younger than one second is
// reused, as the producer does for every client), then compares mac with the MAC address each discovery
// reported (TLGetDeviceInfo): 12 hex digits in any case, ':' or '-' between them allowed. No device is
// opened and nothing but discovery is sent, so it is cheap enough to call once a second while a camera is
// away; a caller that waits a second from the end of one call to the next gets a fresh discovery each
// time (one started sooner may reuse the last). Runs on the caller's thread and blocks for the discovery
// window (about 200 ms).
//
// nullopt: no interface found it. Throws std::invalid_argument when mac is no MAC address, and
// ProducerCallError when a producer call failed and no interface found it (an interface that vanished
// between listing and opening is no failure).
std::optional<FoundDevice> findDeviceByMac(Producer& producer, GcHandle producerHandle, std::string_view mac);

} // namespace client
