// SwissKnifeNode, IntSwissKnifeNode: binding the formula at load, evaluating it on each read.
#include "nodes/swiss_knife_node.h"

#include "nodes/linker.h"
#include "xml/element.h"

#include <cmath>

namespace genapi {

namespace {

const xml::Element& formulaElement(const Node& owner, const xml::Element& element) {
    const xml::Element* formula = element.child("Formula");
    if (!formula)
        descriptionFault(owner.name(), element, "the element Formula is missing");
    return *formula;
}

} // namespace

SwissKnifeNode::SwissKnifeNode(NodeMap& map, const xml::Element& element) : FloatFeature(map, element) {}

void SwissKnifeNode::link(Linker& linker, const xml::Element& element) {
    FloatFeature::link(linker, element);
    variables_.bind(linker, *this, element, {});
    variables_.compile(formula_, *this, element, formulaElement(*this, element));
}

double SwissKnifeNode::readFloat(bool ignoreCache) {
    EvaluationGuard guard(*this, evaluatingValue_);
    return namingFailures([&] { return formula_.evaluateFloat(variables_.floats(ignoreCache)); });
}

IntSwissKnifeNode::IntSwissKnifeNode(NodeMap& map, const xml::Element& element)
    : IntegerFeature(map, element) {}

void IntSwissKnifeNode::link(Linker& linker, const xml::Element& element) {
    IntegerFeature::link(linker, element);
    variables_.bind(linker, *this, element, {});
    variables_.compile(formula_, *this, element, formulaElement(*this, element));
}

int64_t IntSwissKnifeNode::readInteger(bool ignoreCache) {
    EvaluationGuard guard(*this, evaluatingValue_);
    return namingFailures([&] { return formula_.evaluateInteger(variables_.integers(ignoreCache)); });
}

} // namespace genapi
