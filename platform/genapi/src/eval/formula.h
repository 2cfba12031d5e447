// Formula: a compiled SwissKnife/Converter expression, evaluated in integer or floating-point semantics.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace genapi::eval {

// The standard's operator set: ( ) ?: || && | ^ & = <> < <= > >= << >> + - * / % ** ~ unary - and +,
// hexadecimal and decimal literals, the constants PI and E and the functions SGN NEG ABS SQRT EXP LN LG
// SIN COS TAN ASIN ACOS ATAN TRUNC FLOOR CEIL ROUND (ROUND(x) or ROUND(x, digits)).
//
// Compiling resolves every name once: a caller variable becomes an index into the value span passed to
// evaluate(), a named sub-expression (SwissKnife <Expression>) or constant (<Constant>) becomes part of
// the compiled tree. Evaluation walks the tree without allocating; it is reentrant (const, no state).
class Formula {
public:
    // Maps a variable name to its index in the value span, or nullopt when unknown.
    using VariableLookup = std::function<std::optional<int>(std::string_view)>;

    // Named constants and sub-expressions are added before the main formula and may use earlier ones.
    void addConstant(std::string name, double value);
    void addExpression(std::string name, std::string_view text, const VariableLookup& lookup);
    // Compiles the main formula. Raises GenICam::RuntimeException for a syntax error or unknown name.
    void compile(std::string_view text, const VariableLookup& lookup);
    // Keeps a compile fault instead of a compiled tree: every evaluation then raises it as a
    // GenICam::PropertyException, so that a broken formula fails the node using it, not the load.
    void setFault(std::string description, unsigned line);

    bool empty() const { return root_ < 0; }
    const std::string& text() const { return text_; }

    // Integer semantics (IntSwissKnife, IntConverter): 64-bit arithmetic, truncating division.
    // Raises GenICam::RuntimeException on division by zero.
    int64_t evaluateInteger(std::span<const int64_t> variables) const;
    // Floating-point semantics (SwissKnife, Converter): doubles; bit operators work on the truncated values.
    double evaluateFloat(std::span<const double> variables) const;

    enum class Op : uint8_t;
    struct Term {
        Op op;
        int first = -1;
        int second = -1;
        int third = -1;
        int64_t integer = 0;
        double real = 0;
        bool isInteger = true;
        int depth = 1; // height of the subtree, bounded so that evaluation recursion stays shallow
    };

    // Deepest nesting a formula may have (parentheses, operator chains, functions).
    static constexpr int kMaxDepth = 200;

private:
    int parse(std::string_view text, const VariableLookup& lookup);

    std::vector<Term> terms_;
    std::vector<std::pair<std::string, int>> named_;
    int root_ = -1;
    std::string text_;
    std::string fault_;
    unsigned faultLine_ = 0;
};

} // namespace genapi::eval
