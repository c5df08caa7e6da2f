// --format rename-sh: a POSIX shell script that renames the files and
// folders that entries find only by ignoring case to the table's spelling.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_parts.h"
#include "core/sprite_path.h"

namespace zelbrin {
namespace {

// The components of a path, split at '\\' and '/', with empty ones and "."
// dropped and ".." taking the one before it away, as the lookup reads a
// path; nothing for a path that climbs above where it starts.
std::optional<std::vector<std::string>> Components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

// `text` in single quotes for the shell, each ' written as '\''.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// The same for a comment, which must stay on one line.
std::string QuotedInComment(std::string_view text) {
  std::string quoted;
  for (const char c : Quoted(text)) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else {
      quoted += c;
    }
  }
  return quoted;
}

// A file or folder below the items folder that some found entry passes
// through, and the spellings the entries want for it.
struct Node {
  size_t depth = 0;
  std::string parent;  // the folder that holds it, below the items folder, as the disk spells it
  std::string name;    // its name as the disk spells it
  std::map<std::string, uint32_t> wanted;  // spelling -> the first table line that wants it
};

struct Rename {
  size_t depth;
  std::string from, to;  // below the items folder
  std::string reason;    // why it is left out; empty when it runs
};

// Whether an entry other than the one at `source` is at `target`: a name
// that differs from the source's only in case may name the source itself.
bool OtherEntryAt(const std::string& target, const std::string& source) {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path to = FileSystemPathOf(target);
  if (!std::filesystem::exists(std::filesystem::symlink_status(to, error))) return false;
  return !std::filesystem::equivalent(FileSystemPathOf(source), to, error);
#else
  struct stat to {};
  struct stat from {};
  return ::lstat(target.c_str(), &to) == 0 &&
         !(::lstat(source.c_str(), &from) == 0 && from.st_ino == to.st_ino &&
           from.st_dev == to.st_dev);
#endif
}

}  // namespace

void WriteRenameScript(const ReportInput& input, OutputBuffer& out) {
  const SpriteSearch& search = input.search;
  DiskText disk(search);
  std::map<std::string, Node> nodes;  // by the path below the items folder, as the disk spells it
  std::vector<std::string> unpaired;
  size_t caseMismatches = 0;
  for (size_t i = 0; i < search.size(); ++i) {
    const SpriteStatus status = search.Status(i);
    if (status == SpriteStatus::kMissing) continue;
    const bool mismatch = status == SpriteStatus::kCaseMismatch;
    caseMismatches += mismatch ? 1 : 0;
    const std::string file = search.File(i);
    const std::string spelt = std::string(search.SpriteNameText(i)).append(kSpriteExtension);
    const auto onDisk = Components(file);
    const auto inTable = Components(spelt);
    const uint32_t line = search.Table().LineList[i];
    if (!onDisk || !inTable || onDisk->size() != inTable->size()) {
      if (mismatch) {
        unpaired.push_back("# line " + std::to_string(line) + ": " + QuotedInComment(spelt) +
                           " is " + QuotedInComment(file) +
                           " on disk, whose folders do not pair with the table's: left alone");
      }
      continue;
    }
    std::string path;
    for (size_t d = 0; d < onDisk->size(); ++d) {
      const std::string& name = (*onDisk)[d];
      std::string parent = path;
      path += path.empty() ? "" : "/";
      path += name;
      Node& node = nodes[path];
      node.depth = d;
      node.parent = parent;
      node.name = name;
      // A found entry wants each part as it is; a case mismatch wants the
      // parts that read otherwise as the table spells them.
      const std::string& want =
          mismatch && disk.Shown(name) != (*inTable)[d] ? (*inTable)[d] : name;
      node.wanted.emplace(want, line);
    }
  }

  std::vector<Rename> renames;
  // The folder the script goes to when it is given none, whatever folder it runs in.
  std::string folder(input.itemsSpelling);
  if (!folder.empty()) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(FileSystemPathOf(folder), error);
    if (!error) folder = SlashedSpellingOf(absolute.lexically_normal());
  }
  const auto inFolder = [&folder](const std::string& relative) {
    std::string full = folder;
    full += '/';
    full += relative;
    return full;
  };
  for (const auto& entry : nodes) {
    const std::string& path = entry.first;
    const Node& node = entry.second;
    if (node.wanted.size() == 1 && node.wanted.begin()->first == node.name) continue;
    const std::string prefix = node.parent.empty() ? "" : node.parent + "/";
    Rename rename{node.depth, path, {}, {}};
    if (node.wanted.size() > 1) {
      std::string reason = "wanted as";
      bool first = true;
      for (const auto& [spelling, line] : node.wanted) {
        reason += first ? " " : " and as ";
        first = false;
        reason += QuotedInComment(spelling) + " (line " + std::to_string(line) + ")";
      }
      rename.to = prefix + std::find_if(node.wanted.begin(), node.wanted.end(), [&](const auto& w) {
                             return w.first != node.name;
                           })->first;
      rename.reason = reason;
    } else {
      rename.to = prefix + node.wanted.begin()->first;
      if (rename.to.find('\0') != std::string::npos) {
        rename.reason = "the table's name holds a NUL byte";
      } else if (OtherEntryAt(inFolder(rename.to), inFolder(path))) {
        rename.reason = QuotedInComment(rename.to) + " exists already";
      }
    }
    renames.push_back(std::move(rename));
  }
  // Two renames to one name in the same folder: neither runs.
  std::map<std::string, size_t> targets;
  for (const Rename& rename : renames) ++targets[rename.to];
  for (Rename& rename : renames) {
    if (rename.reason.empty() && targets[rename.to] > 1) {
      rename.reason = "another rename wants " + QuotedInComment(rename.to) + " too";
    }
  }
  // Deepest first: a folder's files are renamed while it keeps its old name.
  std::sort(renames.begin(), renames.end(), [](const Rename& a, const Rename& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.from < b.from;
  });
  size_t runs = 0;
  for (const Rename& rename : renames) runs += rename.reason.empty() ? 1 : 0;

  out.Append("#!/bin/sh\n# zelbrin-check: renames the files and folders that the table names in\n");
  out.Append("# another case to the table's spelling, for case-sensitive systems.\n# ");
  out.AppendNumber(caseMismatches);
  out.Append(" case-mismatch entries; ");
  out.AppendNumber(runs);
  out.Append(runs == 1 ? " rename, " : " renames, ");
  out.AppendNumber(renames.size() - runs + unpaired.size());
  out.Append(" left out (commented out, with the reason).\n");
  out.Append("# Usage: sh SCRIPT [FOLDER]   FOLDER: the items folder (default: the one checked)\n");
  out.Append("# mv -n never replaces a file; nothing else is changed.\n");
  out.Append("if [ $# -gt 0 ]; then cd -- \"$1\" || exit 1; else cd -- ");
  out.Append(Quoted(folder.empty() ? "." : folder));
  out.Append(" || exit 1; fi\n");
  for (const Rename& rename : renames) {
    if (rename.reason.empty()) {
      out.Append("mv -n -- ");
      out.Append(Quoted(rename.from));
      out.Append(' ');
      out.Append(Quoted(rename.to));
    } else {
      out.Append("# mv -n -- ");
      out.Append(QuotedInComment(rename.from));
      out.Append(' ');
      out.Append(QuotedInComment(rename.to));
      out.Append("   # left out: ");
      out.Append(rename.reason);
    }
    out.Append('\n');
  }
  for (const std::string& line : unpaired) {
    out.Append(line);
    out.Append('\n');
  }
}

}  // namespace zelbrin
