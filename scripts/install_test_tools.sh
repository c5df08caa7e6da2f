#!/usr/bin/env bash
# Installs the tools from npm that the tests use, at pinned versions, into a
# folder of the build, when they are not there yet:
#   scripts/install_test_tools.sh PREFIX
# gives PREFIX/node_modules/.bin/sarif-multitool, the SARIF validator that the
# tests of --format sarif run. Needs node and npm (scripts/install_packages.sh).
set -euo pipefail
prefix=${1:?usage: install_test_tools.sh PREFIX}
version=5.7.0
tool=$prefix/node_modules/.bin/sarif-multitool
stamp=$prefix/sarif-multitool-$version
[ -x "$tool" ] && [ -e "$stamp" ] && exit 0
echo "install_test_tools.sh: installing @microsoft/sarif-multitool@$version into $prefix"
mkdir -p "$prefix"
# The platform package is named as well, so that its version is pinned too.
npm install --prefix "$prefix" --no-audit --no-fund --no-save --loglevel=error \
  "@microsoft/sarif-multitool@$version" "@microsoft/sarif-multitool-linux@$version"
# npm may leave the binary's postinstall chmod unrun.
chmod u+x "$prefix/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
touch "$stamp"
