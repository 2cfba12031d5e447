// FormulaVariables: binding names to nodes and reading their values for an evaluation.
#include "nodes/formula_variables.h"

#include "nodes/linker.h"
#include "nodes/node.h"
#include "nodes/parse_values.h"
#include "xml/element.h"

#include <GenApi/ienumentry.h>
#include <GenApi/ienumeration.h>

namespace genapi {

void FormulaVariables::bind(Linker& linker, Node& owner, const xml::Element& element,
                            std::vector<std::string> reserved) {
    reserved_ = std::move(reserved);
    for (const xml::Element& child : element.children) {
        if (child.name != "pVariable")
            continue;
        Variable variable;
        variable.name = std::string(child.attribute("Name"));
        if (variable.name.empty())
            descriptionFault(owner.name(), child, "a pVariable has no Name");
        std::string_view target = child.text;
        const auto dot = target.find('.');
        std::string_view part = dot == std::string_view::npos ? std::string_view() : target.substr(dot + 1);
        target = target.substr(0, dot);
        variable.node = linker.find(target);
        if (!variable.node)
            descriptionFault(owner.name(), child,
                             "pVariable refers to the unknown node '" + std::string(target) + "'");
        owner.addReadingChild(variable.node);
        if (part.empty() || part == "Value") {
            variable.part = Part::Value;
        } else if (part == "Min") {
            variable.part = Part::Min;
        } else if (part == "Max") {
            variable.part = Part::Max;
        } else if (part == "Inc") {
            variable.part = Part::Inc;
        } else if (part.starts_with("Entry.")) {
            variable.part = Part::Entry;
            auto* enumeration = dynamic_cast<GenApi::IEnumeration*>(variable.node);
            const std::string symbolic(part.substr(6));
            auto* entry = enumeration ? enumeration->GetEntryByName(symbolic.c_str()) : nullptr;
            variable.entry = dynamic_cast<Node*>(entry);
            if (!variable.entry)
                descriptionFault(owner.name(), child,
                                 "pVariable refers to the unknown entry '" + std::string(part) + "'");
        } else {
            descriptionFault(owner.name(), child,
                             "pVariable uses the unknown part '" + std::string(part) + "'");
        }
        variables_.push_back(std::move(variable));
    }
    integerValues_.assign(reserved_.size() + variables_.size(), 0);
    floatValues_.assign(reserved_.size() + variables_.size(), 0.0);
}

void FormulaVariables::compile(eval::Formula& formula, Node& owner, const xml::Element& element,
                               const xml::Element& formulaElement) const {
    const eval::Formula::VariableLookup lookup = [this](std::string_view name) -> std::optional<int> {
        for (std::size_t i = 0; i < reserved_.size(); ++i)
            if (reserved_[i] == name)
                return static_cast<int>(i);
        for (std::size_t i = 0; i < variables_.size(); ++i)
            if (variables_[i].name == name)
                return static_cast<int>(reserved_.size() + i);
        return std::nullopt;
    };
    const xml::Element* compiling = &formulaElement;
    try {
        for (const xml::Element& child : element.children) {
            compiling = &child;
            if (child.name == "Constant") {
                const auto value = parseFloat(child.text);
                if (!value)
                    descriptionFault(owner.name(), child,
                                     "Constant '" + std::string(child.text) + "' is no number");
                formula.addConstant(std::string(child.attribute("Name")), *value);
            } else if (child.name == "Expression") {
                formula.addExpression(std::string(child.attribute("Name")), child.text, lookup);
            }
        }
        compiling = &formulaElement;
        formula.compile(formulaElement.text, lookup);
    } catch (const GenICam::PropertyException&) {
        throw; // an element value the schema forbids, a load error like any other
    } catch (const GenICam::GenericException& error) {
        formula.setFault(describeFault(owner.name(), *compiling, error.GetDescription()), compiling->line);
    }
}

int64_t FormulaVariables::integerOf(const Variable& variable, bool ignoreCache) const {
    switch (variable.part) {
    case Part::Min:
        return variable.node->integerMin();
    case Part::Max:
        return variable.node->integerMax();
    case Part::Inc:
        return variable.node->integerInc();
    case Part::Entry:
        return variable.entry->readInteger(false);
    case Part::Value:
        break;
    }
    return variable.node->readInteger(ignoreCache);
}

double FormulaVariables::floatOf(const Variable& variable, bool ignoreCache) const {
    switch (variable.part) {
    case Part::Min:
        return variable.node->floatMin();
    case Part::Max:
        return variable.node->floatMax();
    case Part::Inc:
        return variable.node->floatInc();
    case Part::Entry:
        return variable.entry->readFloat(false);
    case Part::Value:
        break;
    }
    return variable.node->readFloat(ignoreCache);
}

std::vector<int64_t>& FormulaVariables::integers(bool ignoreCache) {
    for (std::size_t i = 0; i < variables_.size(); ++i)
        integerValues_[reserved_.size() + i] = integerOf(variables_[i], ignoreCache);
    return integerValues_;
}

std::vector<double>& FormulaVariables::floats(bool ignoreCache) {
    for (std::size_t i = 0; i < variables_.size(); ++i)
        floatValues_[reserved_.size() + i] = floatOf(variables_[i], ignoreCache);
    return floatValues_;
}

} // namespace genapi
