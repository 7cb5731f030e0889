#!/bin/sh
# The Debian package that make package (and make test, in build-release) builds: its control
# fields and its files, read with dpkg-deb without installing it; the program it holds runs.
set -u
arch=$(dpkg --print-architecture)
deb=$1/hobbydex_1.0-1_$arch.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
dpkg-deb --field "$deb" >"$work/control" || fail "dpkg-deb --field"
field() { sed -n "s/^$1: //p" "$work/control"; }

for expected in "Package: hobbydex" "Version: 1.0-1" "Architecture: $arch" "Section: utils"; do
  grep -qx "$expected" "$work/control" || fail "control lacks '$expected'"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The libraries the program links, each with the version dpkg-shlibdeps found, and libcups,
# which the program loads at its first printout to the spooler and which is named by hand.
depends=$(field Depends)
for lib in libc6 libcups2 libncursesw6 libsqlite3-0 libstdc++6; do
  case ", $depends" in
    *", $lib (>= "*) ;;
    *) fail "Depends lacks $lib: '$depends'" ;;
  esac
done
dpkg-deb --info "$deb" | grep -q "control archive" || fail "dpkg-deb --info"

# The files: the program and its manual page, nothing else.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' >"$work/files"
want="-rwxr-xr-x ./usr/bin/hobbydex
-rw-r--r-- ./usr/share/man/man1/hobbydex.1"
[ "$(cat "$work/files")" = "$want" ] || fail "files are
$(cat "$work/files")
expected
$want"

# The program unpacked from it runs.
dpkg-deb --extract "$deb" "$work/tree" || fail "dpkg-deb --extract"
"$work/tree/usr/bin/hobbydex" --version | grep -qx "hobbydex 1.0" || fail "the packaged program does not run"
readelf -d "$work/tree/usr/bin/hobbydex" | grep -q "NEEDED.*libcups" &&
  fail "the packaged program links libcups (it is to be loaded only at a printout)"
cmp -s "$work/tree/usr/share/man/man1/hobbydex.1" "$(dirname "$0")/../../doc/hobbydex.1" ||
  fail "the packaged manual page is not doc/hobbydex.1"

[ "$failures" -eq 0 ] && echo "package: $deb as expected"
exit "$failures"
