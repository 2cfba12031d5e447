// NodeMap: loading, lookup, connecting ports, change propagation and polling.
#include "nodes/node_map.h"

#include "nodes/category_node.h"
#include "nodes/linker.h"
#include "nodes/node.h"
#include "nodes/node_factory.h"
#include "port/port_node.h"
#include "xml/description_reader.h"

#include <GenApi/exceptions.h>
#include <algorithm>

namespace GenApi::detail {

using genapi::Node;

NodeMap::NodeMap(std::string deviceName) : deviceName_(std::move(deviceName)) {}
NodeMap::~NodeMap() = default;

std::shared_ptr<NodeMap> NodeMap::load(std::string_view xmlText, std::string deviceName) {
    // The text ends at its first zero byte, as C strings handed to the loader do.
    if (const auto end = xmlText.find('\0'); end != std::string_view::npos)
        xmlText = xmlText.substr(0, end);
    std::shared_ptr<NodeMap> map(new NodeMap(std::move(deviceName)));
    map->build(xmlText);
    return map;
}

void NodeMap::build(std::string_view xmlText) {
    genapi::xml::Description description = genapi::xml::readDescription(xmlText);
    std::vector<genapi::BuiltNode> built = genapi::buildNodes(*this, description);

    nodes_.reserve(built.size());
    byName_.reserve(built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        const std::string& name = built[i].node->name();
        if (const auto [it, inserted] = byName_.emplace(name, built[i].node.get()); !inserted) {
            const genapi::Node* earlier = it->second;
            const auto first =
                std::find_if(built.begin(), built.end(),
                             [earlier](const genapi::BuiltNode& b) { return b.node.get() == earlier; });
            genapi::descriptionFault(name, built[i].element,
                                     "the name is defined twice, first at line " +
                                         std::to_string(first->element.line));
        }
    }
    for (genapi::BuiltNode& entry : built)
        nodes_.push_back(std::move(entry.node));
    genapi::Linker linker(byName_);
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        nodes_[i]->link(linker, built[i].element);
    for (const auto& node : nodes_) {
        if (node->GetPrincipalInterfaceType() == intfIPort)
            ports_.push_back(static_cast<genapi::PortNode*>(node.get()));
        if (node->GetPollingTime() >= 0)
            polled_.push_back(node.get());
    }
    for (genapi::PortNode* port : ports_)
        port->buildIndex();
    markFeatures();
}

void NodeMap::markFeatures() {
    Node* root = find("Root");
    auto* category = dynamic_cast<genapi::CategoryNode*>(root);
    if (!category)
        return;
    std::vector<genapi::CategoryNode*> pending{category};
    ++visitGeneration_;
    root->visitMark = visitGeneration_;
    while (!pending.empty()) {
        genapi::CategoryNode* current = pending.back();
        pending.pop_back();
        for (Node* feature : current->features()) {
            if (feature->visitMark == visitGeneration_)
                continue;
            feature->visitMark = visitGeneration_;
            feature->markFeature();
            if (feature->GetPrincipalInterfaceType() == intfICategory)
                pending.push_back(static_cast<genapi::CategoryNode*>(feature));
        }
    }
}

Node* NodeMap::find(std::string_view name) const {
    if (name.starts_with("Std::") || name.starts_with("Cust::"))
        name = name.substr(name.find("::") + 2);
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// ---- INodeMap ----

void NodeMap::GetNodes(NodeList_t& Nodes) const {
    Nodes.clear();
    Nodes.reserve(nodes_.size());
    for (const auto& node : nodes_)
        Nodes.push_back(node.get());
}

INode* NodeMap::GetNode(const gcstring& Name) const {
    const std::string& name = Name.str();
    if (const auto it = byName_.find(name); it != byName_.end())
        return it->second;
    return find(name);
}

void NodeMap::InvalidateNodes() const {
    auto operation = this->operation();
    for (const auto& node : nodes_)
        node->dropCache();
}

bool NodeMap::Connect(IPort* Port, const gcstring& PortName) const {
    auto operation = this->operation();
    auto* port = dynamic_cast<genapi::PortNode*>(find(PortName.str()));
    if (!port)
        return false;
    port->connect(Port);
    InvalidateNodes();
    return true;
}

bool NodeMap::Connect(IPort* Port) const {
    auto operation = this->operation();
    if (ports_.empty())
        return false;
    ports_.front()->connect(Port);
    InvalidateNodes();
    return true;
}

gcstring NodeMap::GetDeviceName() const {
    return deviceName_;
}

void NodeMap::Poll(int64_t ElapsedTime) {
    auto operation = this->operation();
    for (Node* node : polled_) {
        node->pollingElapsed += ElapsedTime;
        if (node->pollingElapsed < node->GetPollingTime())
            continue;
        node->pollingElapsed = 0;
        bool blocked = false;
        try {
            blocked = node->pollingBlocked();
        } catch (const GenICam::GenericException&) {
            // A blocking condition that cannot be read does not stop the refresh.
        }
        if (!blocked)
            invalidateDownward(*node);
    }
}

CLock& NodeMap::GetLock() const {
    return lock_;
}

uint64_t NodeMap::GetNumNodes() const {
    return nodes_.size();
}

// ---- operations and change propagation ----

NodeMap::Operation::Operation(const NodeMap& map) : map_(const_cast<NodeMap&>(map)), lock_(map.lock_) {
    ++map_.operationDepth_;
}

NodeMap::Operation::~Operation() {
    if (map_.operationDepth_ == 1 && !map_.pendingCallbacks_.empty())
        map_.firePending();
    --map_.operationDepth_;
}

void NodeMap::firePending() {
    // Callbacks may change values again; a few rounds let such chains settle without looping forever.
    for (int round = 0; round < 8 && !pendingCallbacks_.empty(); ++round) {
        std::vector<Node*> firing;
        firing.swap(pendingCallbacks_);
        for (Node* node : firing)
            node->callbackPending = false;
        for (Node* node : firing) {
            try {
                node->fireCallbacks();
            } catch (...) {
                // The operation that caused the change has finished; there is no caller to hand a
                // callback's failure to, and the other callbacks must still run.
            }
        }
    }
    for (Node* node : pendingCallbacks_)
        node->callbackPending = false;
    pendingCallbacks_.clear();
}

void NodeMap::changed(Node& origin) {
    const unsigned generation = ++visitGeneration_;
    worklist_.clear();
    worklist_.push_back(&origin);
    origin.visitMark = generation;
    const auto visit = [&](Node* node) {
        if (node->visitMark == generation)
            return;
        node->visitMark = generation;
        worklist_.push_back(node);
    };
    while (!worklist_.empty()) {
        Node* node = worklist_.back();
        worklist_.pop_back();
        if (node->hasCallbacks() && !node->callbackPending) {
            node->callbackPending = true;
            pendingCallbacks_.push_back(node);
        }
        for (Node* dependent : node->dependents())
            visit(dependent);
        for (Node* target : node->invalidates()) {
            // The target and everything it reads may hold values that no longer apply.
            std::vector<Node*> stack{target};
            std::vector<Node*> seen{target};
            while (!stack.empty()) {
                Node* below = stack.back();
                stack.pop_back();
                below->dropCache();
                visit(below);
                for (Node* child : below->readingChildren()) {
                    if (std::find(seen.begin(), seen.end(), child) != seen.end())
                        continue;
                    seen.push_back(child);
                    stack.push_back(child);
                }
            }
        }
    }
}

void NodeMap::invalidateDownward(Node& top) {
    std::vector<Node*> stack{&top};
    std::vector<Node*> seen{&top};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        node->dropCache();
        for (Node* child : node->readingChildren()) {
            if (std::find(seen.begin(), seen.end(), child) != seen.end())
                continue;
            seen.push_back(child);
            stack.push_back(child);
        }
    }
    changed(top);
}

} // namespace GenApi::detail
