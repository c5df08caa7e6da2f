#!/usr/bin/env bash
# Builds the GUI (Release, Ninja, in build/) and opens it. On a fresh checkout
# it first writes a Settings.cfg beside the executable that points at the
# sample in examples/, so that "SEARCH" shows it at once.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$repo/build"

"$repo/scripts/install_packages.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBRIN_BUILD_GUI=ON
cmake --build "$build" -j2 --target zelbrin zelbrin-check

settings="$build/bin/Settings.cfg"
if [[ ! -e "$settings" ]]; then
  # Written by the program's own writer; the check that follows the save
  # exits 1 because the sample lacks some bitmaps on purpose.
  status=0
  "$build/bin/zelbrin-check" --settings "$settings" --save \
    --items "$repo/examples/item" \
    --table "$repo/examples/table/idnum2itemresnametable.txt" >/dev/null || status=$?
  if (( status > 1 )); then exit "$status"; fi
fi

exec "$build/bin/zelbrin" "$@"
