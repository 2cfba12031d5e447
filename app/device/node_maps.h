// NodeMaps: a camera window's device and grabber node maps, their ports and the device's stream count.
#pragma once

#include "device/camera_port.h"
#include "device/ccamera_port.h"
#include "device/grabber_port.h"
#include "device/producer.h"

#include <GenApi/GenApi.h>
#include <cstdint>
#include <functional>
#include <string>

namespace varda {

// Made empty with its window; LoadNodeMaps fills it once. The node maps lock themselves, so the GUI
// and acquisition threads may use them at once; the description text and stream count are written by
// LoadNodeMaps on the GUI thread before any acquisition thread exists.
class NodeMaps {
public:
    NodeMaps(Producer& producer, GcHandle producerHandle, GcHandle device);
    NodeMaps(const NodeMaps&) = delete;
    NodeMaps& operator=(const NodeMaps&) = delete;

    // Reads both descriptions, loads and connects both maps and reads the number of stream channels.
    // On failure shows the reason through showFailure (an error text unchanged, a GenICam exception by
    // its description) and returns false; whatever was loaded stays. A read the user cancelled
    // (DescriptionCancelScope) returns false without a word.
    bool LoadNodeMaps(const std::function<void(const std::string&)>& showFailure);

    const std::string& description() const { return description_; }
    GenApi::CNodeMapRef& deviceMap() { return deviceMap_; }
    GenApi::CNodeMapRef& grabberMap() { return grabberMap_; }
    // The port name the device map was connected under: "Device" or "CameraPort".
    const std::string& devicePortName() const { return devicePortName_; }
    std::uint32_t numberOfStreams() const { return numberOfStreams_; }
    CameraPort& cameraPort() { return cameraPort_; }

    // Any thread, after LoadNodeMaps: the device was opened again under another handle (the same
    // camera, so the same description); both maps' device accesses go to it from now on.
    void setDevice(GcHandle device);

private:
    void load();

    Producer& producer_;
    const GcHandle producerHandle_;
    const GcHandle device_; // the handle the description was read from
    // The ports come before the maps, so the maps that call them are destroyed first.
    _CCameraPort devicePort_;
    _GrabberPort grabberPort_;
    CameraPort cameraPort_;
    GenApi::CNodeMapRef deviceMap_{"Device"};
    GenApi::CNodeMapRef grabberMap_{"Device"};
    std::string description_;
    std::string devicePortName_;
    std::uint32_t numberOfStreams_ = 0;
};

} // namespace varda
