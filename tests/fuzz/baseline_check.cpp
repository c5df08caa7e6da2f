#include "tests/fuzz/baseline_check.h"

#include <stdexcept>
#include <vector>

#include "cli/baseline.h"
#include "tests/fuzz/memory_file.h"

namespace zelbrin::test_support {
namespace {

// Every finding that a baseline holds, as a baseline line, one a line held.
std::vector<std::string> KeysOf(const Baseline& baseline) {
  std::vector<std::string> keys;
  for (const FixedFinding& finding : baseline.Left()) {
    std::string key(KindWord(finding.kind));
    key += '\t';
    AppendBaselineField(key, finding.id);
    key += '\t';
    AppendBaselineField(key, finding.sprite);
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

std::string CheckBaselineBytes(std::string_view bytes) {
  const MemoryFile file(bytes);
  const NativePath path(file.path());
  std::vector<std::string> keys;
  try {
    keys = KeysOf(Baseline::Read(path));
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    if (!message.starts_with(path.Shown() + ":") || message.find('\n') != std::string::npos) {
      return "a refusal that names no line of the file, or takes more than one: " + message;
    }
    return {};
  }
  const MemoryFile written(BaselineText(keys));
  std::vector<std::string> again;
  try {
    again = KeysOf(Baseline::Read(NativePath(written.path())));
  } catch (const std::runtime_error& error) {
    return std::string("the baseline written from it is refused: ") + error.what();
  }
  if (again != keys) return "the baseline written from it holds other findings";
  return {};
}

}  // namespace zelbrin::test_support
