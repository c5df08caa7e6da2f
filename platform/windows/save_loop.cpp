// zelbrin_save_loop SETTINGS FIRST: saves the settings file SETTINGS over and
// over, the two sets of the killed-save test in turn from set FIRST (0 or
// 1), until it is terminated. The child of that test on Windows, which has
// no fork; it exits 3 when a save fails and 2 on bad usage.

#include <string>

#include "tests/saved_sets.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[2]) != "0" && std::string(argv[2]) != "1")) return 2;
  return zelbrin::test_support::SaveUntilKilled(argv[1], argv[2][0] - '0');
}
