// A camera description with faults inside single formulas loads; each fault fails the node that has
// it, and the nodes using that node, when they are used, naming the node, the problem and its line.
#include "support/fixtures.h"
#include "support/memory_port.h"

#include <GenApi/GenApi.h>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using namespace GenApi;

constexpr const char* kFixture = "formula_faults_deferred.xml";

class DeferredFormulaFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(map_._LoadXMLFromString(text_.c_str()));
        ASSERT_TRUE(map_._Connect(&port_, "Device"));
        port_.store32be(0x30204, 640);
        port_.store32be(0x30224, 480);
        port_.store32be(0x30024, 0x01080001); // Mono8
        port_.store32be(0x30100, 5000);
        port_.store32be(0x30300, 4);
    }

    const std::string text_ = genapi_test::readFixture(kFixture);
    CNodeMapRef map_{"Device"};
    genapi_test::MemoryPort port_{0x40000};
};

enum class Use { Read, Write, Max };

struct FaultCase {
    const char* node;  // the node used
    Use use;           // how it is used
    const char* fault; // the node whose formula is broken
    const char* what;  // the problem, as the description names it
    const char* at;    // text on the faulty line of the fixture
};

void PrintTo(const FaultCase& testCase, std::ostream* out) {
    *out << testCase.node;
}

class FormulaFaultAtUse : public DeferredFormulaFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FormulaFaultAtUse, RaisesNamingTheFaultyNodeTheProblemAndTheLine) {
    const FaultCase& testCase = GetParam();
    INode* node = map_._GetNode(testCase.node);
    ASSERT_NE(node, nullptr);
    try {
        switch (testCase.use) {
        case Use::Read:
            CValuePtr(node)->ToString();
            break;
        case Use::Write:
            CIntegerPtr(node)->SetValue(1);
            break;
        case Use::Max:
            CIntegerPtr(node)->GetMax();
            break;
        }
        FAIL() << testCase.node << " was used without an error";
    } catch (const GenICam::PropertyException& e) {
        const std::string description = e.GetDescription();
        EXPECT_NE(description.find("Node '" + std::string(testCase.fault) + "'"), std::string::npos)
            << description;
        EXPECT_NE(description.find(testCase.what), std::string::npos) << description;
        const std::string line = "(line " + std::to_string(genapi_test::lineOf(text_, testCase.at)) + ")";
        EXPECT_NE(description.find(line), std::string::npos) << description << " lacks " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, FormulaFaultAtUse,
                         ::testing::Values(FaultCase{"ExposureTimeMs", Use::Read, "ExposureTimeMs",
                                                     "unexpected end", "<Formula>EXP / </Formula>"},
                                           FaultCase{"FrameRateLimit", Use::Read, "FrameRateLimit",
                                                     "')' expected", "<Expression Name=\"PERIOD\">"},
                                           FaultCase{"LineCount", Use::Read, "LineCount",
                                                     "unknown name 'LINE'", "<Formula>LINE - 1</Formula>"},
                                           FaultCase{"LineSelector", Use::Max, "LineCount",
                                                     "unknown name 'LINE'", "<Formula>LINE - 1</Formula>"},
                                           FaultCase{"LineSelector", Use::Write, "LineCount",
                                                     "unknown name 'LINE'", "<Formula>LINE - 1</Formula>"},
                                           FaultCase{"LineStatus", Use::Read, "LineStatusOffset",
                                                     "unexpected ')'", "<Formula>SEL * STRIDE)</Formula>"},
                                           FaultCase{"LineDebounceTime", Use::Write, "LineDebounceTime",
                                                     "unexpected end", "<FormulaTo>FROM ** "}),
                         [](const auto& testCase) { return "Case" + std::to_string(testCase.index); });

TEST_F(DeferredFormulaFaults, EveryOtherNodeReadsAndTheImageFeaturesWork) {
    const std::set<std::string> faulty = {"ExposureTimeMs", "FrameRateLimit", "LineCount", "LineStatus",
                                          "LineStatusOffset"};
    NodeList_t nodes;
    map_._GetNodes(nodes);
    int read = 0;
    for (INode* node : nodes) {
        const std::string name = node->GetName().c_str();
        CValuePtr value(node);
        if (faulty.count(name) || !value.IsValid() || !IsReadable(node->GetAccessMode()))
            continue;
        EXPECT_NO_THROW(value->ToString()) << name;
        ++read;
    }
    EXPECT_GT(read, 10) << "the walk reached the description's nodes";

    CIntegerPtr width = map_._GetNode("Width");
    width->SetValue(800);
    EXPECT_EQ(port_.load32be(0x30204), 800u);
    EXPECT_EQ(CIntegerPtr(map_._GetNode("PayloadSize"))->GetValue(), 800 * 480);
    EXPECT_EQ(CIntegerPtr(map_._GetNode("LineDebounceTime"))->GetValue(), 0) << "its FormulaFrom is sound";
    EXPECT_EQ(CIntegerPtr(map_._GetNode("LineSelector"))->GetValue(), 0);
}

} // namespace
