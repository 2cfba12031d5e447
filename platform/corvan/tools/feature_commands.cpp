// features, get, set and execute: a device's features by name, through its description's node map.
#include "commands.h"
#include "device_features.h"
#include "tool_session.h"

#include <client/producer_calls.h>
#include <cstdio>
#include <stdexcept>
#include <wire/terminal_text.h>

namespace corvan::tool {

namespace {

void needArgs(const Args& args, size_t count, const char* command) {
    if (args.size() != count) {
        throw std::invalid_argument(std::string("wrong number of arguments for ") + command);
    }
}

// The device that a key names, opened with the given access, and its features.
class OpenedDevice {
public:
    OpenedDevice(const std::string& key, int32_t access)
        : features_(session_.calls(), session_.open(key, access), client::DescriptionOwner::Device) {}

    const FeatureMap& features() const { return features_; }

private:
    ToolSession session_; // first: the features use its handles until they are gone
    FeatureMap features_;
};

} // namespace

int runFeatures(const Args& args) {
    needArgs(args, 1, "features");
    OpenedDevice(args[0], 0).features().printTree(stdout);
    return 0;
}

int runGet(const Args& args) {
    needArgs(args, 2, "get");
    std::printf("%s\n", wire::terminalText(OpenedDevice(args[0], 0).features().get(args[1])).c_str());
    return 0;
}

int runSet(const Args& args) {
    needArgs(args, 3, "set");
    const OpenedDevice device(args[0], client::kOpenWithControl);
    std::printf("%s = %s\n", args[1].c_str(),
                wire::terminalText(device.features().set(args[1], args[2])).c_str());
    return 0;
}

int runExecute(const Args& args) {
    needArgs(args, 2, "execute");
    OpenedDevice(args[0], client::kOpenWithControl).features().execute(args[1]);
    std::printf("%s done\n", args[1].c_str());
    return 0;
}

} // namespace corvan::tool
