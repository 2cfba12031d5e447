// features, get, set and execute: a device's features by name, through its description's node map.
#include "commands.h"
#include "device_features.h"
#include "tool_session.h"

#include <client/producer_calls.h>
#include <cstdio>
#include <stdexcept>

namespace corvan::tool {

namespace {

void needArgs(const Args& args, size_t count, const char* command) {
    if (args.size() != count) {
        throw std::invalid_argument(std::string("wrong number of arguments for ") + command);
    }
}

} // namespace

int runFeatures(const Args& args) {
    needArgs(args, 1, "features");
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], 0);
    const FeatureMap features(session.calls(), d, client::DescriptionOwner::Device);
    features.printTree(stdout);
    return 0;
}

int runGet(const Args& args) {
    needArgs(args, 2, "get");
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], 0);
    const FeatureMap features(session.calls(), d, client::DescriptionOwner::Device);
    std::printf("%s\n", features.get(args[1]).c_str());
    return 0;
}

int runSet(const Args& args) {
    needArgs(args, 3, "set");
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], client::kOpenWithControl);
    const FeatureMap features(session.calls(), d, client::DescriptionOwner::Device);
    std::printf("%s = %s\n", args[1].c_str(), features.set(args[1], args[2]).c_str());
    return 0;
}

int runExecute(const Args& args) {
    needArgs(args, 2, "execute");
    ToolSession session;
    const DEV_HANDLE d = session.open(args[0], client::kOpenWithControl);
    const FeatureMap features(session.calls(), d, client::DescriptionOwner::Device);
    features.execute(args[1]);
    std::printf("%s done\n", args[1].c_str());
    return 0;
}

} // namespace corvan::tool
