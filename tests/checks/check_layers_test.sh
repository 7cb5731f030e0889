#!/bin/sh
# The include check finds each kind of wrong include in a small tree of its own, and passes a
# tree whose includes all point down.
set -u
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# expect STATUS FILE TEXT [OTHER]: a tree holding only FILE (TEXT its content), and the empty
# file OTHER when given, gives exit STATUS.
expect() {
  rm -rf "$tree/src"
  mkdir -p "$tree/src/$(dirname "$2")"
  printf '%s\n' "$3" >"$tree/src/$2"
  if [ $# -gt 3 ]; then
    mkdir -p "$tree/src/$(dirname "$4")"
    : >"$tree/src/$4"
  fi
  "$check" "$tree" >/dev/null 2>&1
  got=$?
  if [ "$got" -ne "$1" ]; then
    echo "FAIL: $2 with '$3': exit $got, expected $1"
    failures=$((failures + 1))
  fi
}

expect 0 cards/a.cpp '#include "lookups/lookups.h"'
expect 0 shell/a.cpp '#include "cards/cards.h"'
expect 0 platform/store/codec.cpp '#include <sqlite3.h>'
expect 0 platform/terminal/terminal.cpp '#include <ncurses.h>'
expect 0 platform/ui/a_test.cpp '#include "shell/shell.h"'
expect 0 testing/a.h '#include "shell/shell.h"'
expect 1 platform/ui/a.cpp '#include "data/files.h"'
expect 1 patterns/a.h '  #  include "lookups/lookups.h"'
expect 1 reports/a.h '#include "testing/scenario.h"'
expect 1 data/a.cpp '#include <sqlite3.h>'
expect 1 platform/ui/screen.cpp '#include <ncurses.h>'
expect 1 shell/a.cpp '#include <ncursesw/ncurses.h>'

# The four parts of the platform: ui below, the store, the printer and the terminal beside one
# another above it; each outside library's header only in its own part.
expect 0 platform/store/a.cpp '#include "platform/ui/types.h"'
expect 0 platform/print/a.cpp '#include "platform/ui/window.h"'
expect 0 platform/terminal/a.cpp '#include "platform/ui/backend.h"'
expect 0 data/a.cpp '#include "platform/store/store.h"'
expect 0 reports/a.h '#include "platform/print/printer.h"'
expect 0 main.cpp '#include "platform/terminal/terminal.h"'
expect 1 platform/ui/a.cpp '#include "platform/store/store.h"'
expect 1 platform/ui/a.h '#include "platform/print/printer.h"'
expect 1 platform/store/a.cpp '#include "platform/print/printer.h"'
expect 1 platform/print/a.cpp '#include "platform/terminal/terminal.h"'
expect 1 platform/terminal/a.cpp '#include "platform/store/store.h"'
expect 1 platform/ui/a.cpp '#include <sqlite3.h>'
expect 1 platform/print/a.cpp '#include <sqlite3.h>'
expect 1 platform/terminal/a.cpp '#include <sqlite3.h>'
expect 0 platform/print/spool.cpp '#include <cups/cups.h>'
expect 1 platform/store/a.cpp '#include <cups/cups.h>'
expect 1 reports/a.cpp '#include <cups/cups.h>'
expect 1 platform/store/a.cpp '#include <ncurses.h>'
expect 0 platform/terminal/a.cpp '#include <term.h>'
expect 1 platform/ui/a.cpp '#include <term.h>'

# Headers named by their path from src/: never a relative one, never one from the file's own
# folder, never a file or a header outside the layers.
expect 1 platform/ui/a.cpp '#include "../store/store.h"'
expect 1 data/a.cpp '#include "../platform/store/store.h"'
expect 1 cards/a.cpp '#include "./cards.h"'
expect 1 platform/ui/a.cpp '#include "parts/b.h"' platform/ui/parts/b.h
expect 0 platform/ui/a.cpp '#include "platform/ui/parts/b.h"' platform/ui/parts/b.h
expect 1 platform/a.cpp '#include "platform/ui/screen.h"'
expect 1 data/a.cpp '#include "platform/store.h"'
expect 1 extras/a.cpp '#include "data/files.h"'

# The command line beside the menus under main.cpp; tracking between the cards and the menus.
expect 0 commands/a.cpp '#include "data/files.h"'
expect 0 main.cpp '#include "commands/command_line.h"'
expect 0 main.cpp '#include "shell/shell.h"'
expect 1 shell/a.cpp '#include "commands/command_line.h"'
expect 1 commands/a.h '#include "shell/shell.h"'
expect 1 commands/a.cpp '#include "testing/scenario.h"'
expect 0 tracking/a.cpp '#include "cards/cards.h"'
expect 0 shell/a.cpp '#include "tracking/tracking.h"'
expect 1 cards/a.cpp '#include "tracking/tracking.h"'
expect 1 tracking/a.cpp '#include "shell/shell.h"'
expect 1 data/a.cpp '#include "main.cpp"' main.cpp

[ "$failures" -eq 0 ] && echo "check-layers: every case as expected"
exit "$failures"
