#!/usr/bin/env bash
# Checks Zelbrin as a user gets it, from a built tree:
#   scripts/package_test.sh BUILD           the Debian package (cpack) passes lintian; unpacked
#                                           with dpkg -x, its desktop entry and AppStream data
#                                           validate and its zelbrin-check checks its sample;
#                                           `cmake --install` to a temporary prefix gives a GUI
#                                           that, started from a folder it cannot write and
#                                           closed, keeps its settings in $XDG_CONFIG_HOME
#   scripts/package_test.sh BUILD --system  also installs the package with dpkg -i (as root),
#                                           runs the installed zelbrin-check on the installed
#                                           sample, and removes the package again
# Needs cpack, lintian, dpkg, desktop-file-validate and appstreamcli
# (scripts/install_packages.sh); exits non-zero on any failure.
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD [--system]}" && pwd)
system=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # the GUI below runs as another user when this runs as root
fail() { echo "package_test.sh: $*" >&2; exit 1; }
step() { echo "== package_test.sh: $*"; }

step "the Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null
deb=$(ls "$work"/deb/zelbrin_*.deb)
lintian --fail-on error --info "$deb"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt"

step "unpacked with dpkg -x"
root=$work/root
dpkg -x "$deb" "$root"
for path in usr/bin/zelbrin usr/bin/zelbrin-check usr/share/man/man1/zelbrin-check.1.gz \
            usr/share/applications/org.zelbrin.Zelbrin.desktop \
            usr/share/metainfo/org.zelbrin.Zelbrin.metainfo.xml \
            usr/share/icons/hicolor/48x48/apps/zelbrin.png usr/share/doc/zelbrin/README.md \
            usr/share/doc/zelbrin/copyright usr/share/doc/zelbrin/examples/README.md; do
  [ -e "$root/$path" ] || fail "the package lacks /$path"
done
desktop-file-validate "$root/usr/share/applications/org.zelbrin.Zelbrin.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.zelbrin.Zelbrin.metainfo.xml"
zcat "$root/usr/share/man/man1/zelbrin-check.1.gz" | grep -q -- '--items' ||
  fail "the manual page of zelbrin-check does not list its options"

# The sample has entries without a bitmap: exit 1, and the same report as the
# build's own zelbrin-check gives.
check_sample() {  # zelbrin-check examples-folder -> its CSV on stdout
  local status=0
  "$1" --settings /nonexistent/Settings.cfg --items "$2/item" \
    --table "$2/table/idnum2itemresnametable.txt" --format csv || status=$?
  [ "$status" = 1 ] || fail "$1 on its sample exited $status, not 1"
}
expected=$(cd "$root/usr/share/doc/zelbrin/examples" &&
           check_sample "$build/bin/zelbrin-check" .)
actual=$(cd "$root/usr/share/doc/zelbrin/examples" &&
         check_sample "$root/usr/bin/zelbrin-check" .)
[ "$actual" = "$expected" ] || fail "the unpacked zelbrin-check reports otherwise than the build's"

step "cmake --install, and the GUI's settings in the user's folder"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
home=$work/home
mkdir -p "$home"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  # root may write any folder: the GUI runs as a user that may not write the prefix.
  chown -R 65534:65534 "$home"
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod -R a-w "$prefix/bin"
fi
settings=$home/config/zelbrin/Settings.cfg
# The GUI saves on close; a close before it has shown and loaded saves
# nothing, so a slow start is given longer.
for wait in 2 6 15; do
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    "${run_as[@]}" "$prefix/bin/zelbrin" >"$work/gui.log" 2>&1 &
  gui=$!
  sleep "$wait"
  kill -TERM "$gui"
  status=0
  wait "$gui" || status=$?
  [ -f "$settings" ] && break
done
[ -f "$settings" ] || { cat "$work/gui.log" >&2; fail "no settings in $settings (exit $status)"; }
[ "$status" = 0 ] || fail "the GUI exited $status when asked to close"
[ "$(wc -l <"$settings")" = 6 ] || fail "$settings does not hold the six lines"
[ ! -e "$prefix/bin/Settings.cfg" ] || fail "the GUI wrote into its own folder"
chmod -R u+w "$prefix"

if [ "$system" = --system ]; then
  step "dpkg -i, and the installed zelbrin-check on the installed sample"
  [ "$(id -u)" -eq 0 ] || fail "--system installs the package: run it as root"
  dpkg -i "$deb" >/dev/null
  installed=$(cd /usr/share/doc/zelbrin/examples && check_sample /usr/bin/zelbrin-check .)
  dpkg -r zelbrin >/dev/null
  [ "$installed" = "$expected" ] || fail "the installed zelbrin-check reports otherwise"
fi
step "all passed"
