// zelbrin-check on tables written in legacy code pages, against the
// fixtures that make_fixtures.py writes with Python's own codecs.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_process.h"
#include "tests/settings_bytes.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::ProcessResult;
using test_support::RunProcess;
using test_support::TempDir;

std::string Fixture(const std::string& relative) {
  return std::string(ZELBRIN_CODE_PAGE_FIXTURES) + "/" + relative;
}

ProcessResult Check(std::vector<std::string> arguments) {
  // A settings file of its own, so that the one beside the program says nothing.
  static const TempDir settings;
  arguments.insert(arguments.begin(), {"--settings", settings / "none.cfg"});
  return RunProcess(ZELBRIN_CHECK_EXE, arguments);
}

// The status column of a CSV report, one letter per row: f(ound), c(ase
// mismatch) or m(issing).
std::string Statuses(const std::string& csv) {
  std::istringstream lines(csv);
  std::string line, statuses;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    statuses += line.find(",found,") != std::string::npos ? 'f'
                : line.find(",case-mismatch,") != std::string::npos
                    ? 'c'
                    : 'm';
  }
  return statuses;
}

struct TableCase {
  std::string name;
  std::string folder;    // below the fixtures
  std::string table;     // below `folder`
  std::string codePage;  // --code-page, or "" for none
  std::string statuses;  // per entry, f, c or m
};

class CodePageTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CodePageTable, FindsWhatTheCodePageNames) {
  const TableCase& c = GetParam();
  std::vector<std::string> arguments = {"--items",  Fixture(c.folder + "/items"),
                                        "--table",  Fixture(c.folder + "/" + c.table),
                                        "--format", "csv"};
  if (!c.codePage.empty()) arguments.insert(arguments.end(), {"--code-page", c.codePage});
  const ProcessResult result = Check(arguments);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Statuses(result.out), c.statuses) << result.out;
  EXPECT_EQ(result.exitCode, c.statuses.find('m') == std::string::npos ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CodePageTable,
    ::testing::Values(
        // ASCII folding of raw double-byte text finds another character's file.
        TableCase{"FalseMatchBytes932", "false_match/cp932", "table.cp932.txt", "", "c"},
        TableCase{"FalseMatch932", "false_match/cp932", "table.cp932.txt", "cp932", "m"},
        TableCase{"FalseMatch936", "false_match/cp936", "table.cp936.txt", "gbk", "m"},
        TableCase{"FalseMatch949", "false_match/cp949", "table.cp949.txt", "cp949", "m"},
        TableCase{"FalseMatch950", "false_match/cp950", "table.cp950.txt", "BIG5", "m"},
        // A 0x5C trail byte inside a subfolder path: UTF-8 and raw names.
        TableCase{"TrailByteBytes932", "trail_5c/cp932", "table.cp932.txt", "", "mm"},
        TableCase{"TrailByte932", "trail_5c/cp932", "table.cp932.txt", "shift_jis", "ff"},
        TableCase{"TrailByte936", "trail_5c/cp936", "table.cp936.txt", "cp936", "ff"},
        TableCase{"TrailByte950", "trail_5c/cp950", "table.cp950.txt", "cp950", "ff"},
        // Case pairs, a raw cp1251 folder name, and no normalisation.
        TableCase{"Latin", "case_pairs", "latin.cp1252.txt", "cp1252", "c"},
        TableCase{"LatinBytes", "case_pairs", "latin.cp1252.txt", "", "m"},
        TableCase{"Cyrillic", "case_pairs", "cyrillic.cp1251.txt", "cp1251", "cfc"},
        TableCase{"GreekInCp932", "case_pairs", "greek.cp932.txt", "cp932", "c"},
        TableCase{"GreekInUtf8", "case_pairs", "greek.utf-8.txt", "utf-8", "c"},
        TableCase{"GreekInUtf8Bytes", "case_pairs", "greek.utf-8.txt", "", "m"},
        TableCase{"NfcIsNotNfd", "case_pairs", "nfc.utf-8.txt", "utf-8", "m"},
        // Bytes not valid in the code page are looked up by those bytes.
        TableCase{"Invalid", "invalid", "table.cp932.txt", "cp932", "fmf"}),
    [](const auto& info) { return info.param.name; });

TEST(CodePageCli, InvalidBytesAreReplacedCountedAndKeptInHex) {
  const std::string items = Fixture("invalid/items");
  const std::string table = Fixture("invalid/table.cp932.txt");
  const ProcessResult text = Check({"--items", items, "--table", table, "--code-page", "cp932"});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.out,
            table + ":3: missing: gone\xEF\xBF\xBD\x7f.bmp (id 2)\n" +
                "3 entries, 2 found, 1 missing, 2 entries with bytes not valid in cp932\n");
  const ProcessResult json =
      Check({"--items", items, "--table", table, "--code-page", "cp932", "--format", "json"});
  EXPECT_EQ(
      json.out,
      "{\"entries\":3,\"found\":2,\"missing\":1,\"case_mismatch\":0,\"duplicate_ids\":0,"
      "\"invalid_entries\":2,"
      "\"code_page\":\"cp932\",\"code_page_detected\":false,\"rows\":[\n"
      "{\"number\":0,\"id\":\"1\",\"sprite\":\"bad\xEF\xBF\xBD\x7fname.bmp\","
      "\"sprite_hex\":\"626164817f6e616d652e626d70\",\"status\":\"found\",\"path\":\"" +
          items + "\\\\bad\xEF\xBF\xBD\x7fname.bmp\",\"path_hex\":\"" +
          [&] {
            std::string hex;
            for (unsigned char c : items + "\\") {
              static const char kDigits[] = "0123456789abcdef";
              hex += kDigits[c >> 4];
              hex += kDigits[c & 15];
            }
            return hex;
          }() +
          "626164817f6e616d652e626d70\",\"line\":2,\"file\":\"bad\xEF\xBF\xBD\x7fname.bmp\","
          "\"file_hex\":\"626164817f6e616d652e626d70\",\"note\":\"\"},\n"
          "{\"number\":1,\"id\":\"2\",\"sprite\":\"gone\xEF\xBF\xBD\x7f.bmp\","
          "\"sprite_hex\":\"676f6e65817f2e626d70\",\"status\":\"missing\",\"path\":\"\",\"line\":3,"
          "\"file\":\"\",\"note\":\"\"},\n"
          "{\"number\":2,\"id\":\"3\",\"sprite\":\"ok.bmp\",\"status\":\"found\",\"path\":\"" +
          items + "\\\\ok.bmp\",\"line\":4,\"file\":\"ok.bmp\",\"note\":\"\"}\n]}\n");
}

TEST(CodePageCli, AutoChoosesTheCodePageUnderWhichTheFilesExist) {
  const struct {
    std::string items, codePage, summary;
  } cases[] = {
      {"auto_1251_1252/cyrillic", "cp1251", "2 entries, 1 found, 1 missing"},
      {"auto_1251_1252/latin", "cp1252", "2 entries, 2 found, 0 missing"},
      // Nothing exists: a tie, which the detector's guess for Russian breaks.
      {"auto_tie/items", "cp1251", "20 entries, 0 found, 20 missing"},
      {"ascii_only/items", "utf-8", "2 entries, 0 found, 1 missing, 1 case-mismatch"},
  };
  for (const auto& c : cases) {
    const std::string folder = c.items.substr(0, c.items.find('/'));
    const ProcessResult text = Check({"--items", Fixture(c.items), "--table",
                                      Fixture(folder + "/table.txt"), "--code-page", "AUTO"});
    const std::string last = text.out.substr(text.out.rfind('\n', text.out.size() - 2) + 1);
    EXPECT_EQ(last.empty() ? text.out : last,
              c.summary + " (code page " + c.codePage + ", detected)\n")
        << c.items << "\n"
        << text.out;
    const ProcessResult json =
        Check({"--items", Fixture(c.items), "--table", Fixture(folder + "/table.txt"),
               "--code-page", "auto", "--format", "json"});
    EXPECT_NE(json.out.find("\"code_page\":\"" + c.codePage + "\",\"code_page_detected\":true"),
              std::string::npos)
        << json.out;
  }
}

TEST(CodePageCli, UnknownNameIsAUsageError) {
  for (const std::string name : {"cp1250", "utf8", ""}) {
    const ProcessResult result = Check({"--items", ".", "--table", "t.txt", "--code-page", name});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "zelbrin-check: unknown code page '" + name +
                  "' (use cp1251, cp1252, cp932 (shift_jis), cp936 (gbk), cp949 (uhc), cp950 "
                  "(big5), utf-8, auto or bytes)\n");
  }
}

// The code page chosen in the GUI holds for the command line, even when it
// gives both paths; --code-page wins over it, and --save keeps it.
TEST(CodePageCli, TakesTheCodePageFromTheSettingsFile) {
  TempDir dir;
  const std::string items = Fixture("case_pairs/items");
  const std::string table = Fixture("case_pairs/cyrillic.cp1251.txt");
  const std::string settings =
      dir.Write("Settings.cfg", test_support::SettingsFileBytes("", "") + "CodePage=CP1251\r\n");
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--settings", settings,  "--items",
                                          items,        "--table", table};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProcess(ZELBRIN_CHECK_EXE, arguments);
  };
  EXPECT_EQ(run({}).out,
            table +
                ":2: case-mismatch: дракон.bmp is ДРАКОН.bmp on disk (id 1); 2 files "
                "differ only in case: ДРАКОН.bmp, Дракон.bmp\n" +
                table + ":4: case-mismatch: оружие\\МЕЧ.bmp is Оружие/меч.bmp on disk (id 3)\n" +
                "3 entries, 1 found, 0 missing, 2 case-mismatch\n");
  EXPECT_EQ(run({"--code-page", "bytes"}).exitCode, 1);

  EXPECT_EQ(run({"--save"}).exitCode, 0);
  EXPECT_EQ(test_support::ReadFileBytes(settings),
            test_support::SettingsFileBytes(items, table) + "CodePage=cp1251\r\n");
  EXPECT_EQ(run({"--save", "--code-page", "bytes"}).exitCode, 1);
  EXPECT_EQ(test_support::ReadFileBytes(settings), test_support::SettingsFileBytes(items, table));

  dir.Write("Settings.cfg", test_support::SettingsFileBytes("", "") + "CodePage=koi8-r\r\n");
  const ProcessResult bad = run({});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "zelbrin-check: unknown code page 'koi8-r' in " + settings +
                         " (use cp1251, cp1252, cp932 (shift_jis), cp936 (gbk), cp949 (uhc), "
                         "cp950 (big5), utf-8, auto or bytes)\n");
}

}  // namespace
}  // namespace zelbrin
