// FeatureMap: the node map of a device or of the producer over its register port, for corvan-tool.
#include "device_features.h"

#include <chrono>
#include <client/producer_calls.h>
#include <stdexcept>
#include <thread>
#include <wire/terminal_text.h>

namespace corvan::tool {

namespace {

using client::DescriptionError;
using client::DescriptionFailure;
using client::DescriptionOwner;

constexpr client::RegisterPort::Texts kDeviceTexts{"cannot read the device's registers",
                                                   "cannot write the device's registers", "corvan-tool"};
constexpr client::RegisterPort::Texts kProducerTexts{"cannot read the producer's registers",
                                                     "cannot write the producer's registers", "corvan-tool"};
constexpr auto kCommandTimeout = std::chrono::seconds(5);
constexpr auto kCommandPoll = std::chrono::milliseconds(10);

std::string withCode(const char* what, client::GcError code) {
    return std::string(what) + ": " + client::errorName(code);
}

std::string describe(const DescriptionError& error, DescriptionOwner owner) {
    const bool device = owner == DescriptionOwner::Device;
    switch (error.failure) {
    case DescriptionFailure::VendorQuery:
        return withCode(device ? "cannot ask the device's vendor" : "cannot ask the producer's vendor",
                        error.code);
    case DescriptionFailure::UrlQuery:
        return withCode("cannot read the description URL", error.code);
    case DescriptionFailure::RootNotSet:
        return "GENICAM_ROOT is not set; a file: description cannot be found";
    case DescriptionFailure::FileNotFound:
        return "the description file is not in " + error.folder;
    case DescriptionFailure::FileUnreadable:
        return "the description file is empty or unreadable";
    case DescriptionFailure::OutOfMemory:
        return "the description is larger than " + std::to_string(client::kMaxDescriptionBytes >> 20) +
               " MiB";
    case DescriptionFailure::RegisterRead:
        return withCode("cannot read the description from the device", error.code);
    case DescriptionFailure::UnknownScheme:
        return "the description URL has the unknown scheme '" + error.scheme + "'";
    case DescriptionFailure::BadArchive:
        return "the zipped description cannot be unpacked";
    case DescriptionFailure::Cancelled:
        return "the description read was cancelled";
    }
    return "the description cannot be read";
}

std::string description(client::Producer& calls, client::GcHandle handle, DescriptionOwner owner) {
    client::DescriptionText read = client::readDescription(calls, handle, owner);
    if (!read.ok())
        throw std::runtime_error(describe(*read.error, owner));
    return std::move(read.text);
}

// What a feature shows in the tree: its value, or why it has none to show.
std::string shown(GenApi::INode& node) {
    const GenApi::EAccessMode mode = node.GetAccessMode();
    if (node.GetPrincipalInterfaceType() == GenApi::intfICommand)
        return GenApi::IsWritable(mode) ? "(command)" : "(command, not available)";
    if (!GenApi::IsReadable(mode))
        return GenApi::IsWritable(mode) ? "(write-only)" : "(not available)";
    const GenApi::CValuePtr value(&node);
    if (!value)
        return "";
    try {
        return value->ToString().c_str();
    } catch (const GenICam::GenericException& e) {
        return std::string("(") + e.GetDescription() + ")";
    }
}

void printCategory(std::FILE* out, GenApi::ICategory& category, int depth) {
    GenApi::FeatureList_t features;
    category.GetFeatures(features);
    for (GenApi::IValue* feature : features) {
        GenApi::INode* node = feature->GetNode();
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        if (const GenApi::CCategoryPtr sub(node); sub) {
            std::fprintf(out, "%s%s\n", indent.c_str(), wire::terminalText(node->GetName().c_str()).c_str());
            printCategory(out, *sub, depth + 1);
        } else {
            std::fprintf(out, "%s%s = %s\n", indent.c_str(),
                         wire::terminalText(node->GetName().c_str()).c_str(),
                         wire::terminalText(shown(*node)).c_str());
        }
    }
}

} // namespace

std::string readDeviceDescription(client::Producer& calls, client::GcHandle device) {
    return description(calls, device, DescriptionOwner::Device);
}

FeatureMap::FeatureMap(client::Producer& calls, client::GcHandle handle, DescriptionOwner owner)
    : port_(calls, handle, owner == DescriptionOwner::Device ? kDeviceTexts : kProducerTexts) {
    map_._LoadXMLFromString(description(calls, handle, owner).c_str());
    if (!map_._Connect(&port_))
        throw std::runtime_error("the description has no Port node");
}

GenApi::INode* FeatureMap::find(const std::string& name) const {
    return map_._GetNode(name.c_str());
}

GenApi::INode& FeatureMap::node(const std::string& name) const {
    GenApi::INode* found = find(name);
    if (found == nullptr)
        throw std::invalid_argument("the description has no feature '" + name + "'");
    return *found;
}

std::string FeatureMap::get(const std::string& name) const {
    const GenApi::CValuePtr value(&node(name));
    if (!value)
        throw std::invalid_argument("'" + name + "' has no value");
    return value->ToString(true).c_str();
}

std::string FeatureMap::set(const std::string& name, const std::string& text) const {
    const GenApi::CValuePtr value(&node(name));
    if (!value)
        throw std::invalid_argument("'" + name + "' has no value");
    value->FromString(text.c_str(), true);
    return value->ToString(true, true).c_str();
}

int64_t FeatureMap::integer(const std::string& name) const {
    const GenApi::CIntegerPtr value(&node(name));
    if (!value)
        throw std::invalid_argument("'" + name + "' is no integer");
    return value->GetValue(true);
}

void FeatureMap::execute(const std::string& name) const {
    const GenApi::CCommandPtr command(&node(name));
    if (!command)
        throw std::invalid_argument("'" + name + "' is no command");
    command->Execute(true);
    const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
    while (!command->IsDone(true)) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw GenICam::TimeoutException(("'" + name + "' did not finish").c_str(), "corvan-tool",
                                            __LINE__);
        std::this_thread::sleep_for(kCommandPoll);
    }
}

void FeatureMap::printTree(std::FILE* out) const {
    const GenApi::CCategoryPtr root(map_._GetNode("Root"));
    if (!root)
        throw std::runtime_error("the description has no category 'Root'");
    printCategory(out, *root, 0);
}

} // namespace corvan::tool
