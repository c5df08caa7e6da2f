// The CI formats of zelbrin-check end to end: GitHub workflow commands,
// SARIF (checked by Microsoft's validator), JUnit XML (read back by a JUnit
// reader), Markdown, and --fail-on with them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/every_finding.h"
#include "tests/run_process.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::ProcessResult;
using test_support::RunCheck;
using test_support::RunProcess;
using test_support::TempDir;

// Debian's Python, which holds python3-junitparser, whatever python3 is first on PATH.
constexpr const char* kPython = "/usr/bin/python3";

// Why a tool that a test needs cannot run, or nothing. On CI (CI set) the
// tools are installed, and a missing one fails the test instead of skipping it.
std::optional<std::string> MissingTool(const std::string& program,
                                       const std::vector<std::string>& probe) {
  const ProcessResult result = RunProcess(program, probe);
  if (result.exitCode == 0) return std::nullopt;
  return program + " cannot run (" + result.err + "); ./test.sh installs it";
}

#define REQUIRE_TOOL(program, ...)                              \
  if (const auto missing = MissingTool(program, __VA_ARGS__)) { \
    if (std::getenv("CI") != nullptr) FAIL() << *missing;       \
    GTEST_SKIP() << *missing;                                   \
  }

// An items folder and a table with every kind of finding (see
// WriteEveryFinding), and the names that each format must escape:
//   line 9  q"u%o,te           missing, with Id 6:7
//   line 10 A,B&C<D            case-mismatch: a,b&c<d.bmp
// Orphans: Sub/Old.BMP, the decomposed café, potion.bmp, a name with a line
// break, and x&y<z%.bmp. The table's own name holds a comma, a colon and a
// percent sign.
class CiFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = test_support::WriteEveryFinding(
        dir_, "items,v2:100%.txt", {"item/a,b&c<d.bmp", "item/two\nlines.bmp", "item/x&y<z%.bmp"},
        "6:7#q\"u%o,te#\n"
        "8#A,B&C<D#\n");
    items_ = dir_ / "item";
  }

  ProcessResult Check(std::vector<std::string> options) const {
    std::vector<std::string> arguments = {"--items", items_, "--table", table_, "--orphans"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunCheck(arguments);
  }

  TempDir dir_;
  std::string table_;
  std::string items_;
};

TEST_F(CiFormats, GithubWorkflowCommands) {
  // ',' ':' and '%' are escaped in the file property, '%' and line breaks in messages.
  const std::string table = "file=" + (dir_ / "items%2Cv2%3A100%25.txt");
  const std::string items = "file=" + items_ + "/";
  const std::string expected =
      "::warning " + table +
      ",line=3,title=case mismatch::Potion.bmp is POTION.bmp on disk (id 2); 2 files differ "
      "only in case: POTION.bmp, potion.bmp\n"
      "::warning " +
      table +
      ",line=4,title=case mismatch::sub\\gem.bmp is Sub/Gem.bmp on disk (id 3)\n"
      "::error " +
      table +
      ",line=5,title=missing sprite::shield.bmp (id 4); did you mean shield.png?\n"
      "::error " +
      table +
      ",line=6,title=missing sprite::caf\u00e9.bmp (id 5); did you mean cafe\u0301.bmp?\n"
      "::warning " +
      table +
      ",line=7,title=duplicate id::sword.bmp (id 1); id also on line 2\n"
      "::error " +
      table +
      ",line=8,title=missing sprite::swrod.bmp (id 1); did you mean sword.bmp?\n"
      "::warning " +
      table +
      ",line=8,title=duplicate id::swrod.bmp (id 1); id also on line 2\n"
      "::error " +
      table +
      ",line=9,title=missing sprite::q\"u%25o,te.bmp (id 6:7)\n"
      "::warning " +
      table +
      ",line=10,title=case mismatch::A,B&C<D.bmp is a,b&c<d.bmp on disk (id 8)\n"
      "::warning " +
      items +
      "Sub/Old.BMP,title=orphan bitmap::Sub/Old.BMP: no entry uses it\n"
      "::warning " +
      items +
      "cafe\u0301.bmp,title=orphan bitmap::cafe\u0301.bmp: no entry uses it\n"
      "::warning " +
      items +
      "potion.bmp,title=orphan bitmap::potion.bmp: no entry uses it\n"
      "::warning " +
      items +
      "two%0Alines.bmp,title=orphan bitmap::two%0Alines.bmp: no entry uses it\n"
      "::warning " +
      items + "x&y<z%25.bmp,title=orphan bitmap::x&y<z%25.bmp: no entry uses it\n";
  const ProcessResult result = Check({"--format", "github"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, expected);

  // The kinds that fail are errors, the others warnings.
  const ProcessResult caseFails = Check({"--format", "github", "--fail-on", "case-mismatch"});
  EXPECT_EQ(caseFails.exitCode, 1);
  EXPECT_NE(caseFails.out.find("::error " + table + ",line=3,title=case mismatch::"),
            std::string::npos);
  EXPECT_NE(caseFails.out.find("::warning " + table + ",line=5,title=missing sprite::"),
            std::string::npos);
}

// GitHub shows 10 errors and 10 warnings of a step: the rest is one notice.
// With GITHUB_STEP_SUMMARY set, the Markdown report goes to that file too.
TEST(CiFormatsGithub, TenOfEachThenANoticeAndTheStepSummary) {
  TempDir dir;
  std::string table;
  for (int i = 0; i < 12; ++i) table += std::to_string(i) + "#gone" + std::to_string(i) + "#\n";
  for (int i = 0; i < 11; ++i) {
    dir.Write("item/f" + std::to_string(i) + ".bmp", "x");
    table += std::to_string(100 + i) + "#F" + std::to_string(i) + "#\n";
  }
  const std::string tablePath = dir.Write("t.txt", table);
  const std::string summary = dir.Write("summary.md", "earlier step\n");
  ::setenv("GITHUB_STEP_SUMMARY", summary.c_str(), 1);
  const ProcessResult result =
      RunCheck({"--items", dir / "item", "--table", tablePath, "--format", "github"});
  ::unsetenv("GITHUB_STEP_SUMMARY");
  EXPECT_EQ(result.exitCode, 1);
  size_t errors = 0;
  size_t warnings = 0;
  for (size_t at = 0; at < result.out.size(); at = result.out.find('\n', at) + 1) {
    errors += result.out.compare(at, 8, "::error ") == 0 ? 1 : 0;
    warnings += result.out.compare(at, 10, "::warning ") == 0 ? 1 : 0;
  }
  EXPECT_EQ(errors, 10);
  EXPECT_EQ(warnings, 10);
  EXPECT_TRUE(result.out.ends_with(
      "::notice::3 more findings are not shown here; run zelbrin-check --format text to see "
      "them all\n"))
      << result.out;
  const std::string markdown =
      RunCheck({"--items", dir / "item", "--table", tablePath, "--format", "markdown"}).out;
  EXPECT_EQ(test_support::ReadFileBytes(summary), "earlier step\n" + markdown);
}

TEST_F(CiFormats, Markdown) {
  const ProcessResult result = Check({"--format", "markdown"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "### zelbrin-check\n\n"
            "9 entries, 2 found, 4 missing, 3 case-mismatch, 5 orphans, 2 duplicate ids\n\n"
            "4 findings fail the check.\n\n"
            "| kind | line | id | sprite | note |\n"
            "|---|--:|---|---|---|\n"
            "| **missing** | 5 | 4 | shield.bmp | did you mean shield.png? |\n"
            "| **missing** | 6 | 5 | caf\u00e9.bmp | did you mean cafe\u0301.bmp? |\n"
            "| **missing** | 8 | 1 | swrod.bmp | did you mean sword.bmp? |\n"
            "| **missing** | 9 | 6:7 | q\"u%o,te.bmp |  |\n"
            "| case-mismatch | 3 | 2 | Potion.bmp | POTION.bmp on disk; 2 files differ only in "
            "case: POTION.bmp, potion.bmp |\n"
            "| case-mismatch | 4 | 3 | sub\\gem.bmp | Sub/Gem.bmp on disk |\n"
            "| duplicate-id | 7 | 1 | sword.bmp | id also on line 2 |\n"
            "| duplicate-id | 8 | 1 | swrod.bmp | id also on line 2 |\n"
            "| case-mismatch | 10 | 8 | A,B&C<D.bmp | a,b&c<d.bmp on disk |\n"
            "| orphan |  |  | Sub/Old.BMP |  |\n"
            "| orphan |  |  | cafe\u0301.bmp |  |\n"
            "| orphan |  |  | potion.bmp |  |\n"
            "| orphan |  |  | two lines.bmp |  |\n"
            "| orphan |  |  | x&y<z%.bmp |  |\n");
}

TEST(CiFormatsMarkdown, FiftyRowsThenHowManyMoreAndEscapedBars) {
  TempDir dir;
  dir.Write("item/a|b.bmp", "x");
  std::string table = "0#A|B#\n";
  for (int i = 1; i <= 60; ++i) table += std::to_string(i) + "#gone" + std::to_string(i) + "#\n";
  const ProcessResult result = RunCheck({"--items", dir / "item", "--table",
                                         dir.Write("t.txt", table), "--format", "markdown"});
  EXPECT_EQ(result.exitCode, 1);
  // The failing findings first: the case mismatch is past the 50 rows.
  EXPECT_NE(result.out.find("| **missing** | 51 | 50 | gone50.bmp |  |\n\nand 11 more findings "
                            "(zelbrin-check --format text lists them all).\n"),
            std::string::npos)
      << result.out;
  const ProcessResult caseFails = RunCheck({"--items", dir / "item", "--table", dir / "t.txt",
                                            "--format", "markdown", "--fail-on", "case-mismatch"});
  EXPECT_NE(caseFails.out.find("|---|--:|---|---|---|\n| **case-mismatch** | 1 | 0 | A\\|B.bmp | "
                               "a\\|b.bmp on disk |\n| missing | 2 |"),
            std::string::npos)
      << caseFails.out;
}

TEST_F(CiFormats, SarifIsValidAndLocatesEachFinding) {
  const std::string validator = ZELBRIN_SARIF_MULTITOOL;
  REQUIRE_TOOL(validator, {"--version"});
  REQUIRE_TOOL(kPython, {"-c", "import json"});
  // The table lies below the working folder: a relative URI. The items
  // folder is given from elsewhere, but its files lie below it too.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  const ProcessResult result = Check({"--format", "sarif"});
  std::filesystem::current_path(before);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  const std::string log = dir_.Write("out/check.sarif", result.out);

  const std::string validation = dir_ / "out/validation.sarif";
  const ProcessResult validated =
      RunProcess(validator, {"validate", log, "--output", validation, "--log", "ForceOverwrite"});
  EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
  const char* readBack = R"(
import json, sys
validation = json.load(open(sys.argv[1]))
for result in validation["runs"][0]["results"]:
    if result.get("level", "warning") == "error":
        print("INVALID", result["ruleId"], result["message"])
log = json.load(open(sys.argv[2]))
run = log["runs"][0]
driver = run["tool"]["driver"]
print(log["version"], driver["name"], [rule["id"] for rule in driver["rules"]])
print(run["originalUriBaseIds"]["SRCROOT"]["uri"])
for result in run["results"]:
    location = result["locations"][0]["physicalLocation"]
    artifact = location["artifactLocation"]
    print(result["ruleId"], result["ruleIndex"], result["level"], artifact["uri"],
          artifact.get("uriBaseId", "-"), location["region"]["startLine"], result["message"]["text"])
)";
  const ProcessResult read = RunProcess(kPython, {"-c", readBack, validation, log});
  EXPECT_EQ(read.err, "");
  const std::string table = "items%2Cv2%3A100%25.txt SRCROOT";
  EXPECT_EQ(
      read.out,
      "2.1.0 zelbrin-check ['missing-sprite', 'case-mismatch', 'orphan-bitmap', "
      "'duplicate-id']\n"
      "file://" +
          dir_.path().string() +
          "/\n"
          "case-mismatch 1 warning " +
          table +
          " 3 Potion.bmp is POTION.bmp on disk (id 2); 2 files differ only in case: "
          "POTION.bmp, potion.bmp\n"
          "case-mismatch 1 warning " +
          table +
          " 4 sub\\gem.bmp is Sub/Gem.bmp on disk (id 3)\n"
          "missing-sprite 0 error " +
          table +
          " 5 shield.bmp (id 4); did you mean shield.png?\n"
          "missing-sprite 0 error " +
          table + " 6 caf\u00e9.bmp (id 5); did you mean cafe\u0301.bmp?\n" +
          "duplicate-id 3 warning " + table +
          " 7 sword.bmp (id 1); id also on line 2\n"
          "missing-sprite 0 error " +
          table +
          " 8 swrod.bmp (id 1); did you mean sword.bmp?\n"
          "duplicate-id 3 warning " +
          table +
          " 8 swrod.bmp (id 1); id also on line 2\n"
          "missing-sprite 0 error " +
          table +
          " 9 q\"u%o,te.bmp (id 6:7)\n"
          "case-mismatch 1 warning " +
          table +
          " 10 A,B&C<D.bmp is a,b&c<d.bmp on disk (id 8)\n"
          "orphan-bitmap 2 warning item/Sub/Old.BMP SRCROOT 1 Sub/Old.BMP: no entry uses "
          "it\n"
          "orphan-bitmap 2 warning item/cafe%CC%81.bmp SRCROOT 1 cafe\u0301.bmp: no entry "
          "uses it\n"
          "orphan-bitmap 2 warning item/potion.bmp SRCROOT 1 potion.bmp: no entry uses it\n"
          "orphan-bitmap 2 warning item/two%0Alines.bmp SRCROOT 1 two\nlines.bmp: no entry "
          "uses it\n"
          "orphan-bitmap 2 warning item/x%26y%3Cz%25.bmp SRCROOT 1 x&y<z%.bmp: no entry "
          "uses it\n");

  // A table outside the working folder is a file: URI.
  const ProcessResult outside = Check({"--format", "sarif"});
  EXPECT_NE(outside.out.find(R"("artifactLocation":{"uri":"file://)" + dir_.path().string() +
                             R"(/items%2Cv2%3A100%25.txt"},"region":{"startLine":3})"),
            std::string::npos)
      << outside.out;
}

TEST_F(CiFormats, JunitReadsBackAsOneSuite) {
  REQUIRE_TOOL(kPython, {"-c", "import junitparser"});
  const ProcessResult result = Check({"--format", "junit"});
  EXPECT_EQ(result.exitCode, 1);
  const std::string report = dir_.Write("out/report.xml", result.out);
  const char* readBack = R"(
import sys
from junitparser import JUnitXml, Failure
xml = JUnitXml.fromfile(sys.argv[1])
for suite in xml:
    print(suite.name, suite.tests, suite.failures, suite.errors)
    for case in suite:
        failures = [r for r in case.result if isinstance(r, Failure)]
        text = failures[0].message if failures else case.system_out
        print(case.classname, "|", case.name, "|", "failure" if failures else "pass", "|", text)
)";
  const ProcessResult read = RunProcess(kPython, {"-c", readBack, report});
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(
      read.out,
      "zelbrin-check 15 4 0\n"
      "zelbrin-check | counts | pass | 9 entries, 2 found, 4 missing, 3 case-mismatch, "
      "5 orphans, 2 duplicate ids\n"
      "zelbrin-check.case-mismatch | line 3: Potion.bmp is POTION.bmp on disk (id 2) | pass "
      "| Potion.bmp is POTION.bmp on disk (id 2); 2 files differ only in case: POTION.bmp, "
      "potion.bmp\n"
      "zelbrin-check.case-mismatch | line 4: sub\\gem.bmp is Sub/Gem.bmp on disk (id 3) | "
      "pass | sub\\gem.bmp is Sub/Gem.bmp on disk (id 3)\n"
      "zelbrin-check.missing-sprite | line 5: shield.bmp (id 4) | failure | shield.bmp (id "
      "4); did you mean shield.png?\n"
      "zelbrin-check.missing-sprite | line 6: caf\u00e9.bmp (id 5) | failure | caf\u00e9.bmp "
      "(id 5); did you mean cafe\u0301.bmp?\n"
      "zelbrin-check.duplicate-id | line 7: sword.bmp (id 1) | pass | sword.bmp (id 1); id "
      "also on line 2\n"
      "zelbrin-check.missing-sprite | line 8: swrod.bmp (id 1) | failure | swrod.bmp (id 1); "
      "did you mean sword.bmp?\n"
      "zelbrin-check.duplicate-id | line 8: swrod.bmp (id 1) | pass | swrod.bmp (id 1); id "
      "also on line 2\n"
      "zelbrin-check.missing-sprite | line 9: q\"u%o,te.bmp (id 6:7) | failure | "
      "q\"u%o,te.bmp (id 6:7)\n"
      "zelbrin-check.case-mismatch | line 10: A,B&C<D.bmp is a,b&c<d.bmp on disk (id 8) | "
      "pass | A,B&C<D.bmp is a,b&c<d.bmp on disk (id 8)\n"
      "zelbrin-check.orphan-bitmap | Sub/Old.BMP | pass | Sub/Old.BMP: no entry uses it\n"
      "zelbrin-check.orphan-bitmap | cafe\u0301.bmp | pass | cafe\u0301.bmp: no entry uses "
      "it\n"
      "zelbrin-check.orphan-bitmap | potion.bmp | pass | potion.bmp: no entry uses it\n"
      "zelbrin-check.orphan-bitmap | two\nlines.bmp | pass | two\nlines.bmp: no entry uses "
      "it\n"
      "zelbrin-check.orphan-bitmap | x&y<z%.bmp | pass | x&y<z%.bmp: no entry uses it\n");
}

// Names that XML cannot hold, a control byte and U+FFFF, become U+FFFD.
TEST(CiFormatsJunit, BytesThatXmlCannotHoldAreReplaced) {
  REQUIRE_TOOL(kPython, {"-c", "import junitparser"});
  TempDir dir;
  dir.Write(
      "item/a\x01"
      "b\uffff.bmp",
      "x");
  const ProcessResult result =
      RunCheck({"--items", dir / "item", "--table", dir.Write("t.txt", "1#gone#\n"), "--format",
                "junit", "--fail-on", "orphan"});
  EXPECT_EQ(result.exitCode, 1);
  const char* readBack = R"(
import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    print([case.name for case in suite][2])
)";
  const ProcessResult read =
      RunProcess(kPython, {"-c", readBack, dir.Write("report.xml", result.out)});
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(read.out, "a\ufffdb\ufffd.bmp\n");
}

// Each format lists only the missing entries with --missing-only, and a
// format's exit status is that of --fail-on.
TEST_F(CiFormats, MissingOnlyAndExitStatusInEveryFormat) {
  for (const char* format : {"github", "sarif", "junit", "markdown"}) {
    const ProcessResult result = Check({"--format", format, "--missing-only"});
    EXPECT_EQ(result.exitCode, 1) << format;
    EXPECT_EQ(result.out.find("Potion"), std::string::npos) << format;
    EXPECT_NE(result.out.find("shield.bmp"), std::string::npos) << format;
    EXPECT_EQ(Check({"--format", format, "--fail-on", "orphan"}).exitCode, 1) << format;
  }
  TempDir clean;
  clean.Write("item/a.bmp", "x");
  const std::string table = clean.Write("t.txt", "1#a#\n");
  for (const char* format : {"github", "sarif", "junit", "markdown", "rename-sh"}) {
    const ProcessResult result =
        RunCheck({"--items", clean / "item", "--table", table, "--format", format});
    EXPECT_EQ(result.exitCode, 0) << format;
    EXPECT_EQ(result.err, "") << format;
  }
}

}  // namespace
}  // namespace zelbrin

namespace zelbrin {
namespace {

// A baseline written by one run makes the same findings known to the next:
// they are marked, never fail, and the ones that are gone are listed apart.
TEST(Baseline, KnownFindingsDoNotFailAndFixedOnesAreListed) {
  TempDir dir;
  dir.Write("item/alpha.bmp", "x");
  dir.Write("item/Beta.bmp", "x");
  dir.Write("item/old.bmp", "x");
  const std::string items = dir / "item";
  // A name that is not UTF-8, and one with a tab and a backslash.
  const std::string table =
      dir.Write("t.txt", "1#alpha#\n2#beta#\n3#gone#\n4#\xff\xfe#\n5#a\tb\\c#\n1#alpha#\n");
  const std::string baseline = dir / "known.txt";
  const auto check = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments = {"--items", items, "--table", table};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunCheck(arguments);
  };
  ProcessResult result = check({"--orphans", "--write-baseline", baseline, "--format", "csv"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(result.out.starts_with("number,id,sprite,status,path,line,file,note\n"));
  // Sorted by kind, id and sprite; no line numbers.
  EXPECT_EQ(test_support::ReadFileBytes(baseline),
            "# zelbrin-check baseline: one known finding a line, KIND<TAB>ID<TAB>SPRITE, sorted\n"
            "case-mismatch\t2\tbeta.bmp\n"
            "duplicate-id\t1\talpha.bmp\n"
            "missing\t3\tgone.bmp\n"
            "missing\t4\t\\xff\\xfe.bmp\n"
            "missing\t5\ta\\tb\\\\c.bmp\n"
            "orphan\t\told.bmp\n");

  // The same findings: all known, exit 0, whatever --fail-on says.
  result = check({"--orphans", "--baseline", baseline, "--fail-on",
                  "missing,case-mismatch,orphan,duplicate-id"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            table + ":2: case-mismatch: beta.bmp is Beta.bmp on disk (id 2) (known)\n" + table +
                ":3: missing: gone.bmp (id 3) (known)\n" + table +
                ":4: missing: \xff\xfe.bmp (id 4) (known)\n" + table +
                ":5: missing: a\tb\\c.bmp (id 5) (known)\n" + items +
                "/old.bmp: orphan: no entry uses it (known)\n"
                "6 entries, 2 found, 3 missing, 1 case-mismatch, 1 orphans, 1 duplicate "
                "ids, 6 known, 0 fixed\n");

  // Lines move and findings go; a new one fails. Orphans not looked for are not fixed.
  dir.Write("t.txt", "1#alpha#\n2#Beta#\n3#gone#\n6#new#\n1#alpha#\n");
  result = check({"--baseline", baseline});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, table + ":3: missing: gone.bmp (id 3) (known)\n" + table +
                            ":4: missing: new.bmp (id 6)\n"
                            "fixed: case-mismatch: beta.bmp (id 2)\n"
                            "fixed: missing: \xff\xfe.bmp (id 4)\n"
                            "fixed: missing: a\tb\\c.bmp (id 5)\n"
                            "5 entries, 3 found, 2 missing, 1 duplicate ids, 2 known, 3 fixed\n");
  result = check({"--baseline", baseline, "--format", "json", "--missing-only"});
  EXPECT_EQ(result.out,
            "{\"entries\":5,\"found\":3,\"missing\":2,\"case_mismatch\":0,\"duplicate_ids\":1,"
            "\"known\":2,\"rows\":[\n"
            "{\"number\":2,\"id\":\"3\",\"sprite\":\"gone.bmp\",\"status\":\"missing\",\"path\":"
            "\"\",\"line\":3,\"file\":\"\",\"note\":\"\",\"known\":true},\n"
            "{\"number\":3,\"id\":\"6\",\"sprite\":\"new.bmp\",\"status\":\"missing\",\"path\":"
            "\"\",\"line\":4,\"file\":\"\",\"note\":\"\"}\n"
            "],\"fixed\":[\n"
            "{\"kind\":\"case-mismatch\",\"id\":\"2\",\"sprite\":\"beta.bmp\"},\n"
            "{\"kind\":\"missing\",\"id\":\"4\",\"sprite\":\"\xEF\xBF\xBD\xEF\xBF\xBD.bmp\"},\n"
            "{\"kind\":\"missing\",\"id\":\"5\",\"sprite\":\"a\\u0009b\\\\c.bmp\"}\n"
            "]}\n");
  result = check({"--baseline", baseline, "--format", "sarif"});
  EXPECT_NE(result.out.find(R"x("level":"warning","baselineState":"unchanged",)x"
                            R"x("message":{"text":"gone.bmp (id 3) (known)"})x"),
            std::string::npos);
  EXPECT_NE(result.out.find(R"x("level":"error","baselineState":"new",)x"
                            R"x("message":{"text":"new.bmp (id 6)"})x"),
            std::string::npos);
  EXPECT_NE(result.out.find(R"("properties":{"fixedSinceBaseline":[)"
                            "\n"
                            R"({"kind":"case-mismatch","id":"2","sprite":"beta.bmp"},)"),
            std::string::npos)
      << result.out;
  result = check({"--baseline", baseline, "--format", "github"});
  EXPECT_TRUE(result.out.ends_with(
      "::notice::3 findings of the baseline no longer found; renew it with --write-baseline\n"))
      << result.out;

  // Renewed with the same run: the file holds what is found now.
  result = check({"--baseline", baseline, "--write-baseline", baseline});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(test_support::ReadFileBytes(baseline),
            "# zelbrin-check baseline: one known finding a line, KIND<TAB>ID<TAB>SPRITE, sorted\n"
            "duplicate-id\t1\talpha.bmp\n"
            "missing\t3\tgone.bmp\n"
            "missing\t6\tnew.bmp\n");
  EXPECT_EQ(check({"--baseline", baseline}).exitCode, 0);
}

// A line counts once: a finding that the table holds twice needs two lines.
// A field may spell its bytes with any escape.
TEST(Baseline, LinesAreCountedAndEscapesRead) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "item");
  const std::string table = dir.Write("t.txt", "7#gone#\n8#gone#\n7#gone#\n");
  const std::string baseline =
      dir.Write("b.txt", "\n# hand-made\nmissing\t7\tg\\x6fne.bmp\r\nmissing\t8\tgone.bmp\n");
  ProcessResult result =
      RunCheck({"--items", dir / "item", "--table", table, "--baseline", baseline});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, table + ":1: missing: gone.bmp (id 7) (known)\n" + table +
                            ":2: missing: gone.bmp (id 8) (known)\n" + table +
                            ":3: missing: gone.bmp (id 7); id also on line 1\n"
                            "3 entries, 0 found, 3 missing, 1 duplicate ids, 2 known, 0 fixed\n");
}

TEST(Baseline, AMissingOrMalformedFileNamesTheFileAndTheLine) {
  TempDir dir;
  dir.Write("item/a.bmp", "x");
  const std::string table = dir.Write("t.txt", "1#a#\n");
  const std::string file = dir / "b.txt";
  const struct {
    const char* bytes;  // nullptr: no file
    std::string err;
  } cases[] = {
      {nullptr, "cannot open " + file + ": No such file or directory"},
      {"# fine\nmissing\t1\n", file + ":2: not a baseline line: KIND<TAB>ID<TAB>SPRITE"},
      {"missing\t1\ta.bmp\textra\n", file + ":1: not a baseline line: KIND<TAB>ID<TAB>SPRITE"},
      {"orphans\t\ta.bmp\n",
       file + ":1: unknown kind 'orphans' (use missing, case-mismatch, orphan or duplicate-id)"},
      {"missing\t1\ta\\q.bmp\n", file + R"(:1: a '\' that starts none of \\, \t, \n, \r and \xHH)"},
      {"missing\t1\ta\\x4.bmp\n",
       file + R"(:1: a '\' that starts none of \\, \t, \n, \r and \xHH)"},
      {"missing\t1\ta.bmp\nmissing\t1\t\xe9.bmp\n", file + ":2: not valid UTF-8"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(file);
    if (c.bytes != nullptr) dir.Write("b.txt", c.bytes);
    const ProcessResult result =
        RunCheck({"--items", dir / "item", "--table", table, "--baseline", file});
    EXPECT_EQ(result.exitCode, 2) << c.err;
    EXPECT_EQ(result.err, "zelbrin-check: " + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
  // A baseline that cannot be written stops the run before the report.
  const ProcessResult blocked =
      RunCheck({"--items", dir / "item", "--table", table, "--write-baseline", dir / "item"});
  EXPECT_EQ(blocked.exitCode, 2);
  EXPECT_TRUE(blocked.err.starts_with("zelbrin-check: cannot ")) << blocked.err;
  EXPECT_EQ(blocked.out, "");
}

// The rename script, run on a copy of the folder, leaves no case mismatch
// and loses no file; a name that holds quotes and shell syntax is renamed
// as it stands and runs nothing.
TEST(RenameScript, RunOnACopyLeavesNoCaseMismatch) {
  TempDir dir;
  for (const char* file :
       {"item/POTION.bmp", "item/potion.bmp", "item/Sub/Gem.bmp", "item/Sub/Deep/Old.bmp",
        "item/it's $(touch pwned).bmp", "item/-dash.bmp", "item/exact.bmp"}) {
    dir.Write(file, file);
  }
  const std::string table =
      dir.Write("t.txt",
                "1#Potion#\n"
                "2#sub\\gem#\n"
                "3#sub/deep\\old#\n"
                "4#IT'S $(touch pwned)#\n"
                "5#-DASH#\n"
                "6#exact#\n"
                "7#gone#\n");
  const ProcessResult script =
      RunCheck({"--items", dir / "item", "--table", table, "--format", "rename-sh"});
  EXPECT_EQ(script.exitCode, 1);
  EXPECT_NE(
      script.out.find("\nmv -n -- 'it'\\''s $(touch pwned).bmp' 'IT'\\''S $(touch pwned).bmp'\n"),
      std::string::npos)
      << script.out;
  // Deepest first.
  EXPECT_LT(script.out.find("'Sub/Deep/Old.bmp'"), script.out.find("'Sub/Deep' 'Sub/deep'"));
  EXPECT_LT(script.out.find("'Sub/Deep' 'Sub/deep'"), script.out.find("'Sub' 'sub'"));
  EXPECT_LT(script.out.find("'Sub/Gem.bmp'"), script.out.find("'Sub' 'sub'"));

  std::filesystem::copy(dir.path() / "item", dir.path() / "copy",
                        std::filesystem::copy_options::recursive);
  const std::set<std::string> before = test_support::EntryNames(dir.path() / "copy");
  const std::string file = dir.Write("rename.sh", script.out);
  const ProcessResult ran = RunProcess("/bin/sh", {file, dir / "copy"});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "copy/pwned"));
  // The original folder is untouched.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "item/POTION.bmp"));

  const std::set<std::string> after = test_support::EntryNames(dir.path() / "copy");
  EXPECT_EQ(after.size(), before.size());
  const ProcessResult recheck =
      RunCheck({"--items", dir / "copy", "--table", table, "--format", "csv"});
  EXPECT_EQ(recheck.out.find(",case-mismatch,"), std::string::npos) << recheck.out;
  for (const char* renamed : {"Potion.bmp", "potion.bmp", "sub/gem.bmp", "sub/deep/old.bmp",
                              "IT'S $(touch pwned).bmp", "-DASH.bmp", "exact.bmp"}) {
    EXPECT_TRUE(after.contains(renamed)) << renamed;
  }
  EXPECT_EQ(test_support::ReadFileBytes(dir / "copy/Potion.bmp"), "item/POTION.bmp");
}

// A file or folder that entries want spelt two ways keeps its name: the
// rename is written commented out, with the reason.
TEST(RenameScript, RenamesWantedTwoWaysAreCommentedOut) {
  TempDir dir;
  dir.Write("item/Ring.bmp", "x");
  dir.Write("item/sword.bmp", "x");
  dir.Write("item/Sub/a.bmp", "x");
  dir.Write("item/Sub/B.bmp", "x");
  const std::string table =
      dir.Write("t.txt", "1#Ring#\n2#RING#\n3#Sword#\n4#SWORD#\n5#sub\\a#\n6#SUB\\b#\n");
  const ProcessResult script =
      RunCheck({"--items", dir / "item", "--table", table, "--format", "rename-sh"});
  EXPECT_EQ(script.exitCode, 0);
  EXPECT_EQ(script.out,
            "#!/bin/sh\n"
            "# zelbrin-check: renames the files and folders that the table names in\n"
            "# another case to the table's spelling, for case-sensitive systems.\n"
            "# 5 case-mismatch entries; 1 rename, 3 left out (commented out, with the reason).\n"
            "# Usage: sh SCRIPT [FOLDER]   FOLDER: the items folder (default: the one checked)\n"
            "# mv -n never replaces a file; nothing else is changed.\n"
            "if [ $# -gt 0 ]; then cd -- \"$1\" || exit 1; else cd -- '" +
                (dir / "item") +
                "/' || exit 1; fi\n"
                "mv -n -- 'Sub/B.bmp' 'Sub/b.bmp'\n"
                "# mv -n -- 'Ring.bmp' 'RING.bmp'   # left out: wanted as 'RING.bmp' (line 2) and "
                "as 'Ring.bmp' (line 1)\n"
                "# mv -n -- 'Sub' 'SUB'   # left out: wanted as 'SUB' (line 6) and as 'sub' (line "
                "5)\n"
                "# mv -n -- 'sword.bmp' 'SWORD.bmp'   # left out: wanted as 'SWORD.bmp' (line 4) "
                "and as 'Sword.bmp' (line 3)\n");
}

}  // namespace
}  // namespace zelbrin
