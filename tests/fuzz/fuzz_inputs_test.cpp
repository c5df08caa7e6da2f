// Replays every seed and every committed crash input of the table, settings
// and baseline fuzz targets through the same property checks, so that the plain
// suite keeps them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fuzz/baseline_check.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/input_checks.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

using std::filesystem::path;

std::string NameOf(const ::testing::TestParamInfo<path>& info) { return FuzzInputName(info.param); }

class ItemTableInput : public ::testing::TestWithParam<path> {};

TEST_P(ItemTableInput, KeepsEveryProperty) {
  EXPECT_EQ(CheckItemTableBytes(ReadFileBytes(GetParam().string())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fuzz, ItemTableInput,
    ::testing::ValuesIn(FuzzInputs({"examples/table", "tests/fuzz/seeds/item_table",
                                    "tests/fuzz/regressions/item_table"})),
    NameOf);

class SettingsInput : public ::testing::TestWithParam<path> {};

TEST_P(SettingsInput, KeepsEveryProperty) {
  TempDir scratch;
  EXPECT_EQ(CheckSettingsBytes(ReadFileBytes(GetParam().string()), scratch.path().string()), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, SettingsInput,
                         ::testing::ValuesIn(FuzzInputs({"tests/fuzz/seeds/settings",
                                                         "tests/fuzz/regressions/settings"})),
                         NameOf);

class BaselineInput : public ::testing::TestWithParam<path> {};

TEST_P(BaselineInput, KeepsEveryProperty) {
  EXPECT_EQ(CheckBaselineBytes(ReadFileBytes(GetParam().string())), "");
}

INSTANTIATE_TEST_SUITE_P(Fuzz, BaselineInput,
                         ::testing::ValuesIn(FuzzInputs({"tests/fuzz/seeds/baseline",
                                                         "tests/fuzz/regressions/baseline"})),
                         NameOf);

}  // namespace
}  // namespace zelbrin::test_support
