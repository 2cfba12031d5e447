// The fixtures meant to be standard-conforming validate against the GenICam schemas (xmllint).
#include "support/fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Conforming {
    const char* fixture;
    const char* schema;
};

constexpr const char* kSchema10 = "GenApiSchema_Version_1_0.xsd";
constexpr const char* kSchema11 = "GenApiSchema_Version_1_1.xsd";

class ConformingFixture : public ::testing::TestWithParam<Conforming> {};

TEST_P(ConformingFixture, ValidatesAgainstItsSchemaVersion) {
    const std::filesystem::path schema = std::filesystem::path(GENAPI_SCHEMA_DIR) / GetParam().schema;
    if (!std::filesystem::exists(schema))
        GTEST_SKIP() << "the GenICam schemas are not at " << schema;
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const std::string command = "xmllint --noout --schema '" + schema.string() + "' '" +
                                genapi_test::fixturePath(GetParam().fixture) + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConformingFixture,
                         ::testing::Values(Conforming{"every_node_kind.xml", kSchema11},
                                           Conforming{"cache_follows_selector.xml", kSchema11},
                                           Conforming{"cache_shared_register.xml", kSchema11},
                                           Conforming{"locking_and_invalidation.xml", kSchema11},
                                           Conforming{"verify_and_errors.xml", kSchema11},
                                           Conforming{"cyclic_formula.xml", kSchema11},
                                           Conforming{"addressing_and_indexing.xml", kSchema11},
                                           Conforming{"camera_schema_1_1.xml", kSchema11},
                                           Conforming{"camera_schema_1_0_bom_no_declaration.xml", kSchema10},
                                           Conforming{"converter_over_full_range.xml", kSchema11},
                                           Conforming{"float_limits_beyond_integer_range.xml", kSchema11},
                                           Conforming{"formula_faults_deferred.xml", kSchema11}),
                         [](const auto& testCase) {
                             std::string name = testCase.param.fixture;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
