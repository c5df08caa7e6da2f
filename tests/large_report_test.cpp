// A report of more entries than one run of rows: the runs that are made on
// two threads come out whole and in the order of the entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/run_process.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::ProcessResult;
using test_support::RunCheck;
using test_support::TempDir;

// The first line where `actual` and `expected` differ, or "" when they do
// not: a report this long is not diffed whole.
std::string FirstDifference(std::string_view actual, std::string_view expected) {
  size_t line = 1;
  while (!actual.empty() || !expected.empty()) {
    const std::string_view a = actual.substr(0, actual.find('\n'));
    const std::string_view e = expected.substr(0, expected.find('\n'));
    if (a != e || actual.empty() != expected.empty()) {
      return "line " + std::to_string(line) + ": \"" + std::string(a) + "\" where \"" +
             std::string(e) + "\" was expected";
    }
    actual.remove_prefix(std::min(actual.size(), a.size() + 1));
    expected.remove_prefix(std::min(expected.size(), e.size() + 1));
    ++line;
  }
  return "";
}

TEST(LargeReport, RowsOfEveryRunComeOutInOrder) {
  constexpr size_t kEntries = 200'003;  // several runs, the last one short
  TempDir dir;
  // Every 50th entry has its bitmap, every 100th in another case; the
  // others are named far from every bitmap, so no hint is given. An Id
  // comes back every 50,000 entries, so that notes fall in later runs.
  const auto name = [](size_t i) {
    return (i % 50 == 0 ? "bitmap_" : "no_such_") + std::to_string(i);
  };
  const auto file = [&](size_t i) {
    return (i % 100 == 0 ? "BITMAP_" : "bitmap_") + std::to_string(i) + ".bmp";
  };
  std::string table;
  for (size_t i = 0; i < kEntries; ++i) {
    table += std::to_string(i % 50'000) + "#" + name(i) + "#\n";
    if (i % 50 == 0) dir.Write("item/" + file(i), "");
  }
  // Bitmaps that no entry names, for --orphans only.
  for (const char* orphan : {"orphan_a.bmp", "orphan_b.BMP", "zz_orphan.bmp"}) {
    dir.Write(std::string("item/") + orphan, "");
  }
  const std::string tablePath = dir.Write("table.txt", table);
  const std::string items = dir / "item";
  std::string csv = "number,id,sprite,status,path,line,file,note\n";
  std::string text, json, missingJson;
  for (size_t i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    const std::string id = std::to_string(i % 50'000);
    const std::string line = std::to_string(i + 1);
    const bool found = i % 50 == 0;
    const std::string status = !found ? "missing" : i % 100 == 0 ? "case-mismatch" : "found";
    const std::string note = i < 50'000 ? "" : "id also on line " + std::to_string(i % 50'000 + 1);
    const std::string sprite = name(i) + ".bmp";
    std::string path;
    if (found) path.append(items).append("\\").append(sprite);
    const std::string shownFile = found ? file(i) : "";
    for (const std::string& field : {n, id, sprite, status, path, line, shownFile}) {
      csv.append(field).append(",");
    }
    csv.append(note).append("\n");
    if (status != "found") {
      text.append(tablePath).append(":").append(line).append(": ").append(status);
      text.append(": ").append(sprite);
      if (found) text.append(" is ").append(file(i)).append(" on disk");
      text.append(" (id ").append(id).append(")");
      if (!note.empty()) text.append("; ").append(note);
      text.append("\n");
    }
    std::string jsonPath;  // JSON writes each '\' as two
    for (const char c : path) jsonPath.append(c == '\\' ? 2 : 1, c);
    std::string row = R"({"number":)";
    row.append(n).append(R"(,"id":")").append(id).append(R"(","sprite":")").append(sprite);
    row.append(R"(","status":")").append(status).append(R"(","path":")").append(jsonPath);
    row.append(R"(","line":)").append(line).append(R"(,"file":")").append(shownFile);
    row.append(R"(","note":")").append(note).append(R"("})");
    json.append(json.empty() ? "\n" : ",\n").append(row);
    if (!found) missingJson.append(missingJson.empty() ? "\n" : ",\n").append(row);
  }
  const auto run = [&](const char* format, bool missingOnly) {
    std::vector<std::string> arguments{"--items", items, "--table", tablePath, "--format", format};
    if (missingOnly) arguments.emplace_back("--missing-only");
    return RunCheck(arguments).out;
  };
  EXPECT_EQ(FirstDifference(run("csv", false), csv), "");
  const std::string textOut = run("text", false);
  EXPECT_EQ(FirstDifference(textOut.substr(0, textOut.rfind('\n', textOut.size() - 2) + 1), text),
            "");
  const std::string jsonOut = run("json", false);
  EXPECT_EQ(FirstDifference(jsonOut.substr(jsonOut.find("\"rows\":[") + 8), json + "\n]}\n"), "");
  const std::string missingOut = run("json", true);
  EXPECT_EQ(FirstDifference(missingOut.substr(missingOut.find("\"rows\":[") + 8),
                            missingJson + "\n]}\n"),
            "");

  // The CI formats list each finding once, in order: an entry's status,
  // then its repeated Id; SARIF's results are joined by commas.
  std::string lines;
  for (size_t i = 0; i < kEntries; ++i) {
    const size_t findings = (i % 50 != 0 || i % 100 == 0 ? 1 : 0) + (i >= 50'000 ? 1 : 0);
    for (size_t k = 0; k < findings; ++k) lines.append(std::to_string(i + 1)).append("\n");
  }
  const auto numbersAfter = [](const std::string& out, const std::string& key) {
    std::string numbers;
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
      const size_t from = at + key.size();
      numbers.append(out, from, out.find_first_not_of("0123456789", from) - from).append("\n");
    }
    return numbers;
  };
  const std::string sarif = run("sarif", false);
  EXPECT_EQ(FirstDifference(numbersAfter(sarif, "\"startLine\":"), lines), "");
  const auto results = static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n'));
  EXPECT_NE(sarif.find("\"results\":[\n{\"ruleId\""), std::string::npos);
  EXPECT_EQ(numbersAfter(sarif, ",\n{\"ruleId\"").size(), results - 1);  // a line end each
  EXPECT_EQ(FirstDifference(numbersAfter(run("junit", false), "\" line=\""), lines), "");

  // Every bitmap an entry of any run names is used; only the others are
  // orphans.
  const std::string withOrphans =
      RunCheck({"--items", items, "--table", tablePath, "--orphans"}).out;
  std::string orphans;
  for (size_t at = withOrphans.find(": orphan:"); at != std::string::npos;
       at = withOrphans.find(": orphan:", at + 1)) {
    const size_t from = withOrphans.rfind('/', at) + 1;
    orphans.append(withOrphans, from, at - from).append("\n");
  }
  EXPECT_EQ(orphans, "orphan_a.bmp\norphan_b.BMP\nzz_orphan.bmp\n");
}

// A baseline of more findings than one run of them, holding some keys
// fewer times than the report has them: each line is used up by the first
// of its findings in report order, whichever thread looked the key up.
TEST(LargeReport, ABaselineIsUsedUpInTheOrderOfTheFindings) {
  constexpr size_t kNames = 30'000;  // each named by two entries, the second a repeated Id
  TempDir dir;
  dir.Write("item/other.bmp", "");
  std::string table;
  for (size_t i = 0; i < 2 * kNames; ++i) {
    const std::string k = std::to_string(i % kNames);
    table.append(k).append("#gone_").append(k).append("#\n");
  }
  // Two lines of the key of a third of the names, one of another third,
  // none of the rest; the repeated Id of every fifth.
  std::string baseline = "# zelbrin-check baseline: one known finding a line\n";
  for (size_t k = 0; k < kNames; ++k) {
    const std::string tail = std::to_string(k) + "\tgone_" + std::to_string(k) + ".bmp\n";
    for (size_t times = 0; times < (k % 3 == 1 ? 2 : k % 3 == 0 ? 1 : 0); ++times) {
      baseline.append("missing\t").append(tail);
    }
    if (k % 5 == 0) baseline.append("duplicate-id\t").append(tail);
  }
  const std::string tablePath = dir.Write("table.txt", table);
  const std::string baselinePath = dir.Write("known.txt", baseline);
  const ProcessResult result =
      RunCheck({"--items", dir / "item", "--table", tablePath, "--baseline", baselinePath,
                "--format", "json", "--missing-only"});
  std::string known, expected;
  size_t knownCount = kNames / 5;
  for (size_t i = 0; i < 2 * kNames; ++i) {
    const size_t k = i % kNames;
    if (i < kNames ? k % 3 != 2 : k % 3 == 1) {
      expected.append(std::to_string(i)).append("\n");
      ++knownCount;
    }
  }
  for (size_t at = result.out.find("{\"number\":"); at != std::string::npos;
       at = result.out.find("{\"number\":", at + 1)) {
    const std::string_view row(result.out.data() + at, result.out.find('\n', at) - at);
    if (row.find("\"known\":true") == std::string_view::npos) continue;
    known.append(row.substr(10, row.find(',') - 10)).append("\n");
  }
  EXPECT_EQ(FirstDifference(known, expected), "");
  EXPECT_NE(result.out.find("\"known\":" + std::to_string(knownCount) + ","), std::string::npos)
      << result.out.substr(0, 200);
}

}  // namespace
}  // namespace zelbrin
