#pragma once

#include <optional>
#include <string>

#include "cli/finding_list.h"
#include "cli/report.h"
#include "core/code_page_choice.h"

namespace zelbrin {

/// What the command line of zelbrin-check asks for.
struct Options {
  std::optional<std::string> items;
  std::optional<std::string> table;
  std::optional<CodePageChoice> codePage;
  std::optional<std::string> settings;
  bool save = false;
  ReportFormat format = ReportFormat::kText;
  bool missingOnly = false;
  bool orphans = false;
  KindSet failOn{FindingKind::kMissing};     ///< the kinds of finding that make the run exit 1
  std::optional<std::string> baseline;       ///< the baseline file to read
  std::optional<std::string> writeBaseline;  ///< the baseline file to write
};

/// Thrown for anything that keeps the check from running; its text follows
/// "zelbrin-check: " on stderr.
struct CannotRun {
  std::string message;
};

/// The message for a code page name that is none of ours; `where` says
/// where it came from.
std::string UnknownCodePage(std::string_view name, std::string_view where);

/// Reads the command line. Returns nothing when the run is over already
/// (--help and --version print what they show); throws CannotRun for bad
/// usage, naming the option or the value.
std::optional<Options> ParseArguments(int argc, const char* const* argv);

}  // namespace zelbrin
