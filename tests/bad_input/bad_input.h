#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/run_process.h"

namespace zelbrin::test_support {

/// Whose rights a child runs with.
enum class Rights {
  kOwn,         ///< the test's own
  kRestricted,  ///< a user that permission bits hold back: the test's own, or "nobody" under root
};

/// What RunInChild returns when the child could not give up root's rights.
inline constexpr char kCannotRestrict[] = "cannot give up root's rights";

/// The longest a child may run before it counts as hung and is killed.
inline constexpr int kChildSeconds = 60;

/// Runs `body` in a forked child process with `rights` and returns the text
/// that it returned, "throws: " and what() of an exception that it threw, or
/// how the child ended otherwise ("killed by signal 11", "hung: killed after
/// 60 s"), so that a crash or a hang fails one test instead of the suite.
std::string RunInChild(const std::function<std::string()>& body, Rights rights);

/// Runs `program` with `arguments` and `rights`, killed when it runs longer
/// than kChildSeconds (exit code 137). Under root, Restricted runs it as
/// "nobody" through setpriv; when that cannot start it, `err` begins with
/// "setpriv:".
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         Rights rights);

/// Lets every user into `folder` (a TempDir is made for its owner only), for
/// the children that run with Restricted rights.
void OpenToEveryone(const std::string& folder);

/// Everything below `folder` that a failed read or save must leave as it
/// was: for each entry, by its relative name, its type, permission bits and,
/// for a file, its bytes (for a file over 1 MiB, its size and modification
/// time). Symbolic links are not followed.
std::map<std::string, std::string> SnapshotOf(const std::filesystem::path& folder);

/// `text` with each "{path}" replaced by `path`.
std::string WithPath(std::string text, const std::string& path);

}  // namespace zelbrin::test_support
