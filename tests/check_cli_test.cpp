// End-to-end runs of the zelbrin-check binary.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_process.h"
#include "tests/settings_bytes.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::ProcessResult;
using test_support::RunCheck;
using test_support::RunProcess;
using test_support::TempDir;

class CheckCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("item/alpha.bmp", "a");
    dir_.Write("item/Beta.bmp", "b");
    dir_.Write("item/sub/gamma.bmp", "g");
    dir_.Write("item/a,b.bmp", "c");
    dir_.Write("item/say \"hi\".bmp", "q");
    items_ = dir_ / "item";
  }
  std::string Table(const std::string& bytes) { return dir_.Write("table.txt", bytes); }

  TempDir dir_;
  std::string items_;
};

TEST_F(CheckCli, CsvListsEveryEntryWithQuoting) {
  std::string table = Table(
      "// items\r\n"
      "100#alpha#\r\n"
      "101#beta#\r\n"
      "102#none#\r\n"
      "1,3#sub\\gamma#\r\n"
      "104#a,b#\r\n"
      "105#say \"hi\"\r\n"
      "106#\xff\xfe#\r\n");
  ProcessResult result = RunCheck({"--items", items_, "--table", table, "--format", "csv"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  const std::string found = ",found," + items_;
#ifdef _WIN32
  // A '"' is never part of a Windows name: there the file cannot be made.
  const std::string quoted = "5,105,\"say \"\"hi\"\".bmp\",missing,,7,,\n";
#else
  const std::string quoted = R"(5,105,"say ""hi"".bmp",found,")" + items_ +
                             "\\say \"\"hi\"\".bmp\",7,\"say \"\"hi\"\".bmp\",\n";
#endif
  EXPECT_EQ(result.out,
            "number,id,sprite,status,path,line,file,note\n"
            "0,100,alpha.bmp" +
                found +
                "\\alpha.bmp,2,alpha.bmp,\n"
                "1,101,beta.bmp,case-mismatch," +
                items_ +
                "\\beta.bmp,3,Beta.bmp,\n"
                "2,102,none.bmp,missing,,4,,\n"
                "3,\"1,3\",sub\\gamma.bmp" +
                found +
                "\\sub\\gamma.bmp,5,sub/gamma.bmp,\n"
                "4,104,\"a,b.bmp\",found,\"" +
                items_ + "\\a,b.bmp\",6,\"a,b.bmp\",\n" + quoted +
                "6,106,\xff\xfe.bmp,missing,,8,,\n");

  result = RunCheck({"--items", items_, "--table", table, "--format=csv", "--missing-only"});
  EXPECT_EQ(result.out,
            "number,id,sprite,status,path,line,file,note\n"
            "2,102,none.bmp,missing,,4,,\n" +
                (quoted.find(",missing,") != std::string::npos ? quoted : "") +
                "6,106,\xff\xfe.bmp,missing,,8,,\n");
}

// Entry and line numbers that grow by steps of every size, across the
// places where they gain a digit; with --missing-only, rows are left out
// between them.
TEST_F(CheckCli, CsvNumbersAcrossEveryStepAndDigit) {
  constexpr size_t kEntries = 1'200;
  std::string table;
  std::vector<size_t> lines;
  size_t line = 0;
  for (size_t i = 0; i < kEntries; ++i) {
    for (size_t skipped = 0; skipped < i % 13; ++skipped, ++line)
      table += skipped % 2 ? "\n" : "//\n";
    // The missing ones far from every bitmap's name, so that no hint comes.
    table += std::to_string(i) + (i % 3 == 0 ? "#n" : "#gone_") + std::to_string(i) + "#\n";
    lines.push_back(++line);
    if (i % 3 == 0) dir_.Write("item/n" + std::to_string(i) + ".bmp", "");
  }
  const std::string tablePath = Table(table);
  for (const bool missingOnly : {false, true}) {
    std::vector<std::string> args = {"--items", items_, "--table", tablePath, "--format", "csv"};
    if (missingOnly) args.emplace_back("--missing-only");
    const ProcessResult result = RunCheck(args);
    std::string expected = "number,id,sprite,status,path,line,file,note\n";
    for (size_t i = 0; i < kEntries; ++i) {
      const std::string n = std::to_string(i);
      const bool found = i % 3 == 0;
      if (missingOnly && found) continue;
      const std::string sprite = (found ? "n" : "gone_") + n + ".bmp";
      expected.append(n).append(",").append(n).append(",").append(sprite);
      expected.append(found ? ",found," : ",missing,");
      if (found) expected.append(items_).append("\\").append(sprite);
      expected.append(",").append(std::to_string(lines[i])).append(",");
      expected.append(found ? sprite : "").append(",\n");
    }
    EXPECT_EQ(result.out, expected) << (missingOnly ? "--missing-only" : "all rows");
  }
}

TEST_F(CheckCli, TextAndJsonReports) {
  std::string table = Table("100#alpha#\n101#gone#\n102#\xc0x#\n100#BETA#\n");
  ProcessResult text = RunCheck({"--items", items_, "--table", table});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.out, table + ":2: missing: gone.bmp (id 101)\n" + table +
                          ":3: missing: \xc0x.bmp (id 102)\n" + table +
                          ":4: case-mismatch: BETA.bmp is Beta.bmp on disk (id 100); id also on "
                          "line 1\n"
                          "4 entries, 1 found, 2 missing, 1 case-mismatch, 1 duplicate ids\n");

  ProcessResult json =
      RunCheck({"--items", items_, "--table", table, "--format", "json", "--missing-only"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.out,
            "{\"entries\":4,\"found\":1,\"missing\":2,\"case_mismatch\":1,\"duplicate_ids\":1,"
            "\"rows\":[\n"
            "{\"number\":1,\"id\":\"101\",\"sprite\":\"gone.bmp\",\"status\":\"missing\",\"path\":"
            "\"\",\"line\":2,\"file\":\"\",\"note\":\"\"},\n"
            "{\"number\":2,\"id\":\"102\",\"sprite\":\"\xEF\xBF\xBDx.bmp\",\"sprite_hex\":"
            "\"c0782e626d70\","
            "\"status\":\"missing\",\"path\":\"\",\"line\":3,\"file\":\"\",\"note\":\"\"}\n"
            "]}\n");
}

// A value may follow its option as the next argument or after '=', and may
// itself start with dashes; an option given twice counts as given last.
TEST_F(CheckCli, OptionValues) {
  std::string table = Table("1#alpha#\n");
  const std::string csvHeader = "number,id,sprite,status,path,line,file,note\n";
  ProcessResult result =
      RunCheck({"--items=" + items_, "--table", table, "--format", "json", "--format=csv"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with(csvHeader)) << result.out;

  result = RunCheck({"--table", table, "--missing-only", "--missing-only", "--items", "--orphans"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "zelbrin-check: items folder not found: --orphans\n");
}

TEST_F(CheckCli, NothingMissingExitsZero) {
  std::string table = Table("1#alpha#\n2#ALPHA\n");
  ProcessResult result = RunCheck({"--table", table, "--items", items_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, table + ":2: case-mismatch: ALPHA.bmp is alpha.bmp on disk (id 2)\n" +
                            "2 entries, 1 found, 0 missing, 1 case-mismatch\n");
}

// Only the kinds of finding that --fail-on names make the run exit 1.
TEST_F(CheckCli, FailOnChoosesTheKindsThatFail) {
  // One case mismatch; the items folder holds bitmaps that no entry uses.
  const std::string table = Table("1#alpha#\n2#ALPHA\n");
  const struct {
    const char* kinds;
    int exitCode;
  } cases[] = {
      {"missing", 0},
      {"case-mismatch", 1},
      {"duplicate-id", 0},
      {"missing,duplicate-id", 0},
      {"orphan", 1},  // which lists the orphans, as --orphans does
      {"duplicate-id,case-mismatch", 1},
  };
  for (const auto& c : cases) {
    const ProcessResult result =
        RunCheck({"--items", items_, "--table", table, "--fail-on", c.kinds, "--format", "csv"});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.kinds;
    EXPECT_EQ(result.out.find(",orphan,") != std::string::npos,
              std::string_view(c.kinds) == "orphan")
        << c.kinds;
  }
  const ProcessResult duplicate =
      RunCheck({"--items", items_, "--table", Table("1#alpha#\n1#Beta#\n"),
                "--fail-on=duplicate-id"});
  EXPECT_EQ(duplicate.exitCode, 1);
}

TEST_F(CheckCli, CannotRunExitsTwoWithOneLine) {
  std::string table = Table("1#alpha#\n");
  std::string missingTable = dir_ / "none.txt";
  std::string missingItems = dir_ / "nowhere";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--items", items_, "--table", missingTable},
       "zelbrin-check: table file not found: " + missingTable + "\n"},
      {{"--items", items_, "--table", items_},
       "zelbrin-check: table file not found: " + items_ + "\n"},
      {{"--items", missingItems, "--table", table},
       "zelbrin-check: items folder not found: " + missingItems + "\n"},
      {{"--items", items_, "--settings", missingTable},
       "zelbrin-check: no table file given: pass --table or set TableDirectory in " + missingTable +
           "\n"},
      {{"--items", "", "--table", table},
       "zelbrin-check: --items is empty: name the items folder\n"},
      {{"--items", items_, "--save"}, "zelbrin-check: --save needs both --items and --table\n"},
      {{"--items", items_, "--table", table, "--format", "xml"},
       "zelbrin-check: unknown format 'xml' (use text, csv, json, github, sarif, junit, markdown "
       "or "
       "rename-sh)\n"},
      {{"--items", items_, "--table", table, "--bogus"},
       "zelbrin-check: unknown option --bogus (see --help)\n"},
      {{"--items"}, "zelbrin-check: option --items needs a value\n"},
      {{"--items", items_, "--table", table, "--format"},
       "zelbrin-check: option --format needs a value\n"},
      {{"--items=", "--table", table}, "zelbrin-check: --items is empty: name the items folder\n"},
      {{"--items", items_, "--table", table, "--save=yes"},
       "zelbrin-check: option --save takes no value\n"},
      {{"--items", items_, "--table", table, "--bogus=1"},
       "zelbrin-check: unknown option --bogus (see --help)\n"},
      {{"--items", items_, "--table", table, "-x"},
       "zelbrin-check: unknown option -x (see --help)\n"},
      {{"--items", items_, "--table", table, "stray"},
       "zelbrin-check: unexpected argument stray (see --help)\n"},
      {{"--items", items_, "--table", table, "--fail-on", "missing,orphans"},
       "zelbrin-check: unknown kind 'orphans' in --fail-on (use missing, case-mismatch, orphan "
       "or duplicate-id)\n"},
      {{"--items", items_, "--table", table, "--fail-on="},
       "zelbrin-check: unknown kind '' in --fail-on (use missing, case-mismatch, orphan or "
       "duplicate-id)\n"},
      {{"--items", items_, "--table", table, "--baseline"},
       "zelbrin-check: option --baseline needs a value\n"},
      {{"--items", items_, "--table", table, "--write-baseline", ""},
       "zelbrin-check: --write-baseline is empty: name the baseline file\n"},
      {{"--items", items_, "--table", table, "--code-page", "koi8"},
       "zelbrin-check: unknown code page 'koi8' (use cp1251, cp1252, cp932 (shift_jis), cp936 "
       "(gbk), cp949 (uhc), cp950 (big5), utf-8, auto or bytes)\n"},
  };
  for (const auto& c : cases) {
    ProcessResult result = RunCheck(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CheckCli, UnreadableTableNamesTheReason) {
  std::string table = Table("1#alpha#\n");
#ifdef _WIN32
  // Held open by another program that shares it with no one.
  int held = -1;
  ASSERT_EQ(::_wsopen_s(&held, test_support::PathOf(table).c_str(), _O_RDWR, _SH_DENYRW,
                        _S_IREAD | _S_IWRITE),
            0);
  struct Closer {
    int fd;
    ~Closer() { ::_close(fd); }
  } closer{held};
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ::chmod(table.c_str(), 0);
#endif
  ProcessResult result = RunCheck({"--items", items_, "--table", table});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "zelbrin-check: cannot open " + table + ": Permission denied\n");
  EXPECT_EQ(result.out, "");
}

// A copy of the zelbrin-check binary in the folder `folder` of `dir`.
std::string CopyOfBinaryIn(const TempDir& dir, const std::string& folder) {
#ifdef _WIN32
  std::string binary = dir / (folder + "/zelbrin-check.exe");
#else
  std::string binary = dir / (folder + "/zelbrin-check");
#endif
  std::filesystem::create_directories(dir.path() / folder);
  std::filesystem::copy_file(ZELBRIN_CHECK_EXE, test_support::PathOf(binary));
  std::filesystem::permissions(test_support::PathOf(binary), std::filesystem::perms::owner_all);
  return binary;
}

TEST_F(CheckCli, PathsComeFromTheSettingsFileBesideTheBinary) {
  // A copy of the binary in another folder reads the Settings.cfg of that folder.
  std::string table = Table("1#alpha#\n2#gone#\n");
  std::string binary = CopyOfBinaryIn(dir_, "bin");
  dir_.Write("bin/Settings.cfg",
             "ItemsDirectory=" + items_ + "\r\nTableDirectory=" + table + "\r\n");
  ProcessResult result = RunProcess(binary, {"--format", "csv"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.out, "number,id,sprite,status,path,line,file,note\n0,1,alpha.bmp,found," +
                            items_ + "\\alpha.bmp,1,alpha.bmp,\n1,2,gone.bmp,missing,,2,,\n");

  // A path from the settings file that leads nowhere names the settings file.
  dir_.Write("bin/Settings.cfg",
             "ItemsDirectory=" + items_ + "\r\nTableDirectory=" + table + "x\r\n");
  result = RunProcess(binary, {});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "zelbrin-check: table file not found: " + table + "x (from " +
                            (dir_ / "bin/Settings.cfg") + ")\n");

  // The file's name is looked up as every name is: another case is the same file.
  std::filesystem::rename(dir_.path() / "bin/Settings.cfg", dir_.path() / "bin/SETTINGS.CFG");
  dir_.Write("bin/SETTINGS.CFG",
             "ItemsDirectory=" + items_ + "\r\nTableDirectory=" + table + "\r\n");
  result = RunProcess(binary, {"--format", "csv"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
}

// The program's own folder is the system's path: a '\\' in its name is part
// of the name, not a separator, so Settings.cfg is saved and found beside
// the binary and no folder "a" is made.
#ifndef _WIN32  // a '\\' is never part of a Windows name
TEST_F(CheckCli, SettingsBesideABinaryInAFolderWhoseNameHoldsABackslash) {
  std::string table = Table("1#alpha#\n");
  std::string binary = CopyOfBinaryIn(dir_, "a\\b");
  ProcessResult result = RunProcess(binary, {"--items", items_, "--table", table, "--save"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test_support::ReadFileBytes(dir_ / "a\\b/Settings.cfg"),
            test_support::SettingsFileBytes(items_, table));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "a"));

  result = RunProcess(binary, {"--format", "csv"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "number,id,sprite,status,path,line,file,note\n0,1,alpha.bmp,found," +
                            items_ + "\\alpha.bmp,1,alpha.bmp,\n");

  // Messages name the settings file as the system spells it.
  dir_.Write("a\\b/Settings.cfg", "ItemsDirectory=" + items_ + "\r\n");
  result = RunProcess(binary, {});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "zelbrin-check: no table file given: pass --table or set TableDirectory in " +
                (dir_ / "a\\b/Settings.cfg") + "\n");
}
#endif

TEST_F(CheckCli, SaveWritesTheSettingsThenChecks) {
  std::string table = Table("1#alpha#\n");
  std::string settings = dir_ / "my.cfg";
  ProcessResult result =
      RunCheck({"--items", items_, "--table", table, "--settings", settings, "--save"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(test_support::ReadFileBytes(settings), test_support::SettingsFileBytes(items_, table));
  result = RunCheck({"--settings", settings});
  EXPECT_EQ(result.exitCode, 0) << result.err;

  // A settings file that cannot be created: the report, exit 2, no output.
  std::string blocked = dir_ / "blocked/Settings.cfg";
  std::filesystem::create_directories(blocked);
  result = RunCheck({"--items", items_, "--table", table, "--settings", blocked, "--save"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "zelbrin-check: Error 4294967295: cannot create settings file " + blocked + "\n");
  EXPECT_EQ(result.out, "");

  // A line break in a value would smuggle a line of its own into the file.
  result = RunCheck({"--items", items_ + "\nTableDirectory=/elsewhere", "--table", table,
                     "--settings", settings, "--save"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "zelbrin-check: cannot save a path that holds a line break or byte 26 to " +
                            settings + "\n");
  EXPECT_EQ(RunCheck({"--settings", settings}).exitCode, 0);
}

TEST(CheckCliInfo, HelpAndVersion) {
  ProcessResult help = RunCheck({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: zelbrin-check"), std::string::npos);
  for (const char* option :
       {"--items", "--table", "--code-page", "--orphans", "--format", "--missing-only", "--fail-on",
        "--baseline", "--write-baseline", "--settings", "--save", "--version"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  EXPECT_EQ(RunCheck({"-h"}).out, help.out);
  // It names the settings file it reads by default: here the binary's
  // folder can be written, so the one beside it.
  const std::string beside =
      (std::filesystem::path(ZELBRIN_CHECK_EXE).parent_path() / "Settings.cfg")
          .make_preferred()
          .string();
  EXPECT_TRUE(help.out.ends_with("\nSettings file: " + beside + "\n")) << help.out;
  ProcessResult version = RunCheck({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("zelbrin-check "));
}

}  // namespace
}  // namespace zelbrin
