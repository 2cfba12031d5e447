// Node: what every node kind shares: names, texts, visibility, access-mode rules, links and callbacks.
#pragma once

#include "nodes/value_source.h"

#include <GenApi/exceptions.h>
#include <GenApi/inode.h>
#include <GenApi/iselector.h>
#include <string>
#include <string_view>
#include <vector>

namespace GenApi::detail {
class NodeMap;
}

namespace genapi {

using GenICam::gcstring;
using GenICam::gcstring_vector;

namespace xml {
struct Element;
}
class Linker;
using GenApi::detail::NodeMap;

// Where in the engine an exception was raised. std::source_location needs a compiler builtin that
// clang 14 lacks for libstdc++ 12; the file and line builtins, taken as default arguments, give the
// caller's place with both compilers.
struct SourcePlace {
    const char* file;
    unsigned line;

    static constexpr SourcePlace here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
    // The file name without its directories.
    const char* fileName() const {
        const char* name = file;
        for (const char* c = file; *c; ++c)
            if (*c == '/')
                name = c + 1;
        return name;
    }
};

// A node of a loaded node map. Built and linked once while loading; afterwards its links never change.
// Thread model: every entry point from outside takes the node map's recursive lock (operation()), and
// all mutable state below (caches, evaluation guards, callbacks) is read and written only under it.
// The static texts (name, tool tip, ...) are immutable after loading and read without the lock.
//
// Two layers: the GenApi interface methods (in the *Feature classes) check access, range and
// membership once and then call the internal value protocol (readInteger, writeInteger, ...), which
// nodes use among themselves through their links without checking again.
class Node : public virtual GenApi::INode, public virtual GenApi::ISelector {
public:
    Node(NodeMap& map, const xml::Element& element, GenApi::EInterfaceType interfaceType);
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Loading: resolves the references of the element the node was made from. Overrides call the base.
    virtual void link(Linker& linker, const xml::Element& element);
    const std::string& name() const { return name_; }
    NodeMap& map() const { return map_; }

    // Runs a formula evaluation; its RuntimeException (division by zero, ...) is raised again with
    // this node's name in front, so the user learns which feature failed.
    template <typename F>
    auto namingFailures(F&& evaluation) const -> decltype(evaluation()) {
        try {
            return evaluation();
        } catch (const GenICam::RuntimeException& error) {
            fail<GenICam::RuntimeException>(error.GetDescription());
        }
    }

    // Raises an exception of kind E whose description names this node.
    // The exception carries the engine's source file and line that raised it.
    template <typename E>
    [[noreturn]] void fail(std::string_view what, SourcePlace where = SourcePlace::here()) const {
        throw E(gcstring("Node '" + name_ + "': " + std::string(what)), where.fileName(), where.line);
    }
    void markFeature() { isFeature_ = true; }

    // ---- internal value protocol; the caller holds the map lock ----
    // The access mode with every rule applied (implemented, available, locked, imposed).
    GenApi::EAccessMode accessMode();
    virtual int64_t readInteger(bool ignoreCache);
    virtual double readFloat(bool ignoreCache);
    virtual void writeInteger(int64_t value);
    virtual void writeFloat(double value);
    virtual int64_t integerMin();
    virtual int64_t integerMax();
    virtual int64_t integerInc();
    virtual double floatMin();
    virtual double floatMax();
    virtual double floatInc();
    // Drops this node's own cached value (registers hold the only caches).
    virtual void dropCache();
    virtual bool ownCacheValid() const;
    // Value as text for ToString; kinds without a value give an empty text.
    virtual std::string valueText(bool ignoreCache);

    const std::vector<Node*>& readingChildren() const { return readingChildren_; }
    const std::vector<Node*>& dependents() const { return dependents_; }
    const std::vector<Node*>& invalidates() const { return invalidates_; }
    void addReadingChild(Node* child);
    void addWritingChild(Node* child);
    void addInvalidated(Node* target) { invalidates_.push_back(target); }
    void addSelecting(Node* selector) { selecting_.push_back(selector); }

    // Change notification bookkeeping, used by NodeMap::changed().
    unsigned visitMark = 0;
    bool callbackPending = false;
    void fireCallbacks();
    bool hasCallbacks() const { return !callbacks_.empty(); }

    // Polling bookkeeping, used by NodeMap::Poll().
    int64_t pollingElapsed = 0;
    bool pollingBlocked();

    // ---- INode ----
    GenApi::EAccessMode GetAccessMode() const override;
    gcstring GetName(bool FullQualified = false) const override;
    GenApi::ENameSpace GetNameSpace() const override { return nameSpace_; }
    GenApi::EVisibility GetVisibility() const override;
    gcstring GetDisplayName() const override;
    gcstring GetToolTip() const override { return toolTip_; }
    gcstring GetDescription() const override { return description_; }
    gcstring GetDocuURL() const override { return docuUrl_; }
    gcstring GetEventID() const override { return eventId_; }
    bool IsDeprecated() const override { return deprecated_; }
    bool IsStreamable() const override { return streamable_; }
    bool IsFeature() const override { return isFeature_; }
    GenApi::EInterfaceType GetPrincipalInterfaceType() const override { return interfaceType_; }
    gcstring GetNodeType() const override { return nodeType_; }
    GenApi::EAccessMode GetImposedAccessMode() const override { return imposedAccessMode_; }
    GenApi::EVisibility GetImposedVisibility() const override { return GenApi::_UndefinedVisibility; }
    GenApi::ECachingMode GetCachingMode() const override;
    bool IsCachable() const override;
    int64_t GetPollingTime() const override { return pollingTime_; }
    void InvalidateNode() override;
    void GetChildren(GenApi::NodeList_t& Children, GenApi::ELinkType LinkType) const override;
    void GetParents(GenApi::NodeList_t& Parents, GenApi::ELinkType LinkType) const override;
    GenApi::INode* GetAlias() const override { return alias_; }
    GenApi::INode* GetCastAlias() const override { return castAlias_; }
    GenApi::INodeMap* GetNodeMap() const override;
    gcstring GetDeviceName() const override;
    GenApi::CallbackHandleType RegisterCallback(GenApi::NodeCallback callback) override;
    bool DeregisterCallback(GenApi::CallbackHandleType handle) override;

    // ---- ISelector ----
    bool IsSelector() const override { return !selected_.empty(); }
    void GetSelectedFeatures(GenApi::FeatureList_t& Features) const override;
    void GetSelectingFeatures(GenApi::FeatureList_t& Features) const override;

protected:
    // The kind's own access mode before the common rules (a register's AccessMode, a pValue's mode).
    virtual GenApi::EAccessMode ownAccessMode();
    // Caching mode of the kind (registers override).
    virtual GenApi::ECachingMode cachingMode() const { return GenApi::NoCache; }

    // Access checks of the interface layer; raise AccessException naming the node.
    void requireReadable();
    void requireWritable();
    // After a verified write: the pError nodes must report no error.
    void checkErrors();

    // Guards against a reference cycle while evaluating this node: a second entry raises.
    // Also bounds how deeply evaluations nest, so that a pathological description cannot exhaust
    // the stack.
    class EvaluationGuard {
    public:
        EvaluationGuard(Node& node, bool& flag);
        ~EvaluationGuard();
        EvaluationGuard(const EvaluationGuard&) = delete;
        EvaluationGuard& operator=(const EvaluationGuard&) = delete;

    private:
        bool& flag_;
        NodeMap& map_;
    };
    bool evaluatingValue_ = false;
    bool evaluatingLimits_ = false; // min, max and increment follow links of their own

private:
    NodeMap& map_;
    std::string name_;
    GenApi::ENameSpace nameSpace_ = GenApi::Custom;
    gcstring nodeType_;
    GenApi::EInterfaceType interfaceType_;
    gcstring toolTip_, description_, displayName_, docuUrl_, eventId_;
    GenApi::EVisibility visibility_ = GenApi::Beginner;
    GenApi::EAccessMode imposedAccessMode_ = GenApi::RW;
    bool deprecated_ = false;
    bool streamable_ = false;
    bool isFeature_ = false;
    int64_t pollingTime_ = -1;

    IntegerSource isImplemented_, isAvailable_, isLocked_, blockPolling_;
    std::vector<Node*> errors_;
    GenApi::INode* alias_ = nullptr;
    GenApi::INode* castAlias_ = nullptr;

    std::vector<Node*> readingChildren_, writingChildren_, dependents_, invalidates_, selected_, selecting_;
    std::vector<std::pair<GenApi::CallbackHandleType, GenApi::NodeCallback>> callbacks_;
    GenApi::CallbackHandleType nextCallbackHandle_ = 1;
    bool evaluatingAccess_ = false;

    friend class Linker;
};

} // namespace genapi
