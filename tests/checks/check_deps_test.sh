#!/bin/sh
# tools/check-deps against stand-ins for apt-get, sudo and id: for each case the commands it
# ran and its exit status. Every case runs with a PATH that holds only the stand-ins and with
# HOBBYDEX_INSTALL cleared (set only where a case sets it), so no case can reach the real
# apt-get. The probed files live in a tree of their own: the build list lacks libcups2-dev.
set -u
check=$1
script_bin=$(command -v script)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/bin
tree=$work/root
mkdir -p "$stubs" "$tree/usr/include/ncursesw"
: >"$tree/usr/include/sqlite3.h"
: >"$tree/usr/include/ncursesw/ncurses.h"
for c in cmake g++ make; do printf '#!/bin/sh\n' >"$stubs/$c"; done

# id -u: the user id the case sets.
cat >"$stubs/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
# sudo VAR=VALUE... COMMAND...: logged, then run with the variables set.
cat >"$stubs/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$STUB_LOG"
while :; do
  case "$1" in
    *=*) export "$1"; shift ;;
    *) break ;;
  esac
done
STUB_SUDO=1 exec "$@"
STUB
# apt-get: logged with how it ran (as root or through sudo, the frontend). STUB_APT says how it
# behaves: ok; nocandidate (no candidate until `apt-get update` ran); broken (install fails).
cat >"$stubs/apt-get" <<'STUB'
#!/bin/sh
how=user
[ "$STUB_UID" = 0 ] && how=root
[ -n "${STUB_SUDO:-}" ] && how=sudo
echo "apt-get $* [$how ${DEBIAN_FRONTEND:-}]" >>"$STUB_LOG"
case "$1" in
  update) : >"$STUB_STATE/updated"; exit 0 ;;
esac
if [ "$STUB_APT" = nocandidate ] && [ ! -e "$STUB_STATE/updated" ]; then
  echo "E: Package 'libcups2-dev' has no installation candidate" >&2
  exit 100
fi
if [ "$STUB_APT" = broken ] && [ "$2" = -y ]; then
  echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2
  exit 100
fi
exit 0
STUB
chmod +x "$stubs"/*

failures=0
simulate="apt-get install -s libcups2-dev [root ]"
simulate_user="apt-get install -s libcups2-dev [user ]"
install="install -y --no-install-recommends -o DPkg::Lock::Timeout=300 libcups2-dev"

# expect NAME UID TERMINAL INSTALL APT STATUS LOG: runs check-deps on the build list as user
# UID, on a terminal answering TERMINAL ("-" for none) with HOBBYDEX_INSTALL=INSTALL ("-" for
# unset) and apt-get behaving as APT; expects exit STATUS and exactly the commands LOG.
expect() {
  name=$1 uid=$2 answer=$3 install_var=$4 apt=$5 status=$6 log=$7
  rm -rf "$work/state" && mkdir "$work/state"
  : >"$work/log"
  set -- PATH="$stubs" HOBBYDEX_DEPS_ROOT="$tree" STUB_UID="$uid" STUB_APT="$apt" \
    STUB_LOG="$work/log" STUB_STATE="$work/state"
  [ "$install_var" = - ] || set -- "$@" HOBBYDEX_INSTALL="$install_var"
  if [ "$answer" = - ]; then
    env -i "$@" "$check" build </dev/null >"$work/out" 2>&1
  else
    printf '%s\n' "$answer" | env -i "$@" "$script_bin" -qec "$check build" /dev/null >"$work/out" 2>&1
  fi
  got=$?
  if [ "$got" -ne "$status" ]; then
    echo "FAIL: $name: exit $got, expected $status"
    failures=$((failures + 1))
  fi
  if [ "$(cat "$work/log")" != "$log" ]; then
    printf 'FAIL: %s: ran\n%s\nexpected\n%s\n' "$name" "$(cat "$work/log")" "$log"
    failures=$((failures + 1))
  fi
  if ! grep -q "apt-get install libcups2-dev" "$work/out"; then
    printf 'FAIL: %s: the missing package is not named:\n%s\n' "$name" "$(cat "$work/out")"
    failures=$((failures + 1))
  fi
  if [ "$answer" != - ] && ! grep -q 'Install them now? \[Y/n\]' "$work/out"; then
    printf 'FAIL: %s: no question on the terminal:\n%s\n' "$name" "$(cat "$work/out")"
    failures=$((failures + 1))
  fi
}

expect "root, yes on the terminal" 0 y - ok 0 "$simulate
apt-get $install [root noninteractive]"
expect "root, Enter on the terminal" 0 "" - ok 0 "$simulate
apt-get $install [root noninteractive]"
expect "root, no on the terminal" 0 n - ok 1 ""
expect "not root, through sudo" 1000 y - ok 0 "$simulate_user
sudo DEBIAN_FRONTEND=noninteractive apt-get $install
apt-get $install [sudo noninteractive]"
expect "no terminal, HOBBYDEX_INSTALL unset" 0 - - ok 1 ""
expect "no terminal, HOBBYDEX_INSTALL=0" 0 - 0 ok 1 ""
expect "no terminal, HOBBYDEX_INSTALL=1" 0 - 1 ok 0 "$simulate
apt-get $install [root noninteractive]"
expect "no candidate until update" 1000 - 1 nocandidate 0 "$simulate_user
sudo DEBIAN_FRONTEND=noninteractive apt-get update
apt-get update [sudo noninteractive]
sudo DEBIAN_FRONTEND=noninteractive apt-get $install
apt-get $install [sudo noninteractive]"
expect "install failing for good" 0 - 1 broken 1 "$simulate
apt-get $install [root noninteractive]"

# Not root and no sudo: the line to run as root, nothing run, nothing asked.
mv "$stubs/sudo" "$work/sudo"
: >"$work/log"
printf 'y\n' | env -i PATH="$stubs" HOBBYDEX_DEPS_ROOT="$tree" STUB_UID=1000 STUB_APT=ok \
  STUB_LOG="$work/log" "$script_bin" -qec "$check build" /dev/null >"$work/out" 2>&1
got=$?
if [ "$got" -ne 1 ] || [ -s "$work/log" ] || ! grep -q "Install them as root with:" "$work/out" ||
  grep -q "Install them now" "$work/out" || ! grep -q "^  apt-get install libcups2-dev" "$work/out"; then
  printf 'FAIL: no sudo: exit %s, ran "%s", said\n%s\n' "$got" "$(cat "$work/log")" "$(cat "$work/out")"
  failures=$((failures + 1))
fi
mv "$work/sudo" "$stubs/sudo"

# Nothing missing: nothing is run, nothing is asked.
: >"$work/log"
mkdir -p "$tree/usr/include/cups" && : >"$tree/usr/include/cups/cups.h"
env -i PATH="$stubs" HOBBYDEX_DEPS_ROOT="$tree" STUB_UID=0 STUB_APT=ok STUB_LOG="$work/log" \
  "$check" build </dev/null >"$work/out" 2>&1
got=$?
if [ "$got" -ne 0 ] || [ -s "$work/out" ] || [ -s "$work/log" ]; then
  echo "FAIL: nothing missing: exit $got, said '$(cat "$work/out")', ran '$(cat "$work/log")'"
  failures=$((failures + 1))
fi

# --yes (make deps) installs without asking, also without a terminal; the package list
# names dpkg-dev and file.
: >"$work/log"
env -i PATH="$stubs" HOBBYDEX_DEPS_ROOT="$tree" STUB_UID=0 STUB_APT=ok STUB_LOG="$work/log" \
  STUB_STATE="$work/state" "$check" --yes build package </dev/null >"$work/out" 2>&1
got=$?
want="apt-get install -s dpkg-dev file [root ]
apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 dpkg-dev file [root noninteractive]"
if [ "$got" -ne 0 ] || [ "$(cat "$work/log")" != "$want" ]; then
  echo "FAIL: --yes: exit $got, ran '$(cat "$work/log")'"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "check-deps: every case as expected"
exit "$failures"
