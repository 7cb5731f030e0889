#!/bin/sh
# SIGTERM, SIGHUP and SIGINT (sent, or typed as Ctrl-C) end the program while a form is half
# filled in, and so does the terminal going away: the exit code is 128 + the signal number, the
# terminal is sane again, and the next start opens the collection cleanly with nothing of the
# form written.
BIN=$1
. "$(dirname "$0")/lib.sh"

keys() { tm send-keys "$@"; }
text() { tm send-keys -l "$1"; }

# The pid of the program that the pane's shell runs.
program_pid() {
  shell=$(tm display-message -p '#{pane_pid}')
  pid=$(pgrep -P "$shell" -f "$BIN" | head -n 1)
  [ -n "$pid" ] || fail "the program's process was not found"
  echo "$pid"
}

# From the main menu: the empty teams table opens its add form at once; half a name is typed.
half_a_team() {
  keys Down Down Down Enter
  wait_for "Record will be Added"
  wait_for "Enter SPORTS TEAM Name"
  text "yank"
  wait_for "YANK"
}

# Nothing was left half written: no journal of an unfinished write lies beside the files.
no_journal() {
  if ls "$1" | grep -q -e '-journal$' -e '-mj'; then
    fail "a journal was left in the collection: $(ls "$1" | tr '\n' ' ')"
  fi
}

# The next start shows the main menu and no stop box, and the teams table is still empty (it
# opens on its add form again, without the half-typed name).
reopens_without_the_team() {
  tm send-keys "clear" Enter
  start_program
  pane | grep -qF "Work on....  CARD FILES" || fail "the main menu is not shown after the restart"
  pane | grep -qF "STOPPED" && fail "the restart stopped"
  keys Down Down Down Enter
  wait_for "Record will be Added"
  pane | grep -qF "YANK" && fail "the half-typed team was written"
  keys Escape
  wait_for "Work on....  CARD FILES"
  keys Escape
  wait_for "EXIT=0"
}

for case in TERM:143 HUP:129 INT:130 Ctrl-C:130; do
  signal=${case%%:*}
  code=${case#*:}
  dir="$E2E_WORK/$signal"
  mkdir -p "$dir"
  start_pane "$dir"
  start_program
  half_a_team
  if [ "$signal" = Ctrl-C ]; then
    keys C-c
  else
    kill -s "$signal" "$(program_pid)"
  fi
  wait_for "EXIT=$code"
  check_terminal_sane
  no_journal "$dir"
  reopens_without_the_team
  check_terminal_sane
  echo "$signal: ok"
done

# The terminal goes away (its window is closed) while the form is open: the program ends with
# 129. The pane runs it from a shell of its own that ignores the hangup, so that it can tell
# the exit code.
dir="$E2E_WORK/closed"
mkdir -p "$dir"
tm kill-server 2>/dev/null || true
E2E_PANES=$((E2E_PANES + 1))
E2E_SOCKET="$E2E_BASE-$E2E_PANES"
tm -f /dev/null new-session -d -x 80 -y 25 -c "$dir" \
  "sh -c 'trap \"\" HUP; \"\$0\"; echo \$? > ../closed.code' '$BIN'"
tm set-option -g escape-time 0 >/dev/null
wait_for "HOBBYDEX Version 1.0"
half_a_team
tm kill-server
i=0
while [ ! -s "$E2E_WORK/closed.code" ]; do
  i=$((i + 1))
  [ "$i" -gt 150 ] && fail "the program did not end when its terminal went away"
  sleep 0.1
done
[ "$(cat "$E2E_WORK/closed.code")" = 129 ] ||
  fail "exit code $(cat "$E2E_WORK/closed.code") when the terminal went away, not 129"
no_journal "$dir"
start_pane "$dir"
reopens_without_the_team
check_terminal_sane
echo "closed terminal: ok"
echo "e2e signals: ok"
