#!/bin/sh
# A collection on read-only media (a read-only bind mount in a mount namespace of its own):
# check only reads, so it checks every file; export works; backup into the collection says
# why it cannot, and a backup elsewhere works.
set -u
hobbydex=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demo" "$work/coll" >/dev/null || { echo "FAIL: no demo collection"; exit 1; }
if ! unshare --mount --map-root-user true 2>/dev/null; then
  echo "SKIP: no mount namespace can be made here"
  exit 77
fi
cat >"$work/inside.sh" <<'INSIDE'
set -u
hobbydex=$1 work=$2
cd "$work"
mount --bind coll coll && mount -o remount,bind,ro coll || exit 77
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
touch coll/probe 2>/dev/null && fail "the collection is not read-only"

out=$("$hobbydex" check --directory=coll 2>&1); status=$?
[ "$status" -eq 0 ] || fail "check: exit $status: $out"
case "$out" in
  "18 files and "*" cards checked: the collection is sound") ;;
  *) fail "check said: $out" ;;
esac

"$hobbydex" export --directory=coll --output=cards.csv 2>err || fail "export: $(cat err)"
[ -s cards.csv ] || fail "export wrote nothing"

out=$("$hobbydex" backup --directory=coll 2>&1); status=$?
[ "$status" -eq 1 ] || fail "backup into the collection: exit $status"
case "$out" in
  "hobbydex: BACKUP/"*": Read-only file system") ;;
  *) fail "backup said: $out" ;;
esac
"$hobbydex" backup --directory=coll --output="$work/copy" >/dev/null 2>err || fail "backup elsewhere: $(cat err)"
[ -f "$work/copy/CARDFILE.DAT" ] || fail "no backup elsewhere"
exit "$failures"
INSIDE
unshare --mount --map-root-user sh "$work/inside.sh" "$hobbydex" "$work"
status=$?
[ "$status" -eq 0 ] && echo "read-only media: check, export and backup as expected"
exit "$status"
