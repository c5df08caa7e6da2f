// One items folder that holds every kind of finding, checked through the
// library and through each report format of the zelbrin-check binary.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/findings.h"
#include "core/item_table.h"
#include "core/sprite_lookup.h"
#include "tests/every_finding.h"
#include "tests/run_process.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::ProcessResult;
using test_support::RunCheck;
using test_support::TempDir;

// An items folder and a table with every kind of finding (see WriteEveryFinding).
class FindingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = test_support::WriteEveryFinding(dir_, "table.txt");
    items_ = dir_ / "item";
  }

  // The line that text reports print for each entry with a finding, after
  // the table path it starts with.
  static constexpr const char* kPotionLine =
      ":3: case-mismatch: Potion.bmp is POTION.bmp on disk (id 2); 2 files differ only in case: "
      "POTION.bmp, potion.bmp\n";
  static constexpr const char* kGemLine =
      ":4: case-mismatch: sub\\gem.bmp is Sub/Gem.bmp on disk (id 3)\n";
  static constexpr const char* kShieldLine =
      ":5: missing: shield.bmp (id 4); did you mean shield.png?\n";
  static constexpr const char* kCafeLine =
      ":6: missing: caf\u00e9.bmp (id 5); did you mean cafe\u0301.bmp?\n";
  static constexpr const char* kSwrodLine =
      ":8: missing: swrod.bmp (id 1); did you mean sword.bmp?; id also on line 2\n";

  TempDir dir_;
  std::string table_;
  std::string items_;
};

TEST_F(FindingsFixture, LibraryGivesEachEntryItsStatusFileAndNote) {
  ItemTable table;
  ReadItemTable(NativePath(table_), table);
  const SpriteSearch search = LookUpSprites(std::move(table), items_);
  const Findings findings = Findings::Of(search, NativePath(items_), true);

  const struct {
    uint32_t line;
    SpriteStatus status;
    std::string file, note;
  } expected[] = {
      {2, SpriteStatus::kFound, "alpha.bmp", ""},
      {3, SpriteStatus::kCaseMismatch, "POTION.bmp",
       "2 files differ only in case: POTION.bmp, potion.bmp"},
      {4, SpriteStatus::kCaseMismatch, "Sub/Gem.bmp", ""},
      {5, SpriteStatus::kMissing, "", "did you mean shield.png?"},
      {6, SpriteStatus::kMissing, "", "did you mean cafe\u0301.bmp?"},
      {7, SpriteStatus::kFound, "sword.bmp", "id also on line 2"},
      {8, SpriteStatus::kMissing, "", "did you mean sword.bmp?; id also on line 2"},
  };
  ASSERT_EQ(search.size(), std::size(expected));
  for (size_t i = 0; i < search.size(); ++i) {
    EXPECT_EQ(search.Table().LineList[i], expected[i].line) << i;
    EXPECT_EQ(search.Status(i), expected[i].status) << i;
    EXPECT_EQ(search.File(i), expected[i].file) << i;
    EXPECT_EQ(findings.Note(i), expected[i].note) << i;
  }
  EXPECT_EQ(search.FoundCount(), 4);
  EXPECT_EQ(search.CaseMismatchCount(), 2);
  EXPECT_EQ(findings.Orphans(),
            (std::vector<std::string>{"Sub/Old.BMP", "cafe\u0301.bmp", "potion.bmp"}));
}

TEST_F(FindingsFixture, TextReports) {
  const std::string orphans = items_ + "/Sub/Old.BMP: orphan: no entry uses it\n" + items_ +
                              "/cafe\u0301.bmp: orphan: no entry uses it\n" + items_ +
                              "/potion.bmp: orphan: no entry uses it\n";
  const std::string missing = table_ + kShieldLine + table_ + kCafeLine + table_ + kSwrodLine;
  const std::string caseMismatches = table_ + kPotionLine + table_ + kGemLine;
  const std::string summary = "7 entries, 2 found, 3 missing, 2 case-mismatch";
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{}, caseMismatches + missing + summary + ", 2 duplicate ids\n"},
      {{"--orphans"},
       caseMismatches + missing + orphans + summary + ", 3 orphans, 2 duplicate ids\n"},
      // Only the missing entries are listed; the counts stay those of the whole check.
      {{"--missing-only"}, missing + summary + ", 2 duplicate ids\n"},
      {{"--missing-only", "--orphans"}, missing + summary + ", 3 orphans, 2 duplicate ids\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--items", items_, "--table", table_};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult result = RunCheck(arguments);
    const std::string options = ::testing::PrintToString(c.options);
    EXPECT_EQ(result.exitCode, 1) << options;
    EXPECT_EQ(result.err, "") << options;
    EXPECT_EQ(result.out, c.out) << options;
  }
}

TEST_F(FindingsFixture, CsvWithOrphans) {
  const ProcessResult result =
      RunCheck({"--items", items_, "--table", table_, "--format", "csv", "--orphans"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  const std::string& i = items_;
  EXPECT_EQ(result.out,
            "number,id,sprite,status,path,line,file,note\n"
            "0,1,alpha.bmp,found," +
                i +
                "\\alpha.bmp,2,alpha.bmp,\n"
                "1,2,Potion.bmp,case-mismatch," +
                i +
                "\\Potion.bmp,3,POTION.bmp,\"2 files differ only in case: POTION.bmp, "
                "potion.bmp\"\n"
                "2,3,sub\\gem.bmp,case-mismatch," +
                i +
                "\\sub\\gem.bmp,4,Sub/Gem.bmp,\n"
                "3,4,shield.bmp,missing,,5,,did you mean shield.png?\n"
                "4,5,caf\u00e9.bmp,missing,,6,,did you mean cafe\u0301.bmp?\n"
                "5,1,sword.bmp,found," +
                i +
                "\\sword.bmp,7,sword.bmp,id also on line 2\n"
                "6,1,swrod.bmp,missing,,8,,did you mean sword.bmp?; id also on line 2\n"
                ",,,orphan," +
                i +
                "\\Sub\\Old.BMP,,Sub/Old.BMP,\n"
                ",,,orphan," +
                i +
                "\\cafe\u0301.bmp,,cafe\u0301.bmp,\n"
                ",,,orphan," +
                i + "\\potion.bmp,,potion.bmp,\n");
}

TEST_F(FindingsFixture, JsonWithOrphans) {
  const ProcessResult result =
      RunCheck({"--items", items_, "--table", table_, "--format", "json", "--orphans"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  const auto row = [&](const std::string& number, const std::string& id, const std::string& sprite,
                       const std::string& status, const std::string& path, const std::string& line,
                       const std::string& file, const std::string& note) {
    return R"({"number":)" + number + R"(,"id":)" + id + R"(,"sprite":")" + sprite +
           R"(","status":")" + status + R"(","path":")" + path + R"(","line":)" + line +
           R"(,"file":")" + file + R"(","note":")" + note + R"("})";
  };
  const std::string i = items_ + "\\\\";
  EXPECT_EQ(
      result.out,
      "{\"entries\":7,\"found\":2,\"missing\":3,\"case_mismatch\":2,\"duplicate_ids\":2,"
      "\"orphans\":3,\"rows\":[\n" +
          row("0", "\"1\"", "alpha.bmp", "found", i + "alpha.bmp", "2", "alpha.bmp", "") + ",\n" +
          row("1", "\"2\"", "Potion.bmp", "case-mismatch", i + "Potion.bmp", "3", "POTION.bmp",
              "2 files differ only in case: POTION.bmp, potion.bmp") +
          ",\n" +
          row("2", "\"3\"", "sub\\\\gem.bmp", "case-mismatch", i + "sub\\\\gem.bmp", "4",
              "Sub/Gem.bmp", "") +
          ",\n" +
          row("3", "\"4\"", "shield.bmp", "missing", "", "5", "", "did you mean shield.png?") +
          ",\n" +
          row("4", "\"5\"", "caf\u00e9.bmp", "missing", "", "6", "",
              "did you mean cafe\u0301.bmp?") +
          ",\n" +
          row("5", "\"1\"", "sword.bmp", "found", i + "sword.bmp", "7", "sword.bmp",
              "id also on line 2") +
          ",\n" +
          row("6", "\"1\"", "swrod.bmp", "missing", "", "8", "",
              "did you mean sword.bmp?; id also on line 2") +
          ",\n" +
          row("\"\"", "\"\"", "", "orphan", i + "Sub\\\\Old.BMP", "\"\"", "Sub/Old.BMP", "") +
          ",\n" +
          row("\"\"", "\"\"", "", "orphan", i + "cafe\u0301.bmp", "\"\"", "cafe\u0301.bmp", "") +
          ",\n" + row("\"\"", "\"\"", "", "orphan", i + "potion.bmp", "\"\"", "potion.bmp", "") +
          "\n]}\n");
}

}  // namespace
}  // namespace zelbrin
