#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing,
# with apt-get as root or through sudo.
#   scripts/install_packages.sh          the build, the GUI and the tests (Node.js and
#                                        npm too, for scripts/install_test_tools.sh)
#   scripts/install_packages.sh --fuzz   and clang with its sanitizer runtime
#   scripts/install_packages.sh --lint   and clang-format and clang-tidy
#   scripts/install_packages.sh --windows  the Windows cross-build: mingw-w64, GoogleTest's
#                                          source, and Wine to run what it builds
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libgl-dev libuchardet-dev libutf8proc-dev libcli11-dev fonts-dejavu-core
          python3-junitparser help2man dpkg-dev lintian desktop-file-utils appstream)
[ "${1:-}" = --fuzz ] && packages+=(clang libclang-rt-14-dev)
[ "${1:-}" = --lint ] && packages+=(clang-format clang-tidy)
# The tests validate SARIF with a tool from npm (scripts/install_test_tools.sh). A
# Node.js that came from elsewhere brings its own npm, which Debian's would clash with.
if [ -z "${1:-}" ]; then
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
if [ "${1:-}" = --windows ]; then
  # Only what the cross-build and its run under Wine take (CLI11's headers
  # serve every target), and the Linux zelbrin-check its output is compared
  # with: no Qt, no GUI.
  packages=(cmake ninja-build pkg-config python3 g++-mingw-w64-x86-64-posix googletest libcli11-dev
            wine wine64 g++ libuchardet-dev libutf8proc-dev)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install_packages.sh: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
