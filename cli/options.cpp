#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "settings/settings_file.h"

namespace zelbrin {
namespace {

constexpr const char* kUsage =
    "Usage: zelbrin-check [--items DIR] [--table FILE] [--format FORMAT]\n"
    "                     [--missing-only] [--orphans] [--code-page NAME]\n"
    "                     [--fail-on KINDS] [--baseline FILE] [--write-baseline FILE]\n"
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
    "What to check:\n"
    "  --items DIR        the folder that holds the bitmaps\n"
    "  --table FILE       the item table file\n"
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
    "  --orphans          also list the bitmaps (*.bmp in any case, subfolders too)\n"
    "                     that no entry uses, as rows with status orphan\n"
    "\n"
    "What to report:\n"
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
    "                     case_mismatch, duplicate_ids, orphans) and the rows;\n"
    "                     for CI, one finding each (a missing or case-mismatch\n"
    "                     entry, a repeated Id, an orphan), those of --fail-on\n"
    "                     kinds as errors, the others as warnings:\n"
    "                     github: GitHub Actions workflow commands, at most 10\n"
    "                     errors and 10 warnings, then a notice of how many more;\n"
    "                     with GITHUB_STEP_SUMMARY set, the markdown report is\n"
    "                     appended to that file;\n"
    "                     sarif: a SARIF 2.1.0 log, for code scanning;\n"
    "                     junit: JUnit XML, a test case per finding and one with\n"
    "                     the counts;\n"
    "                     markdown: the counts and the first 50 findings, those\n"
    "                     that fail first, for a pull-request comment;\n"
    "                     rename-sh: a POSIX sh script that renames the files and\n"
    "                     folders of case mismatches to the table's spelling\n"
    "                     (mv -n, deepest first; renames that would collide or\n"
    "                     that entries want spelt two ways are commented out)\n"
    "  --missing-only     only the rows (or findings) of missing entries\n"
    "\n"
    "What fails:\n"
    "  --fail-on KINDS    the kinds of finding that make the run fail (exit 1), a\n"
    "                     comma-separated list of missing, case-mismatch, orphan\n"
    "                     and duplicate-id; default missing. orphan turns on\n"
    "                     --orphans\n"
    "  --baseline FILE    the findings a --write-baseline run wrote to FILE are\n"
    "                     known: they are marked \"(known)\" and never fail the\n"
    "                     run (JSON: \"known\":true, SARIF: baselineState); the\n"
    "                     report lists apart the baseline's findings that are\n"
    "                     gone (fixed), and the text summary adds \", K known, X\n"
    "                     fixed\"\n"
    "  --write-baseline FILE\n"
    "                     write every finding of this run to FILE (sorted, one a\n"
    "                     line: KIND<TAB>ID<TAB>SPRITE), then report as usual\n"
    "\n"
    "Settings:\n"
    "  --settings FILE    the settings file to read the paths and the code page\n"
    "                     from when they are left out (default: the GUI's, which\n"
    "                     is Settings.cfg beside this program when its folder\n"
    "                     holds one or can be written, else\n"
    "                     $XDG_CONFIG_HOME/zelbrin/Settings.cfg, by default\n"
    "                     ~/.config/zelbrin/Settings.cfg; the path is named below)\n"
    "  --save             write the given --items and --table (and the code page)\n"
    "                     into the settings file, then check\n"
    "\n"
    "Other:\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 1 when a finding of a --fail-on kind remains, 0 when none does\n"
    "(by default: 0 when no bitmap is missing, as case mismatches, orphans and\n"
    "repeated Ids alone exit 0), 2 when the check cannot run.\n";

std::optional<ReportFormat> ParseFormat(std::string_view text) {
  static constexpr std::pair<std::string_view, ReportFormat> kFormats[] = {
      {"text", ReportFormat::kText},         {"csv", ReportFormat::kCsv},
      {"json", ReportFormat::kJson},         {"github", ReportFormat::kGithub},
      {"sarif", ReportFormat::kSarif},       {"junit", ReportFormat::kJunit},
      {"markdown", ReportFormat::kMarkdown}, {"rename-sh", ReportFormat::kRenameScript},
  };
  for (const auto& [name, format] : kFormats) {
    if (name == text) return format;
  }
  return std::nullopt;
}

// The option that a CLI11 ArgumentMismatch is about: its message starts
// with the option's name, with or without its dashes.
const CLI::Option* MismatchedOption(const CLI::App& app, std::string_view message) {
  const std::string_view name = message.substr(0, message.find_first_of(": "));
  const std::string bare(name.substr(name.find_first_not_of('-') == std::string_view::npos
                                         ? name.size()
                                         : name.find_first_not_of('-')));
  return app.get_option_no_throw("--" + bare);
}

// "--name=" gives the option an empty value, as "--name ''" does; CLI11
// would take it for a missing value. Returns the arguments in the reverse
// order that CLI11's parse wants.
std::vector<std::string> ArgumentsForParse(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = argc - 1; i >= 1; --i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--") && argument.ends_with('=')) {
      const CLI::Option* option =
          app.get_option_no_throw(std::string(argument.substr(0, argument.size() - 1)));
      if (option != nullptr && option->get_expected_max() > 0) {
        arguments.emplace_back();
        arguments.emplace_back(argument.substr(0, argument.size() - 1));
        continue;
      }
    }
    arguments.emplace_back(argument);
  }
  return arguments;
}

}  // namespace

std::string UnknownCodePage(std::string_view name, std::string_view where) {
  return "unknown code page '" + std::string(name) + "'" + std::string(where) + " (use " +
         std::string(CodePageNameList()) + ", auto or bytes)";
}

std::optional<Options> ParseArguments(int argc, const char* const* argv) {
  CLI::App app("zelbrin-check", "zelbrin-check");
  app.set_help_flag();
  // Extras are left for the checks below, which name the first of them.
  app.allow_extras();
  // As most programs do, a repeated option counts as given last.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  Options options;
  std::string items;
  std::string table;
  std::string format;
  std::string codePage;
  std::string settings;
  std::string failOn;
  bool help = false;
  bool version = false;
  CLI::Option* itemsOption = app.add_option("--items", items);
  CLI::Option* tableOption = app.add_option("--table", table);
  CLI::Option* formatOption = app.add_option("--format", format);
  CLI::Option* codePageOption = app.add_option("--code-page", codePage);
  CLI::Option* settingsOption = app.add_option("--settings", settings);
  CLI::Option* failOnOption = app.add_option("--fail-on", failOn);
  std::string baseline;
  std::string writeBaseline;
  CLI::Option* baselineOption = app.add_option("--baseline", baseline);
  CLI::Option* writeBaselineOption = app.add_option("--write-baseline", writeBaseline);
  const auto flag = [&app](const char* name, bool& value) {
    app.add_flag(name, value)->disable_flag_override();
  };
  flag("--save", options.save);
  flag("--missing-only", options.missingOnly);
  flag("--orphans", options.orphans);
  flag("--help,-h", help);
  flag("--version", version);

  std::vector<std::string> arguments = ArgumentsForParse(app, argc, argv);
  try {
    app.parse(arguments);
  } catch (const CLI::ArgumentMismatch& error) {
    const CLI::Option* option = MismatchedOption(app, error.what());
    if (option == nullptr) throw CannotRun{error.what()};
    const std::string name = option->get_name();
    throw CannotRun{"option " + name +
                    (option->get_expected_max() == 0 ? " takes no value" : " needs a value")};
  } catch (const CLI::ParseError& error) {
    throw CannotRun{error.what()};
  }
  if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
    const std::string_view first = extras.front();
    if (first.starts_with("-")) {
      throw CannotRun{
          "unknown option " + std::string(first.substr(0, first.find('='))) + " (see --help)"};
    }
    throw CannotRun{"unexpected argument " + std::string(first) + " (see --help)"};
  }
  if (help) {
    std::fputs(kUsage, stdout);
    // The settings file this program reads when --settings is left out.
    try {
      std::printf("\nSettings file: %s\n", SettingsPath().Shown().c_str());
    } catch (const IoError& error) {
      std::printf("\nSettings file: none (%s)\n", error.what());
    }
    return std::nullopt;
  }
  if (version) {
    std::printf("zelbrin-check %s\n", ZELBRIN_VERSION);
    return std::nullopt;
  }
  if (*itemsOption) options.items = items;
  if (*tableOption) options.table = table;
  if (*settingsOption) options.settings = settings;
  for (const auto& [option, value, given] :
       {std::tuple{baselineOption, &baseline, &options.baseline},
        std::tuple{writeBaselineOption, &writeBaseline, &options.writeBaseline}}) {
    if (!*option) continue;
    if (value->empty()) throw CannotRun{option->get_name() + " is empty: name the baseline file"};
    *given = *value;
  }
  if (*formatOption) {
    const std::optional<ReportFormat> parsed = ParseFormat(format);
    if (!parsed)
      throw CannotRun{"unknown format '" + format +
                      "' (use text, csv, json, github, sarif, junit, markdown or "
                      "rename-sh)"};
    options.format = *parsed;
  }
  if (*codePageOption) {
    options.codePage = ParseCodePageChoice(codePage);
    if (!options.codePage) throw CannotRun{UnknownCodePage(codePage, "")};
  }
  if (*failOnOption) {
    const KindList kinds = ParseKindList(failOn);
    if (kinds.unknown) {
      throw CannotRun{"unknown kind '" + *kinds.unknown +
                      "' in --fail-on (use missing, case-mismatch, orphan or duplicate-id)"};
    }
    options.failOn = kinds.kinds;
    if (options.failOn.Has(FindingKind::kOrphan)) options.orphans = true;
  }
  if (options.save && (!options.items || !options.table)) {
    throw CannotRun{"--save needs both --items and --table"};
  }
  return options;
}

}  // namespace zelbrin
