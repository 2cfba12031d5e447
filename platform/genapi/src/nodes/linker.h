// Linker: resolves the node references of a description while the node map loads.
#pragma once

#include "nodes/node_map.h"
#include "nodes/value_source.h"
#include "xml/element.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace genapi {

class Node;

// Used only on the loading thread, before the node map is handed out.
class Linker {
public:
    explicit Linker(const GenApi::detail::NodeIndex& nodes) : nodes_(nodes) {}

    // The node named by the reference element; a missing node raises PropertyException naming the
    // referring node, the element and the line.
    Node* require(const Node& owner, const xml::Element& reference) const;
    // The node of that name or null (for links that real descriptions sometimes leave dangling).
    Node* find(std::string_view name) const;

    // Value element pair: the p-element (a reference, also a reading child of owner) wins over the
    // direct element; neither gives an unset source.
    IntegerSource integer(Node& owner, const xml::Element& element, std::string_view direct,
                          std::string_view pointer) const;
    FloatSource real(Node& owner, const xml::Element& element, std::string_view direct,
                     std::string_view pointer) const;
    // The pValue node of element, linked as reading and writing child of owner, or null without pValue.
    Node* valueNode(Node& owner, const xml::Element& element) const;
    // A reference that is required by the kind (pValue of a Converter, pPort of a register, ...).
    Node* requireChild(Node& owner, const xml::Element& element, std::string_view pointer) const;

    // A direct integer that must parse, or the fallback when absent.
    static int64_t literalInteger(const Node& owner, const xml::Element& element, std::string_view name,
                                  int64_t fallback);

private:
    const GenApi::detail::NodeIndex& nodes_;
};

// The text of a description fault in a node's element: the node, the element's line and what is wrong.
std::string describeFault(const std::string& nodeName, const xml::Element& element, std::string_view what);
// Raises PropertyException for a description fault in a node's element.
[[noreturn]] void descriptionFault(const std::string& nodeName, const xml::Element& element,
                                   std::string_view what);

} // namespace genapi
