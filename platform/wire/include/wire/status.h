// GVCP status codes carried in acknowledge headers (and in the status field of GVSP headers).
#pragma once

#include <cstdint>
#include <string_view>

namespace wire::gvcp {

enum class Status : uint16_t {
    Success = 0x0000,
    NotImplemented = 0x8001,
    InvalidParameter = 0x8002,
    InvalidAddress = 0x8003,
    WriteProtect = 0x8004,
    BadAlignment = 0x8005,
    AccessDenied = 0x8006,
    Busy = 0x8007,
    PacketUnavailable = 0x800C,
    InvalidHeader = 0x800E,
    Error = 0x8FFF,
};

// The status's name as the standard writes it ("ACCESS_DENIED"); "UNKNOWN" for other codes.
inline std::string_view statusName(Status status) {
    switch (status) {
    case Status::Success:
        return "SUCCESS";
    case Status::NotImplemented:
        return "NOT_IMPLEMENTED";
    case Status::InvalidParameter:
        return "INVALID_PARAMETER";
    case Status::InvalidAddress:
        return "INVALID_ADDRESS";
    case Status::WriteProtect:
        return "WRITE_PROTECT";
    case Status::BadAlignment:
        return "BAD_ALIGNMENT";
    case Status::AccessDenied:
        return "ACCESS_DENIED";
    case Status::Busy:
        return "BUSY";
    case Status::PacketUnavailable:
        return "PACKET_UNAVAILABLE";
    case Status::InvalidHeader:
        return "INVALID_HEADER";
    case Status::Error:
        return "ERROR";
    }
    return "UNKNOWN";
}

} // namespace wire::gvcp
