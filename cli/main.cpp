// zelbrin-check: tells which entries of an item table have no sprite bitmap
// in the items folder, for scripts and CI.

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/report.h"
#include "core/code_page_choice.h"
#include "core/search_pipeline.h"
#include "platform/io_error.h"
#include "platform/path_resolver.h"
#include "platform/standard_streams.h"
#include "settings/settings_file.h"

namespace {

using namespace zelbrin;

constexpr int kAllFound = 0;
constexpr int kSomeMissing = 1;
constexpr int kCannotRun = 2;

constexpr const char* kUsage =
    "Usage: zelbrin-check [--items DIR] [--table FILE] [--format text|csv|json]\n"
    "                     [--missing-only] [--orphans] [--code-page NAME]\n"
    "                     [--settings FILE] [--save]\n"
    "\n"
    "Checks an item table (ID#spritename# lines) against a folder of sprite\n"
    "bitmaps (spritename.bmp) and reports the entries whose bitmap is missing.\n"
    "A '\\' in a path separates folders; names match ignoring ASCII case when\n"
    "there is no exact match.\n"
    "\n"
    "Each entry is found (every part of its path matched exactly), case-mismatch\n"
    "(found only by ignoring case, which a case-sensitive system does not do) or\n"
    "missing, and may have a note: the case variants of a case mismatch, a hint\n"
    "for a missing bitmap (\"did you mean Sub/alpha.png?\": another image\n"
    "extension, another folder, another Unicode normalisation or trailing spaces\n"
    "or dots, or one typo away), and \"id also on line N\" for a repeated Id.\n"
    "\n"
    "  --items DIR        the folder that holds the bitmaps\n"
    "  --table FILE       the item table file\n"
    "  --format FORMAT    text (default): a line per finding,\n"
    "                       TABLE:LINE: missing: SPRITE (id ID)\n"
    "                       TABLE:LINE: case-mismatch: SPRITE is FILE on disk (id ID)\n"
    "                       ITEMS/FILE: orphan: no entry uses it\n"
    "                     each followed by \"; NOTE\" when it has one, then\n"
    "                     \"N entries, F found, M missing\" and, when not zero,\n"
    "                     \", C case-mismatch, O orphans, D duplicate ids\";\n"
    "                     csv: number,id,sprite,status,path,line,file,note for\n"
    "                     every entry (status found, case-mismatch or missing;\n"
    "                     line the table line; file the bitmap as the folder\n"
    "                     spells it, '/' between folders), then the orphans;\n"
    "                     json: the counts (entries, found, missing,\n"
    "                     case_mismatch, duplicate_ids, orphans) and the rows\n"
    "  --missing-only     only the rows of missing entries\n"
    "  --orphans          also list the bitmaps (*.bmp in any case, subfolders too)\n"
    "                     that no entry uses, as rows with status orphan\n"
    "  --code-page NAME   the code page the table is written in: cp1251, cp1252,\n"
    "                     cp932 (shift_jis), cp936 (gbk), cp949 (uhc), cp950\n"
    "                     (big5), utf-8, or auto to take the one under which the\n"
    "                     most entries find their bitmap; bytes (the default)\n"
    "                     compares bytes and ASCII case. With a code page, names\n"
    "                     are decoded, then matched exactly or ignoring Unicode\n"
    "                     case; output is UTF-8. Default: the settings file's\n"
    "                     CodePage line, else bytes. The text summary then adds\n"
    "                     \", K entries with bytes not valid in NAME\" (when K > 0)\n"
    "                     and, with auto, \" (code page NAME, detected)\"; JSON adds\n"
    "                     invalid_entries, code_page and code_page_detected\n"
    "  --settings FILE    the settings file to read the paths and the code page\n"
    "                     from when they are left out (default: Settings.cfg\n"
    "                     beside this program, as the GUI keeps it)\n"
    "  --save             write the given --items and --table (and the code page)\n"
    "                     into the settings file, then check\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when no bitmap is missing (case mismatches, orphans and\n"
    "repeated Ids alone exit 0), 1 when some are, 2 when the check cannot run.\n";

struct Options {
  std::optional<std::string> items;
  std::optional<std::string> table;
  std::optional<CodePageChoice> codePage;
  std::optional<std::string> settings;
  bool save = false;
  ReportFormat format = ReportFormat::kText;
  bool missingOnly = false;
  bool orphans = false;
};

// Thrown for anything that keeps the check from running; its text follows
// "zelbrin-check: " on stderr.
struct CannotRun {
  std::string message;
};

// The message for a code page name that is none of ours; `where` says
// where it came from.
std::string UnknownCodePage(std::string_view name, std::string_view where) {
  return "unknown code page '" + std::string(name) + "'" + std::string(where) + " (use " +
         std::string(CodePageNameList()) + ", auto or bytes)";
}

std::optional<ReportFormat> ParseFormat(std::string_view text) {
  if (text == "text") return ReportFormat::kText;
  if (text == "csv") return ReportFormat::kCsv;
  if (text == "json") return ReportFormat::kJson;
  return std::nullopt;
}

// Returns nothing when the run is over already (--help, --version).
std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    std::optional<std::string_view> inlineValue;
    if (argument.starts_with("--")) {
      if (size_t equals = argument.find('='); equals != std::string_view::npos) {
        inlineValue = argument.substr(equals + 1);
        argument = argument.substr(0, equals);
      }
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return std::string(*inlineValue);
      if (i + 1 >= argc) throw CannotRun{"option " + std::string(argument) + " needs a value"};
      return argv[++i];
    };
    auto noValue = [&] {
      if (inlineValue) throw CannotRun{"option " + std::string(argument) + " takes no value"};
    };
    if (argument == "--items") {
      options.items = value();
    } else if (argument == "--table") {
      options.table = value();
    } else if (argument == "--format") {
      std::string text = value();
      auto format = ParseFormat(text);
      if (!format) throw CannotRun{"unknown format '" + text + "' (use text, csv or json)"};
      options.format = *format;
    } else if (argument == "--code-page") {
      std::string text = value();
      options.codePage = ParseCodePageChoice(text);
      if (!options.codePage) throw CannotRun{UnknownCodePage(text, "")};
    } else if (argument == "--settings") {
      options.settings = value();
    } else if (argument == "--save") {
      noValue();
      options.save = true;
    } else if (argument == "--missing-only") {
      noValue();
      options.missingOnly = true;
    } else if (argument == "--orphans") {
      noValue();
      options.orphans = true;
    } else if (argument == "--help" || argument == "-h") {
      noValue();
      std::fputs(kUsage, stdout);
      return std::nullopt;
    } else if (argument == "--version") {
      noValue();
      std::printf("zelbrin-check %s\n", ZELBRIN_VERSION);
      return std::nullopt;
    } else if (argument.starts_with("-")) {
      throw CannotRun{"unknown option " + std::string(argument) + " (see --help)"};
    } else {
      throw CannotRun{"unexpected argument " + std::string(argument) + " (see --help)"};
    }
  }
  if (options.save && (!options.items || !options.table)) {
    throw CannotRun{"--save needs both --items and --table"};
  }
  return options;
}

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
  const CheckedSearch checked = RunCheck(plan, options.orphans, {}, paths.codePage);
  const SpriteSearch& search = checked.search;
  const Findings& findings = checked.findings;

  OutputBuffer out(STDOUT_FILENO);
  const ReportInput input{search, findings, paths.table, paths.items, options.missingOnly};
  WriteReport(input, options.format, out);
  if (!out.Flush()) {
    throw CannotRun{std::string("cannot write the report: ") + std::strerror(out.Error())};
  }
  return search.MissingCount() == 0 ? kAllFound : kSomeMissing;
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  try {
    std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) return std::fflush(stdout) == 0 ? kAllFound : kCannotRun;
    return Check(*options);
  } catch (const CannotRun& error) {
    std::fprintf(stderr, "zelbrin-check: %s\n", error.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelbrin-check: %s\n", error.what());
  }
  return kCannotRun;
}
