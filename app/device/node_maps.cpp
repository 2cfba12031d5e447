// NodeMaps: a camera window's device and grabber node maps, their ports and the device's stream count.
#include "device/node_maps.h"

#include "device/description_reader.h"
#include "device/gc_error.h"

#include <algorithm>
#include <client/producer_calls.h>
#include <wire/bootstrap.h>

namespace varda {

NodeMaps::NodeMaps(Producer& producer, GcHandle producerHandle, GcHandle device)
    : producer_(producer), producerHandle_(producerHandle), device_(device), devicePort_(producer, device),
      grabberPort_(producer, producerHandle), cameraPort_(producer, device) {}

bool NodeMaps::LoadNodeMaps(const std::function<void(const std::string&)>& showFailure) {
    try {
        load();
        return true;
    } catch (const DescriptionReadCancelled&) {
        // The user cancelled the opening: there is nothing to tell.
    } catch (const FailureText& failure) {
        showFailure(failure.what());
    } catch (const GenICam::GenericException& exception) {
        showFailure(exception.GetDescription());
    }
    return false;
}

void NodeMaps::load() {
    description_ = ReadDescription(producer_, device_, true);
    deviceMap_._LoadXMLFromString(description_.c_str());
    devicePortName_ = deviceMap_._GetNode("Device") != nullptr ? "Device" : "CameraPort";
    deviceMap_._Connect(&devicePort_, devicePortName_.c_str());

    grabberMap_._LoadXMLFromString(ReadDescription(producer_, producerHandle_, false).c_str());
    grabberMap_._Connect(&grabberPort_, "GrabberPort");

    const auto streams = client::readRegister32(producer_, device_, wire::bootstrap::kNumberOfStreamChannels);
    requireSuccess(streams.code, "Unable to obtain the number of supported video streams");
    numberOfStreams_ = std::min(streams.value, wire::bootstrap::kMaxStreamChannels);
}

void NodeMaps::setDevice(GcHandle device) {
    devicePort_.setHandle(device);
    cameraPort_.setDevice(device);
}

} // namespace varda
