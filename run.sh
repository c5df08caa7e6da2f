#!/usr/bin/env bash
# Builds the GUI (Release, Ninja, in build/) and opens it. On a fresh checkout
# it first writes a Settings.cfg beside the executable that points at the
# sample in examples/, so that "SEARCH" shows it at once.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$repo/build"

"$repo/scripts/install_packages.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBRIN_BUILD_GUI=ON
cmake --build "$build" -j2 --target zelbrin

settings="$build/bin/Settings.cfg"
if [[ ! -e "$settings" ]]; then
  printf '%s\r\n' \
    '//Zelbrin v1.00+ Configuration File' \
    ' ' \
    '//[ S E T T I N G S ]' \
    ' ' \
    "ItemsDirectory=$repo/examples/item" \
    "TableDirectory=$repo/examples/table/idnum2itemresnametable.txt" >"$settings"
fi

exec "$build/bin/zelbrin" "$@"
