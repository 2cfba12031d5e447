// Formula: recursive-descent compiler to a flat term tree, and the two evaluators.
#include "eval/formula.h"

#include <GenApi/exceptions.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace genapi::eval {

enum class Formula::Op : uint8_t {
    Literal,
    Variable,
    Ref,
    Negate,
    Plus,
    BitNot,
    LogicalNot,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Power,
    ShiftLeft,
    ShiftRight,
    BitAnd,
    BitOr,
    BitXor,
    LogicalAnd,
    LogicalOr,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Conditional,
    Sgn,
    Neg,
    Abs,
    Sqrt,
    Exp,
    Ln,
    Lg,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Trunc,
    Floor,
    Ceil,
    Round,
};

namespace {

using Op = Formula::Op;
using Term = Formula::Term;

[[noreturn]] void syntaxError(std::string_view text, std::size_t position, std::string_view what) {
    throw GenICam::RuntimeException("Formula \"" + std::string(text) + "\": " + std::string(what) +
                                        " at position " + std::to_string(position + 1),
                                    "Formula", __LINE__);
}

struct FunctionName {
    std::string_view name;
    Op op;
};
constexpr FunctionName kFunctions[] = {
    {"SGN", Op::Sgn},   {"NEG", Op::Neg},     {"ABS", Op::Abs},   {"SQRT", Op::Sqrt},   {"EXP", Op::Exp},
    {"LN", Op::Ln},     {"LG", Op::Lg},       {"SIN", Op::Sin},   {"COS", Op::Cos},     {"TAN", Op::Tan},
    {"ASIN", Op::Asin}, {"ACOS", Op::Acos},   {"ATAN", Op::Atan}, {"TRUNC", Op::Trunc}, {"FLOOR", Op::Floor},
    {"CEIL", Op::Ceil}, {"ROUND", Op::Round},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Binary operators by precedence level, lowest first. ** and ?: are handled separately (right-associative).
struct BinaryOperator {
    std::string_view token;
    Op op;
};
constexpr BinaryOperator kLevel0[] = {{"||", Op::LogicalOr}};
constexpr BinaryOperator kLevel1[] = {{"&&", Op::LogicalAnd}};
constexpr BinaryOperator kLevel2[] = {{"|", Op::BitOr}};
constexpr BinaryOperator kLevel3[] = {{"^", Op::BitXor}};
constexpr BinaryOperator kLevel4[] = {{"&", Op::BitAnd}};
constexpr BinaryOperator kLevel5[] = {
    {"==", Op::Equal}, {"=", Op::Equal}, {"<>", Op::NotEqual}, {"!=", Op::NotEqual}};
constexpr BinaryOperator kLevel6[] = {
    {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}, {"<", Op::Less}, {">", Op::Greater}};
constexpr BinaryOperator kLevel7[] = {{"<<", Op::ShiftLeft}, {">>", Op::ShiftRight}};
constexpr BinaryOperator kLevel8[] = {{"+", Op::Add}, {"-", Op::Subtract}};
constexpr BinaryOperator kLevel9[] = {{"*", Op::Multiply}, {"/", Op::Divide}, {"%", Op::Modulo}};
constexpr std::span<const BinaryOperator> kLevels[] = {kLevel0, kLevel1, kLevel2, kLevel3, kLevel4,
                                                       kLevel5, kLevel6, kLevel7, kLevel8, kLevel9};

int64_t toInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

class Parser {
public:
    Parser(std::string_view text, std::vector<Term>& terms,
           const std::vector<std::pair<std::string, int>>& named, const Formula::VariableLookup& lookup)
        : text_(text), terms_(terms), named_(named), lookup_(lookup) {}

    int parseAll() {
        skipSpace();
        if (position_ >= text_.size())
            syntaxError(text_, position_, "empty formula");
        const int root = parseConditional();
        skipSpace();
        if (position_ < text_.size())
            syntaxError(text_, position_, "unexpected '" + std::string(1, text_[position_]) + "'");
        return root;
    }

private:
    void skipSpace() {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_])))
            ++position_;
    }

    bool accept(std::string_view token) {
        skipSpace();
        if (text_.substr(position_, token.size()) != token)
            return false;
        // "*" must not swallow the first half of "**", "<" not "<<" and so on: the tables list longer
        // tokens first, and here a one-character operator refuses to be the prefix of a longer one.
        if (token.size() == 1 && position_ + 1 < text_.size()) {
            const char next = text_[position_ + 1];
            const char c = token[0];
            if ((c == '*' && next == '*') || (c == '<' && (next == '<' || next == '=' || next == '>')) ||
                (c == '>' && (next == '>' || next == '=')) || (c == '&' && next == '&') ||
                (c == '|' && next == '|') || (c == '=' && next == '='))
                return false;
        }
        position_ += token.size();
        return true;
    }

    int add(Term term) {
        for (const int child : {term.first, term.second, term.third})
            if (child >= 0 && term.op != Op::Variable && term.op != Op::Ref)
                term.depth = std::max(term.depth, terms_[static_cast<std::size_t>(child)].depth + 1);
        if (term.depth > Formula::kMaxDepth)
            syntaxError(text_, position_,
                        "nesting deeper than " + std::to_string(Formula::kMaxDepth) + " levels");
        terms_.push_back(term);
        return static_cast<int>(terms_.size()) - 1;
    }

    // Counts the parser's own recursion, which happens before any term exists to measure.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : parser_(parser) {
            if (++parser_.nesting_ > Formula::kMaxDepth)
                syntaxError(parser_.text_, parser_.position_,
                            "nesting deeper than " + std::to_string(Formula::kMaxDepth) + " levels");
        }
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    int parseConditional() {
        const Nesting nesting(*this);
        const int condition = parseBinary(0);
        if (!accept("?"))
            return condition;
        const int whenTrue = parseConditional();
        if (!accept(":"))
            syntaxError(text_, position_, "':' expected");
        const int whenFalse = parseConditional();
        return add({Op::Conditional, condition, whenTrue, whenFalse});
    }

    int parseBinary(std::size_t level) {
        if (level == std::size(kLevels))
            return parseUnary();
        int left = parseBinary(level + 1);
        for (;;) {
            bool matched = false;
            for (const BinaryOperator& candidate : kLevels[level]) {
                if (accept(candidate.token)) {
                    const int right = parseBinary(level + 1);
                    left = add({candidate.op, left, right});
                    matched = true;
                    break;
                }
            }
            if (!matched)
                return left;
        }
    }

    int parseUnary() {
        const Nesting nesting(*this);
        if (accept("-"))
            return add({Op::Negate, parseUnary()});
        if (accept("+"))
            return add({Op::Plus, parseUnary()});
        if (accept("~"))
            return add({Op::BitNot, parseUnary()});
        if (accept("!"))
            return add({Op::LogicalNot, parseUnary()});
        return parsePower();
    }

    int parsePower() {
        const int base = parsePrimary();
        if (accept("**"))
            return add({Op::Power, base, parseUnary()});
        return base;
    }

    int parsePrimary() {
        skipSpace();
        if (position_ >= text_.size())
            syntaxError(text_, position_, "unexpected end");
        const char c = text_[position_];
        if (c == '(') {
            ++position_;
            const int inner = parseConditional();
            if (!accept(")"))
                syntaxError(text_, position_, "')' expected");
            return inner;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
            return parseNumber();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            return parseName();
        syntaxError(text_, position_, "unexpected '" + std::string(1, c) + "'");
    }

    int parseNumber() {
        const std::size_t start = position_;
        const std::string rest(text_.substr(position_));
        Term term{Op::Literal};
        if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(rest.c_str() + 2, &end, 16);
            if (end == rest.c_str() + 2)
                syntaxError(text_, start, "hexadecimal digits expected");
            term.integer = static_cast<int64_t>(value);
            term.real = static_cast<double>(value);
            position_ += static_cast<std::size_t>(end - rest.c_str());
            return add(term);
        }
        std::size_t length = 0;
        while (length < rest.size() && std::isdigit(static_cast<unsigned char>(rest[length])))
            ++length;
        const bool fractional =
            length < rest.size() && (rest[length] == '.' || rest[length] == 'e' || rest[length] == 'E');
        if (fractional) {
            char* end = nullptr;
            term.real = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str())
                syntaxError(text_, start, "number expected");
            term.integer = toInteger(term.real);
            term.isInteger = false;
            position_ += static_cast<std::size_t>(end - rest.c_str());
        } else {
            term.integer = static_cast<int64_t>(std::strtoull(rest.substr(0, length).c_str(), nullptr, 10));
            term.real = static_cast<double>(term.integer);
            position_ += length;
        }
        return add(term);
    }

    int parseName() {
        const std::size_t start = position_;
        while (position_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[position_])) ||
                                            text_[position_] == '_' || text_[position_] == '.'))
            ++position_;
        const std::string_view name = text_.substr(start, position_ - start);
        skipSpace();
        if (position_ < text_.size() && text_[position_] == '(') {
            for (const FunctionName& function : kFunctions) {
                if (!equalsIgnoringCase(function.name, name))
                    continue;
                ++position_;
                Term term{function.op};
                term.first = parseConditional();
                if (function.op == Op::Round && accept(","))
                    term.second = parseConditional();
                if (!accept(")"))
                    syntaxError(text_, position_, "')' expected");
                return add(term);
            }
            syntaxError(text_, start, "unknown function '" + std::string(name) + "'");
        }
        for (auto it = named_.rbegin(); it != named_.rend(); ++it)
            if (it->first == name)
                return add({Op::Ref, it->second});
        if (const std::optional<int> index = lookup_ ? lookup_(name) : std::nullopt)
            return add({Op::Variable, *index});
        if (equalsIgnoringCase(name, "PI"))
            return add({Op::Literal, -1, -1, -1, 3, 3.14159265358979323846, false});
        if (equalsIgnoringCase(name, "E"))
            return add({Op::Literal, -1, -1, -1, 2, 2.71828182845904523536, false});
        syntaxError(text_, start, "unknown name '" + std::string(name) + "'");
    }

    std::string_view text_;
    std::size_t position_ = 0;
    int nesting_ = 0;
    std::vector<Term>& terms_;
    const std::vector<std::pair<std::string, int>>& named_;
    const Formula::VariableLookup& lookup_;
};

[[noreturn]] void divisionByZero() {
    throw GenICam::RuntimeException("Formula: division by zero", "Formula", __LINE__);
}

int64_t integerPower(int64_t base, int64_t exponent) {
    if (exponent < 0)
        return toInteger(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
    uint64_t result = 1;
    auto factor = static_cast<uint64_t>(base);
    for (auto e = static_cast<uint64_t>(exponent); e != 0; e >>= 1) {
        if (e & 1)
            result *= factor;
        factor *= factor;
    }
    return static_cast<int64_t>(result);
}

// Shifts with the operand range checked: shifting by 64 or more is not undefined behaviour here.
int64_t shiftLeft(int64_t value, int64_t count) {
    if (count < 0)
        return count <= -64 ? (value < 0 ? -1 : 0) : value >> -count;
    return count >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(value) << count);
}
int64_t shiftRight(int64_t value, int64_t count) {
    if (count <= -64)
        return 0;
    if (count < 0)
        return shiftLeft(value, -count);
    return count >= 64 ? (value < 0 ? -1 : 0) : value >> count;
}

double roundTo(double value, double digits) {
    const double scale = std::pow(10.0, std::trunc(digits));
    return std::round(value * scale) / scale;
}

// Functions compute in double in both semantics; integer formulas round the result toward zero.
double applyFunction(Op op, double x) {
    switch (op) {
    case Op::Sgn:
        return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
    case Op::Neg:
        return -x;
    case Op::Abs:
        return std::fabs(x);
    case Op::Sqrt:
        return std::sqrt(x);
    case Op::Exp:
        return std::exp(x);
    case Op::Ln:
        return std::log(x);
    case Op::Lg:
        return std::log10(x);
    case Op::Sin:
        return std::sin(x);
    case Op::Cos:
        return std::cos(x);
    case Op::Tan:
        return std::tan(x);
    case Op::Asin:
        return std::asin(x);
    case Op::Acos:
        return std::acos(x);
    case Op::Atan:
        return std::atan(x);
    case Op::Trunc:
        return std::trunc(x);
    case Op::Floor:
        return std::floor(x);
    case Op::Ceil:
        return std::ceil(x);
    case Op::Round:
        return std::round(x);
    default:
        return x;
    }
}

class IntegerEvaluator {
public:
    IntegerEvaluator(const std::vector<Term>& terms, std::span<const int64_t> variables)
        : terms_(terms), variables_(variables) {}

    int64_t eval(int index) const {
        const Term& t = terms_[static_cast<std::size_t>(index)];
        switch (t.op) {
        case Op::Literal:
            return t.integer;
        case Op::Variable:
            return variables_[static_cast<std::size_t>(t.first)];
        case Op::Ref:
            return eval(t.first);
        case Op::Negate:
            return static_cast<int64_t>(0ULL - static_cast<uint64_t>(eval(t.first)));
        case Op::Plus:
            return eval(t.first);
        case Op::BitNot:
            return ~eval(t.first);
        case Op::LogicalNot:
            return eval(t.first) == 0;
        case Op::Conditional:
            return eval(t.first) != 0 ? eval(t.second) : eval(t.third);
        case Op::LogicalAnd:
            return eval(t.first) != 0 && eval(t.second) != 0;
        case Op::LogicalOr:
            return eval(t.first) != 0 || eval(t.second) != 0;
        case Op::Sgn: {
            const int64_t x = eval(t.first);
            return x > 0 ? 1 : (x < 0 ? -1 : 0);
        }
        case Op::Neg:
            return static_cast<int64_t>(0ULL - static_cast<uint64_t>(eval(t.first)));
        case Op::Abs: {
            const int64_t x = eval(t.first);
            return x < 0 ? static_cast<int64_t>(0ULL - static_cast<uint64_t>(x)) : x;
        }
        case Op::Trunc:
        case Op::Floor:
        case Op::Ceil:
        case Op::Round:
            return eval(t.first);
        case Op::Sqrt:
        case Op::Exp:
        case Op::Ln:
        case Op::Lg:
        case Op::Sin:
        case Op::Cos:
        case Op::Tan:
        case Op::Asin:
        case Op::Acos:
        case Op::Atan:
            return toInteger(applyFunction(t.op, static_cast<double>(eval(t.first))));
        default:
            break;
        }
        const int64_t a = eval(t.first);
        const int64_t b = eval(t.second);
        const auto ua = static_cast<uint64_t>(a);
        const auto ub = static_cast<uint64_t>(b);
        switch (t.op) {
        case Op::Add:
            return static_cast<int64_t>(ua + ub);
        case Op::Subtract:
            return static_cast<int64_t>(ua - ub);
        case Op::Multiply:
            return static_cast<int64_t>(ua * ub);
        case Op::Divide:
            if (b == 0)
                divisionByZero();
            if (b == -1)
                return static_cast<int64_t>(0ULL - ua);
            return a / b;
        case Op::Modulo:
            if (b == 0)
                divisionByZero();
            return b == -1 ? 0 : a % b;
        case Op::Power:
            return integerPower(a, b);
        case Op::ShiftLeft:
            return shiftLeft(a, b);
        case Op::ShiftRight:
            return shiftRight(a, b);
        case Op::BitAnd:
            return a & b;
        case Op::BitOr:
            return a | b;
        case Op::BitXor:
            return a ^ b;
        case Op::Equal:
            return a == b;
        case Op::NotEqual:
            return a != b;
        case Op::Less:
            return a < b;
        case Op::LessEqual:
            return a <= b;
        case Op::Greater:
            return a > b;
        case Op::GreaterEqual:
            return a >= b;
        default:
            return 0;
        }
    }

private:
    const std::vector<Term>& terms_;
    std::span<const int64_t> variables_;
};

class FloatEvaluator {
public:
    FloatEvaluator(const std::vector<Term>& terms, std::span<const double> variables)
        : terms_(terms), variables_(variables) {}

    double eval(int index) const {
        const Term& t = terms_[static_cast<std::size_t>(index)];
        switch (t.op) {
        case Op::Literal:
            return t.real;
        case Op::Variable:
            return variables_[static_cast<std::size_t>(t.first)];
        case Op::Ref:
            return eval(t.first);
        case Op::Negate:
            return -eval(t.first);
        case Op::Plus:
            return eval(t.first);
        case Op::BitNot:
            return static_cast<double>(~toInteger(eval(t.first)));
        case Op::LogicalNot:
            return eval(t.first) == 0 ? 1.0 : 0.0;
        case Op::Conditional:
            return eval(t.first) != 0 ? eval(t.second) : eval(t.third);
        case Op::LogicalAnd:
            return (eval(t.first) != 0 && eval(t.second) != 0) ? 1.0 : 0.0;
        case Op::LogicalOr:
            return (eval(t.first) != 0 || eval(t.second) != 0) ? 1.0 : 0.0;
        case Op::Round:
            if (t.second >= 0)
                return roundTo(eval(t.first), eval(t.second));
            return std::round(eval(t.first));
        case Op::Sgn:
        case Op::Neg:
        case Op::Abs:
        case Op::Sqrt:
        case Op::Exp:
        case Op::Ln:
        case Op::Lg:
        case Op::Sin:
        case Op::Cos:
        case Op::Tan:
        case Op::Asin:
        case Op::Acos:
        case Op::Atan:
        case Op::Trunc:
        case Op::Floor:
        case Op::Ceil:
            return applyFunction(t.op, eval(t.first));
        default:
            break;
        }
        const double a = eval(t.first);
        const double b = eval(t.second);
        switch (t.op) {
        case Op::Add:
            return a + b;
        case Op::Subtract:
            return a - b;
        case Op::Multiply:
            return a * b;
        case Op::Divide:
            return a / b;
        case Op::Modulo: {
            const int64_t ib = toInteger(b);
            if (ib == 0)
                divisionByZero();
            return ib == -1 ? 0.0 : static_cast<double>(toInteger(a) % ib);
        }
        case Op::Power:
            return std::pow(a, b);
        case Op::ShiftLeft:
            return static_cast<double>(shiftLeft(toInteger(a), toInteger(b)));
        case Op::ShiftRight:
            return static_cast<double>(shiftRight(toInteger(a), toInteger(b)));
        case Op::BitAnd:
            return static_cast<double>(toInteger(a) & toInteger(b));
        case Op::BitOr:
            return static_cast<double>(toInteger(a) | toInteger(b));
        case Op::BitXor:
            return static_cast<double>(toInteger(a) ^ toInteger(b));
        case Op::Equal:
            return a == b ? 1.0 : 0.0;
        case Op::NotEqual:
            return a != b ? 1.0 : 0.0;
        case Op::Less:
            return a < b ? 1.0 : 0.0;
        case Op::LessEqual:
            return a <= b ? 1.0 : 0.0;
        case Op::Greater:
            return a > b ? 1.0 : 0.0;
        case Op::GreaterEqual:
            return a >= b ? 1.0 : 0.0;
        default:
            return 0;
        }
    }

private:
    const std::vector<Term>& terms_;
    std::span<const double> variables_;
};

} // namespace

void Formula::addConstant(std::string name, double value) {
    Term term{Op::Literal};
    term.real = value;
    term.integer = toInteger(value);
    term.isInteger = value == std::trunc(value);
    terms_.push_back(term);
    named_.emplace_back(std::move(name), static_cast<int>(terms_.size()) - 1);
}

void Formula::addExpression(std::string name, std::string_view text, const VariableLookup& lookup) {
    const int root = parse(text, lookup);
    named_.emplace_back(std::move(name), root);
}

void Formula::compile(std::string_view text, const VariableLookup& lookup) {
    text_ = std::string(text);
    root_ = parse(text, lookup);
}

int Formula::parse(std::string_view text, const VariableLookup& lookup) {
    Parser parser(text, terms_, named_, lookup);
    return parser.parseAll();
}

void Formula::setFault(std::string description, unsigned line) {
    terms_.clear();
    named_.clear();
    root_ = -1;
    fault_ = std::move(description);
    faultLine_ = line;
}

namespace {

[[noreturn]] void notCompiled(const std::string& fault, unsigned faultLine) {
    if (!fault.empty())
        throw GenICam::PropertyException(fault.c_str(), "Description", faultLine);
    throw GenICam::LogicalErrorException("Formula: nothing compiled", "Formula", __LINE__);
}

} // namespace

int64_t Formula::evaluateInteger(std::span<const int64_t> variables) const {
    if (root_ < 0)
        notCompiled(fault_, faultLine_);
    return IntegerEvaluator(terms_, variables).eval(root_);
}

double Formula::evaluateFloat(std::span<const double> variables) const {
    if (root_ < 0)
        notCompiled(fault_, faultLine_);
    return FloatEvaluator(terms_, variables).eval(root_);
}

} // namespace genapi::eval
