// Replays every seed and every committed crash input of the bitmap fuzz
// target through the same property checks, so that the plain suite keeps them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fuzz/bitmap_check.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

using std::filesystem::path;

class BitmapInput : public ::testing::TestWithParam<path> {};

TEST_P(BitmapInput, KeepsEveryProperty) {
  EXPECT_EQ(CheckBitmapBytes(ReadFileBytes(GetParam().string())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fuzz, BitmapInput,
    ::testing::ValuesIn(FuzzInputs({"examples/item", "examples/item/sub", "tests/fuzz/seeds/bitmap",
                                    "tests/fuzz/regressions/bitmap"})),
    [](const auto& info) { return FuzzInputName(info.param); });

// Inputs that the fuzz target found and that still break the loader: run
// them with --gtest_also_run_disabled_tests; once fixed, they move to
// regressions/bitmap/.
INSTANTIATE_TEST_SUITE_P(DISABLED_OpenFindings, BitmapInput,
                         ::testing::ValuesIn(FuzzInputs({"tests/fuzz/open_findings/bitmap"})),
                         [](const auto& info) { return FuzzInputName(info.param); });

}  // namespace
}  // namespace zelbrin::test_support
