// Linker: name resolution with clear errors for references that lead nowhere.
#include "nodes/linker.h"

#include "nodes/node.h"
#include "nodes/parse_values.h"

#include <GenApi/exceptions.h>

namespace genapi {

std::string describeFault(const std::string& nodeName, const xml::Element& element, std::string_view what) {
    return "Node '" + nodeName + "' (line " + std::to_string(element.line) + "): " + std::string(what);
}

void descriptionFault(const std::string& nodeName, const xml::Element& element, std::string_view what) {
    throw GenICam::PropertyException(gcstring(describeFault(nodeName, element, what)), "Description",
                                     element.line);
}

Node* Linker::find(std::string_view name) const {
    if (name.starts_with("Std::") || name.starts_with("Cust::"))
        name = name.substr(name.find("::") + 2);
    const auto it = nodes_.find(name);
    return it == nodes_.end() ? nullptr : it->second;
}

Node* Linker::require(const Node& owner, const xml::Element& reference) const {
    Node* target = find(reference.text);
    if (!target)
        descriptionFault(owner.name(), reference,
                         std::string(reference.name) + " refers to the unknown node '" +
                             std::string(reference.text) + "'");
    return target;
}

Node* Linker::requireChild(Node& owner, const xml::Element& element, std::string_view pointer) const {
    const xml::Element* reference = element.child(pointer);
    if (!reference)
        descriptionFault(owner.name(), element, "the element " + std::string(pointer) + " is missing");
    Node* target = require(owner, *reference);
    owner.addReadingChild(target);
    return target;
}

Node* Linker::valueNode(Node& owner, const xml::Element& element) const {
    const xml::Element* reference = element.child("pValue");
    if (!reference)
        return nullptr;
    Node* target = require(owner, *reference);
    owner.addReadingChild(target);
    owner.addWritingChild(target);
    return target;
}

IntegerSource Linker::integer(Node& owner, const xml::Element& element, std::string_view direct,
                              std::string_view pointer) const {
    if (const xml::Element* reference = pointer.empty() ? nullptr : element.child(pointer)) {
        Node* target = require(owner, *reference);
        owner.addReadingChild(target);
        return IntegerSource(target);
    }
    if (const xml::Element* value = direct.empty() ? nullptr : element.child(direct)) {
        const auto parsed = parseInteger(value->text);
        if (!parsed)
            descriptionFault(owner.name(), *value,
                             std::string(direct) + " '" + std::string(value->text) + "' is no integer");
        return IntegerSource(*parsed);
    }
    return {};
}

FloatSource Linker::real(Node& owner, const xml::Element& element, std::string_view direct,
                         std::string_view pointer) const {
    if (const xml::Element* reference = pointer.empty() ? nullptr : element.child(pointer)) {
        Node* target = require(owner, *reference);
        owner.addReadingChild(target);
        return FloatSource(target);
    }
    if (const xml::Element* value = direct.empty() ? nullptr : element.child(direct)) {
        const auto parsed = parseFloat(value->text);
        if (!parsed)
            descriptionFault(owner.name(), *value,
                             std::string(direct) + " '" + std::string(value->text) + "' is no number");
        return FloatSource(*parsed);
    }
    return {};
}

int64_t Linker::literalInteger(const Node& owner, const xml::Element& element, std::string_view name,
                               int64_t fallback) {
    const xml::Element* value = element.child(name);
    if (!value)
        return fallback;
    const auto parsed = parseInteger(value->text);
    if (!parsed)
        descriptionFault(owner.name(), *value,
                         std::string(name) + " '" + std::string(value->text) + "' is no integer");
    return *parsed;
}

} // namespace genapi
