// ConverterNode, IntConverterNode: both directions of the conversion and the mapped limits.
#include "nodes/converter_node.h"

#include "nodes/linker.h"
#include "nodes/parse_values.h"
#include "xml/element.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace genapi {

using namespace GenApi;

namespace {
constexpr int kTo = 0;
constexpr int kFrom = 1;

const xml::Element& requiredElement(const Node& owner, const xml::Element& element, std::string_view name) {
    const xml::Element* child = element.child(name);
    if (!child)
        descriptionFault(owner.name(), element, "the element " + std::string(name) + " is missing");
    return *child;
}

// The converted ends of the target's range as (minimum, maximum): a decreasing conversion swaps them, one
// of unknown slope sorts them.
template <typename T>
std::pair<T, T> orderedBySlope(ESlope slope, T a, T b) {
    if (slope == Increasing)
        return {a, b};
    if (slope == Decreasing)
        return {b, a};
    return {std::min(a, b), std::max(a, b)};
}
} // namespace

void ConverterCore::link(Linker& linker, Node& owner, const xml::Element& element) {
    target_ = linker.requireChild(owner, element, "pValue");
    owner.addWritingChild(target_);
    slope_ = parseSlope(element.childText("Slope"));
    variables_.bind(linker, owner, element, {"TO", "FROM"});
    variables_.compile(to_, owner, element, requiredElement(owner, element, "FormulaTo"));
    variables_.compile(from_, owner, element, requiredElement(owner, element, "FormulaFrom"));
}

double ConverterCore::fromTarget(double to, bool ignoreCache) {
    std::vector<double>& values = variables_.floats(ignoreCache);
    values[kTo] = to;
    return from_.evaluateFloat(values);
}

double ConverterCore::toTarget(double from) {
    std::vector<double>& values = variables_.floats(false);
    values[kFrom] = from;
    return to_.evaluateFloat(values);
}

int64_t ConverterCore::fromTarget(int64_t to, bool ignoreCache) {
    std::vector<int64_t>& values = variables_.integers(ignoreCache);
    values[kTo] = to;
    return from_.evaluateInteger(values);
}

int64_t ConverterCore::toTarget(int64_t from) {
    std::vector<int64_t>& values = variables_.integers(false);
    values[kFrom] = from;
    return to_.evaluateInteger(values);
}

ConverterNode::ConverterNode(NodeMap& map, const xml::Element& element) : FloatFeature(map, element) {}

void ConverterNode::link(Linker& linker, const xml::Element& element) {
    FloatFeature::link(linker, element);
    core_.link(linker, *this, element);
}

double ConverterNode::readFloat(bool ignoreCache) {
    EvaluationGuard guard(*this, evaluatingValue_);
    return namingFailures(
        [&] { return core_.fromTarget(core_.target().readFloat(ignoreCache), ignoreCache); });
}

void ConverterNode::writeFloat(double value) {
    EvaluationGuard guard(*this, evaluatingValue_);
    core_.target().writeFloat(namingFailures([&] { return core_.toTarget(value); }));
}

std::pair<double, double> ConverterNode::limits() {
    EvaluationGuard guard(*this, evaluatingLimits_);
    try {
        const double a = core_.fromTarget(core_.target().floatMin(), false);
        const double b = core_.fromTarget(core_.target().floatMax(), false);
        if (!std::isnan(a) && !std::isnan(b))
            return orderedBySlope(core_.slope(), a, b);
    } catch (const GenICam::PropertyException&) {
        throw; // a formula or link fault of the description: the feature is unusable, not unbounded
    } catch (const GenICam::GenericException&) {
        // Limits that do not convert (a division by zero at an extreme) leave the feature unbounded.
    }
    return {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()};
}

double ConverterNode::floatMin() {
    return limits().first;
}
double ConverterNode::floatMax() {
    return limits().second;
}

IntConverterNode::IntConverterNode(NodeMap& map, const xml::Element& element)
    : IntegerFeature(map, element) {}

void IntConverterNode::link(Linker& linker, const xml::Element& element) {
    IntegerFeature::link(linker, element);
    core_.link(linker, *this, element);
}

int64_t IntConverterNode::readInteger(bool ignoreCache) {
    EvaluationGuard guard(*this, evaluatingValue_);
    return namingFailures(
        [&] { return core_.fromTarget(core_.target().readInteger(ignoreCache), ignoreCache); });
}

void IntConverterNode::writeInteger(int64_t value) {
    EvaluationGuard guard(*this, evaluatingValue_);
    core_.target().writeInteger(namingFailures([&] { return core_.toTarget(value); }));
}

// Integer arithmetic wraps where the mapped limit leaves the 64-bit range (a full-range target
// scaled or negated), which would put the maximum below the minimum. The same mapping in floating
// point shows when that happens, and the limit then saturates on that side.
int64_t IntConverterNode::mappedLimit(int64_t limit) {
    const int64_t mapped = core_.fromTarget(limit, false);
    const double unwrapped = core_.fromTarget(static_cast<double>(limit), false);
    if (unwrapped >= 0x1p63)
        return std::numeric_limits<int64_t>::max();
    if (unwrapped < -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return mapped;
}

std::pair<int64_t, int64_t> IntConverterNode::limits() {
    EvaluationGuard guard(*this, evaluatingLimits_);
    try {
        const int64_t a = mappedLimit(core_.target().integerMin());
        const int64_t b = mappedLimit(core_.target().integerMax());
        return orderedBySlope(core_.slope(), a, b);
    } catch (const GenICam::PropertyException&) {
        throw; // as for the floating-point converter
    } catch (const GenICam::GenericException&) {
        return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    }
}

int64_t IntConverterNode::integerMin() {
    return limits().first;
}
int64_t IntConverterNode::integerMax() {
    return limits().second;
}

} // namespace genapi
