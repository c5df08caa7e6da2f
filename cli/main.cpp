// zelbrin-check: tells which entries of an item table have no sprite bitmap
// in the items folder, for scripts and CI.

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "cli/baseline.h"
#include "cli/options.h"
#include "cli/report.h"
#include "core/code_page_choice.h"
#include "core/search_pipeline.h"
#include "platform/atomic_file.h"
#include "platform/io_error.h"
#include "platform/large_allocator.h"
#include "platform/path_resolver.h"
#include "platform/standard_streams.h"
#include "settings/settings_file.h"

namespace {

using namespace zelbrin;

constexpr int kNothingFails = 0;
constexpr int kSomethingFails = 1;
constexpr int kCannotRun = 2;

// The items folder, the table file and the code page to check with: as
// given, or else from the settings file. `source` tells where a path came
// from, for messages.
struct Paths {
  std::string items, table;
  std::string itemsSource, tableSource;
  CodePageChoice codePage;
};

// The code page of the settings file's CodePage line: none when there is
// no such line, or it is empty.
CodePageChoice StoredCodePage(const std::string& stored, const std::string& settings) {
  if (stored.empty()) return CodePageChoice::Bytes();
  const std::optional<CodePageChoice> choice = ParseCodePageChoice(stored);
  if (!choice) throw CannotRun{UnknownCodePage(stored, " in " + settings)};
  return *choice;
}

Paths ResolvePaths(const Options& options) {
  Paths paths;
  // With both paths given, the settings file is read for its code page
  // only, and a file that cannot be found or read then says nothing.
  const bool needSettings = !options.items || !options.table || options.save;
  const bool wantSettings = needSettings || !options.codePage;
  // The file beside the program is a native path; a --settings path is the
  // user's text, resolved here once. Messages name either as it was given.
  NativePath settingsFile;
  if (wantSettings) {
    try {
      settingsFile = options.settings ? ResolvePath(*options.settings).path : SettingsPath();
    } catch (const IoError&) {
      if (needSettings) throw;
    }
  }
  const std::string& settings = settingsFile.Shown();
  if (options.save) {
    // A line break would end the value early and let the rest of the text
    // become a line of its own in the file, e.g. a second key.
    for (const std::string* value : {&*options.items, &*options.table}) {
      if (value->find_first_of("\r\n\x1a") != std::string::npos) {
        throw CannotRun{"cannot save a path that holds a line break or byte 26 to " + settings};
      }
    }
    // The code page stays as stored unless one is given.
    std::string codePage;
    if (options.codePage) {
      if (!options.codePage->IsBytes()) codePage = CodePageChoiceName(*options.codePage);
    } else {
      ReadSetting(settingsFile, kCodePageKey, codePage);
      codePage = CodePageChoiceName(StoredCodePage(codePage, settings));
      if (codePage == CodePageChoiceName(CodePageChoice::Bytes())) codePage.clear();
    }
    if (WriteSettings(settingsFile, *options.items, *options.table, codePage) ==
        EnsureResult::kCannotCreate) {
      throw CannotRun{CannotCreateReport() + ": cannot create settings file " + settings};
    }
  }
  // Both keys come from one read of the file, made when the first is needed,
  // so that a save running alongside cannot give the folder of one save and
  // the table of another.
  std::string storedItems;
  std::string storedTable;
  std::string storedCodePage;
  bool read = false;
  auto readSettings = [&] {
    if (read) return;
    const SettingLookup lookups[] = {{kItemsDirectoryKey, &storedItems},
                                     {kTableDirectoryKey, &storedTable},
                                     {kCodePageKey, &storedCodePage}};
    ReadSettings(settingsFile, lookups);
    read = true;
  };
  auto fill = [&](const std::optional<std::string>& given, const std::string& stored,
                  std::string_view key, std::string& path, std::string& source, const char* what,
                  const char* option) {
    if (given) {
      if (given->empty()) throw CannotRun{std::string(option) + " is empty: name the " + what};
      path = *given;
      return;
    }
    readSettings();
    path = stored;
    source = " (from " + settings + ")";
    if (path.empty()) {
      throw CannotRun{std::string("no ") + what + " given: pass " + option + " or set " +
                      std::string(key) + " in " + settings};
    }
  };
  fill(options.items, storedItems, kItemsDirectoryKey, paths.items, paths.itemsSource,
       "items folder", "--items");
  fill(options.table, storedTable, kTableDirectoryKey, paths.table, paths.tableSource, "table file",
       "--table");
  if (options.codePage) {
    paths.codePage = *options.codePage;
  } else if (!settingsFile.empty()) {
    try {
      readSettings();
    } catch (const IoError&) {
      if (needSettings) throw;
    }
    paths.codePage = StoredCodePage(storedCodePage, settings);
  }
  return paths;
}

// Appends the markdown report to the file that GITHUB_STEP_SUMMARY names,
// as a GitHub Actions step shows it.
void AppendStepSummary(const ReportInput& input) {
  const char* summary = std::getenv("GITHUB_STEP_SUMMARY");
  if (summary == nullptr || *summary == '\0') return;
#ifdef _WIN32
  // Bytes as they are: the C runtime's text mode would add CR before LF.
  const int fd = ::open(summary, O_WRONLY | O_APPEND | O_CREAT | O_BINARY | O_NOINHERIT, 0666);
#else
  const int fd = ::open(summary, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
#endif
  if (fd < 0) {
    throw CannotRun{
        std::string("cannot open the step summary ") + summary + ": " + std::strerror(errno)};
  }
  bool written = false;
  int error = 0;
  {
    OutputBuffer out(fd);
    WriteReport(input, ReportFormat::kMarkdown, out);
    written = out.Flush();
    error = out.Error();
  }
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    throw CannotRun{
        std::string("cannot write the step summary ") + summary + ": " + std::strerror(error)};
  }
}

// Writes every finding of `list` to the baseline file `text`.
void WriteBaseline(const std::string& text, const CheckedSearch& checked, const FindingList& list) {
  BaselineKeys keys(checked.search, checked.findings);
  std::vector<std::string> lines;
  lines.reserve(list.All().size());
  for (const Finding& finding : list.All()) keys.Of(finding, lines.emplace_back());
  ReplaceFile(ResolvePath(text).path, BaselineText(std::move(lines)));
}

int Check(const Options& options) {
  const Paths paths = ResolvePaths(options);
  const SearchPlan plan = PlanSearch(paths.table, paths.items);
  switch (plan.outcome) {
    case SearchOutcome::kTableNotFound:
      throw CannotRun{"table file not found: " + paths.table + paths.tableSource};
    case SearchOutcome::kItemsFolderNotFound:
      throw CannotRun{"items folder not found: " + paths.items + paths.itemsSource};
    case SearchOutcome::kReady: break;
  }
  // The baseline is read while the check runs; one that cannot be read
  // stops the run before anything is written.
  std::future<Baseline> reading;
  if (options.baseline) {
    reading = std::async(std::launch::async, [path = ResolvePath(*options.baseline).path] {
      return Baseline::Read(path);
    });
  }
  const CheckedSearch checked = RunCheck(plan, options.orphans, {}, paths.codePage);
  std::optional<Baseline> baseline;
  if (reading.valid()) baseline = reading.get();
  const SpriteSearch& search = checked.search;
  const Findings& findings = checked.findings;
  const FindingList list(search, findings, options.failOn, baseline ? &*baseline : nullptr);
  if (options.writeBaseline) WriteBaseline(*options.writeBaseline, checked, list);

  const std::string tableSpelling = plan.table.Spelling();
  const std::string itemsSpelling = plan.itemsFolder ? plan.itemsFolder->Spelling() : std::string();
  const ReportInput input{
      .search = search,
      .findings = findings,
      .tableText = paths.table,
      .itemsText = paths.items,
      .missingOnly = options.missingOnly,
      .list = list,
      .tableSpelling = tableSpelling,
      .itemsSpelling = itemsSpelling,
      .rows = {},
      .keepGoing = {}};
  if (options.format == ReportFormat::kGithub) AppendStepSummary(input);
  OutputBuffer out(STDOUT_FILENO);
  WriteReport(input, options.format, out);
  if (!out.Flush()) {
    throw CannotRun{std::string("cannot write the report: ") + std::strerror(out.Error())};
  }
  return list.FailingCount() == 0 ? kNothingFails : kSomethingFails;
}

}  // namespace

int main(int argc, char** argv) {
  SetUpHeapForOneRun();
  UseBinaryStandardStreams();
  try {
    const std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) return std::fflush(stdout) == 0 ? kNothingFails : kCannotRun;
    return Check(*options);
  } catch (const CannotRun& error) {
    std::fprintf(stderr, "zelbrin-check: %s\n", error.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelbrin-check: %s\n", error.what());
  }
  return kCannotRun;
}
