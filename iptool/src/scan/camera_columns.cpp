// Cell texts of the camera list.
#include "scan/camera_columns.h"

namespace wendal {

namespace {

std::string enabledText(int flag) {
    return std::string(flag == 1 ? kFlagEnabled : "");
}

} // namespace

std::string cameraCell(const CameraRecord& record, std::size_t column) {
    switch (column) {
    case 0:
        return formatIpv4(record.adapterIp);
    case 1:
        return record.vendor;
    case 2:
        return record.model;
    case 3:
        return record.userName;
    case 4:
        return record.mac;
    case 5:
        return formatIpv4(record.ip);
    case 6:
        return formatIpv4(record.mask);
    case 7:
        return enabledText(record.dhcp);
    case 8:
        return enabledText(record.persistentIp);
    case 9:
        return std::string(record.good == 1 ? kStatusGood : kStatusNoGood);
    default:
        return {};
    }
}

} // namespace wendal
