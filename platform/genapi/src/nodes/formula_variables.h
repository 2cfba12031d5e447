// FormulaVariables: the pVariable, Constant and Expression elements of a formula node, bound to nodes.
#pragma once

#include "eval/formula.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace genapi {

namespace xml {
struct Element;
}
class Linker;
class Node;

// pVariable Name="W">Width</pVariable> binds W to Width's value; "Width.Min", ".Max", ".Inc" bind to
// its limits and "PixelFormat.Entry.Mono8" to that entry's value. Reserved names (TO, FROM) come
// first in the value span. The value buffers are sized once while loading, so evaluating allocates
// nothing; they are used under the node map's lock by the one node that owns them.
class FormulaVariables {
public:
    // Binds the pVariable elements of element (reading children of owner) after the reserved names.
    void bind(Linker& linker, Node& owner, const xml::Element& element, std::vector<std::string> reserved);
    // Compiles the text of formulaElement (a child of element) with the bound names, the element's
    // Constant and Expression elements included. A fault inside the formula (a name no pVariable
    // declares, a syntax error in the Formula or an Expression) does not fail the load: the formula
    // keeps it, naming the node and the line, and raises it whenever it is evaluated. A Constant
    // that is no number stays a load error, like any other element value the schema forbids.
    void compile(eval::Formula& formula, Node& owner, const xml::Element& element,
                 const xml::Element& formulaElement) const;

    // Fill the buffers (reserved slots are left for the caller) and return them.
    std::vector<int64_t>& integers(bool ignoreCache);
    std::vector<double>& floats(bool ignoreCache);

private:
    enum class Part { Value, Min, Max, Inc, Entry };
    struct Variable {
        std::string name;
        Node* node = nullptr;
        Part part = Part::Value;
        Node* entry = nullptr;
    };
    int64_t integerOf(const Variable& variable, bool ignoreCache) const;
    double floatOf(const Variable& variable, bool ignoreCache) const;

    std::vector<std::string> reserved_;
    std::vector<Variable> variables_;
    std::vector<int64_t> integerValues_;
    std::vector<double> floatValues_;
};

} // namespace genapi
