#!/bin/sh
# The include check finds each kind of wrong include in a small tree of its own, and passes a
# tree whose includes all point down.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# expect STATUS FILE TEXT: a tree holding only FILE (TEXT its content) gives exit STATUS.
expect() {
  rm -rf "$tree/src"
  mkdir -p "$tree/src/$(dirname "$2")"
  printf '%s\n' "$3" >"$tree/src/$2"
  "$check" "$tree" >/dev/null 2>&1
  got=$?
  if [ "$got" -ne "$1" ]; then
    echo "FAIL: $2 with '$3': exit $got, expected $1"
    failures=$((failures + 1))
  fi
}

expect 0 cards/a.cpp '#include "lookups/lookups.h"'
expect 0 shell/a.cpp '#include "cards/cards.h"'
expect 0 platform/store_codec.cpp '#include <sqlite3.h>'
expect 0 platform/terminal.cpp '#include <ncurses.h>'
expect 0 platform/a_test.cpp '#include "shell/shell.h"'
expect 0 testing/a.h '#include "shell/shell.h"'
expect 1 platform/a.cpp '#include "data/files.h"'
expect 1 patterns/a.h '  #  include "lookups/lookups.h"'
expect 1 reports/a.h '#include "testing/scenario.h"'
expect 1 data/a.cpp '#include <sqlite3.h>'
expect 1 platform/screen.cpp '#include <ncurses.h>'
expect 1 shell/a.cpp '#include <ncursesw/ncurses.h>'

[ "$failures" -eq 0 ] && echo "check-layers: every case as expected"
exit "$failures"
