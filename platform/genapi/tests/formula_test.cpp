// SwissKnife formulas: the operator set, functions and constants in integer and float semantics.
#include "support/fixtures.h"

#include <GenApi/GenApi.h>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace GenApi;

// Parameterised cases are named by their position: the formulas themselves are no valid test names.
constexpr auto kByIndex = [](const auto& testCase) { return "Case" + std::to_string(testCase.index); };

// Variables the formulas may use: A = 7, B = -3, H = 0x10, F = 2.5 (a Float), E.g. PixelFormat entries.
std::string formulaDescription(const std::string& kind, const std::string& formula) {
    return genapi_test::description(
        "<Integer Name=\"VarA\"><Value>7</Value></Integer>\n"
        "<Integer Name=\"VarB\"><Value>-3</Value></Integer>\n"
        "<Integer Name=\"VarH\"><Value>0x10</Value><Min>0</Min><Max>255</Max></Integer>\n"
        "<Float Name=\"VarF\"><Value>2.5</Value></Float>\n"
        "<Enumeration Name=\"Mode\"><EnumEntry Name=\"Off\"><Value>0</Value></EnumEntry>"
        "<EnumEntry Name=\"On\"><Value>5</Value></EnumEntry><Value>5</Value></Enumeration>\n"
        "<" +
        kind +
        " Name=\"Result\">\n"
        "  <pVariable Name=\"A\">VarA</pVariable>\n"
        "  <pVariable Name=\"B\">VarB</pVariable>\n"
        "  <pVariable Name=\"H\">VarH</pVariable>\n"
        "  <pVariable Name=\"HMAX\">VarH.Max</pVariable>\n"
        "  <pVariable Name=\"F\">VarF</pVariable>\n"
        "  <pVariable Name=\"ON\">Mode.Entry.On</pVariable>\n"
        "  <Formula>" +
        formula +
        "</Formula>\n"
        "</" +
        kind + ">");
}

struct IntegerCase {
    const char* formula;
    int64_t expected;
};

void PrintTo(const IntegerCase& testCase, std::ostream* out) {
    *out << testCase.formula;
}

class IntSwissKnifeFormula : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntSwissKnifeFormula, EvaluatesWithIntegerSemantics) {
    CNodeMapRef map;
    map._LoadXMLFromString(formulaDescription("IntSwissKnife", GetParam().formula).c_str());
    CIntegerPtr result = map._GetNode("Result");
    EXPECT_EQ(result->GetValue(), GetParam().expected) << GetParam().formula;
}

INSTANTIATE_TEST_SUITE_P(
    Operators, IntSwissKnifeFormula,
    ::testing::Values(IntegerCase{"A + B * 2", 1}, IntegerCase{"(A + B) * 2", 8}, IntegerCase{"A / 2", 3},
                      IntegerCase{"B / 2", -1}, IntegerCase{"A % 4", 3}, IntegerCase{"2 ** 10", 1024},
                      IntegerCase{"2 ** 3 ** 2", 512}, IntegerCase{"-A", -7}, IntegerCase{"~0", -1},
                      IntegerCase{"H &amp; 0x1F", 0x10}, IntegerCase{"H | 1", 17}, IntegerCase{"H ^ 0x11", 1},
                      IntegerCase{"1 &lt;&lt; 4", 16}, IntegerCase{"H &gt;&gt; 2", 4},
                      IntegerCase{"A = 7", 1}, IntegerCase{"A &lt;&gt; 7", 1 - 1},
                      IntegerCase{"A &gt;= 8", 0}, IntegerCase{"A &lt;= 7", 1},
                      IntegerCase{"(A &gt; 1) &amp;&amp; (B &lt; 0)", 1},
                      IntegerCase{"(A &lt; 1) || (B &gt; 0)", 0}, IntegerCase{"A &gt; B ? A : B", 7},
                      IntegerCase{"B &gt; A ? 1 : B &lt; -5 ? 2 : 3", 3}, IntegerCase{"ABS(B)", 3},
                      IntegerCase{"SGN(B)", -1}, IntegerCase{"NEG(A)", -7}, IntegerCase{"0xFF + 0x01", 256},
                      IntegerCase{"HMAX", 255}, IntegerCase{"ON * 2", 10},
                      IntegerCase{"F * 2", 6} /* a float variable is rounded to the nearest integer */,
                      IntegerCase{"1 - 2 - 3", -4}, IntegerCase{"A &lt;&lt; 64", 0}),
    kByIndex);

struct FloatCase {
    const char* formula;
    double expected;
};

void PrintTo(const FloatCase& testCase, std::ostream* out) {
    *out << testCase.formula;
}

class SwissKnifeFormula : public ::testing::TestWithParam<FloatCase> {};

TEST_P(SwissKnifeFormula, EvaluatesWithFloatSemantics) {
    CNodeMapRef map;
    map._LoadXMLFromString(formulaDescription("SwissKnife", GetParam().formula).c_str());
    CFloatPtr result = map._GetNode("Result");
    EXPECT_NEAR(result->GetValue(), GetParam().expected, 1e-9) << GetParam().formula;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, SwissKnifeFormula,
    ::testing::Values(FloatCase{"A / 2", 3.5}, FloatCase{"F * F", 6.25}, FloatCase{"SQRT(16)", 4.0},
                      FloatCase{"PI", 3.14159265358979}, FloatCase{"E", 2.718281828459045},
                      FloatCase{"SIN(0) + COS(0)", 1.0}, FloatCase{"ATAN(1) * 4", 3.14159265358979},
                      FloatCase{"LN(E)", 1.0}, FloatCase{"LG(1000)", 3.0}, FloatCase{"EXP(0)", 1.0},
                      FloatCase{"TRUNC(-2.7)", -2.0}, FloatCase{"FLOOR(-2.5)", -3.0},
                      FloatCase{"CEIL(2.1)", 3.0}, FloatCase{"ROUND(2.5)", 3.0},
                      FloatCase{"ROUND(2.345, 2)", 2.35}, FloatCase{"2 ** 0.5", std::sqrt(2.0)},
                      FloatCase{"1.5e2 + .5", 150.5}, FloatCase{"(F &gt; 2) ? F : 0", 2.5},
                      FloatCase{"H &amp; 3", 0.0}, FloatCase{"ASIN(1) * 2", 3.14159265358979},
                      FloatCase{"ACOS(1)", 0.0}, FloatCase{"TAN(0)", 0.0}),
    kByIndex);

struct BrokenCase {
    const char* formula;
    const char* inMessage;
};

void PrintTo(const BrokenCase& testCase, std::ostream* out) {
    *out << testCase.formula;
}

class BrokenFormula : public ::testing::TestWithParam<BrokenCase> {};

// A fault inside one formula leaves the description loadable: the node raises when it is used,
// naming itself, the problem and the line of its formula, and the other nodes keep working.
TEST_P(BrokenFormula, RaisesAtUseNamingTheNodeTheProblemAndTheLine) {
    const std::string text = formulaDescription("IntSwissKnife", GetParam().formula);
    CNodeMapRef map;
    ASSERT_NO_THROW(map._LoadXMLFromString(text.c_str()));
    CIntegerPtr result = map._GetNode("Result");
    ASSERT_TRUE(result.IsValid());
    try {
        result->GetValue();
        FAIL() << "evaluated " << GetParam().formula;
    } catch (const GenICam::PropertyException& e) {
        const std::string description = e.GetDescription();
        EXPECT_NE(description.find("Node 'Result'"), std::string::npos) << description;
        EXPECT_NE(description.find(GetParam().inMessage), std::string::npos) << description;
        const std::string line = "(line " + std::to_string(genapi_test::lineOf(text, "<Formula>")) + ")";
        EXPECT_NE(description.find(line), std::string::npos) << description << " lacks " << line;
    }
    EXPECT_EQ(CIntegerPtr(map._GetNode("VarA"))->GetValue(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, BrokenFormula,
    ::testing::Values(BrokenCase{"A +", "unexpected end"}, BrokenCase{"(A", "')' expected"},
                      BrokenCase{"A ? B", "':' expected"}, BrokenCase{"Z * 2", "unknown name 'Z'"},
                      BrokenCase{"FOO(1)", "unknown function"}, BrokenCase{"A $ 2", "unexpected '$'"},
                      BrokenCase{"", "empty formula"}),
    kByIndex);

TEST(FormulaRuntime, IntegerDivisionByZeroRaisesRuntimeException) {
    CNodeMapRef map;
    map._LoadXMLFromString(formulaDescription("IntSwissKnife", "A / (B + 3)").c_str());
    CIntegerPtr result = map._GetNode("Result");
    EXPECT_THROW(result->GetValue(), GenICam::RuntimeException);
}

TEST(FormulaRuntime, ExpressionsAndConstantsAreNamedSubformulas) {
    CNodeMapRef map;
    map._LoadXMLFromString(genapi_test::description("<Integer Name=\"VarA\"><Value>3</Value></Integer>\n"
                                                    "<IntSwissKnife Name=\"Result\">\n"
                                                    "  <pVariable Name=\"A\">VarA</pVariable>\n"
                                                    "  <Constant Name=\"K\">10</Constant>\n"
                                                    "  <Expression Name=\"SQ\">A * A</Expression>\n"
                                                    "  <Formula>SQ + K</Formula>\n"
                                                    "</IntSwissKnife>")
                               .c_str());
    CIntegerPtr result = map._GetNode("Result");
    EXPECT_EQ(result->GetValue(), 19);
    CIntegerPtr(map._GetNode("VarA"))->SetValue(4);
    EXPECT_EQ(result->GetValue(), 26);
}

} // namespace
