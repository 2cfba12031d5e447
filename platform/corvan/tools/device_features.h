// FeatureMap: the node map of a device or of the producer over its register port, for corvan-tool.
#pragma once

#include <GenApi/GenApi.h>
#include <client/description_reader.h>
#include <client/producer.h>
#include <client/register_port.h>
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvan::tool {

// The description text of a device; throws std::runtime_error worded for the command line.
std::string readDeviceDescription(client::Producer& calls, client::GcHandle device);

// Loads the description of a handle into a node map connected to the handle's registers. Failures raise
// std::runtime_error (the description) or the engine's GenICam exceptions (loading, reading, writing).
// Used on the tool's one thread; the node map locks itself anyway.
class FeatureMap {
public:
    FeatureMap(client::Producer& calls, client::GcHandle handle, client::DescriptionOwner owner);
    FeatureMap(const FeatureMap&) = delete;
    FeatureMap& operator=(const FeatureMap&) = delete;

    // The node of that name; std::invalid_argument when the description has none.
    GenApi::INode& node(const std::string& name) const;
    // The node of that name, or null.
    GenApi::INode* find(const std::string& name) const;
    // The feature's value as text, read from the device.
    std::string get(const std::string& name) const;
    // Writes the value with the engine's access, range and read-back checks; the value read back.
    std::string set(const std::string& name, const std::string& value) const;
    int64_t integer(const std::string& name) const;
    // Executes a command and waits until the device reports it done (TimeoutException after 5 s).
    void execute(const std::string& name) const;
    // The feature tree below "Root": categories indented, every feature with its value or its state.
    void printTree(std::FILE* out) const;

private:
    // The port is declared first, so the map that calls it is destroyed before it.
    client::RegisterPort port_;
    GenApi::CNodeMapRef map_{"Device"};
};

} // namespace corvan::tool
