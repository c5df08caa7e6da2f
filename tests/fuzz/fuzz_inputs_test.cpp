// Replays every seed and every committed crash input of the fuzz targets
// through the same property checks, so that the plain suite keeps them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/input_checks.h"
#include "tests/temp_dir.h"

namespace zelbrin::testing {
namespace {

namespace fs = std::filesystem;

enum class Reader { ItemTable, Settings };

struct FuzzInput {
  Reader reader;
  fs::path file;
};
void PrintTo(const FuzzInput& input, std::ostream* out) { *out << input.file.string(); }

// The gtest name of an input: its folder and file name in letters and digits.
std::string NameOf(const ::testing::TestParamInfo<FuzzInput>& info) {
  std::string name;
  for (char c : info.param.file.parent_path().filename().string() + "_" +
                    info.param.file.filename().string()) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

std::vector<FuzzInput> InputsIn(Reader reader, std::initializer_list<const char*> folders) {
  std::vector<FuzzInput> inputs;
  for (const char* folder : folders) {
    const fs::path path = fs::path(ZELBRIN_SOURCE_DIR) / folder;
    if (!fs::is_directory(path)) continue;
    for (const auto& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") {
        inputs.push_back({reader, entry.path()});
      }
    }
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const FuzzInput& a, const FuzzInput& b) { return a.file < b.file; });
  return inputs;
}

class FuzzInputTest : public ::testing::TestWithParam<FuzzInput> {};

TEST_P(FuzzInputTest, KeepsEveryProperty) {
  const std::string bytes = ReadFileBytes(GetParam().file.string());
  if (GetParam().reader == Reader::ItemTable) {
    EXPECT_EQ(CheckItemTableBytes(bytes), "");
  } else {
    TempDir scratch;
    EXPECT_EQ(CheckSettingsBytes(bytes, scratch.path().string()), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    ItemTable, FuzzInputTest,
    ::testing::ValuesIn(InputsIn(Reader::ItemTable, {"examples/table", "tests/fuzz/seeds/item_table",
                                                     "tests/fuzz/regressions/item_table"})),
    NameOf);
INSTANTIATE_TEST_SUITE_P(
    Settings, FuzzInputTest,
    ::testing::ValuesIn(InputsIn(Reader::Settings,
                                 {"tests/fuzz/seeds/settings", "tests/fuzz/regressions/settings"})),
    NameOf);

}  // namespace
}  // namespace zelbrin::testing
