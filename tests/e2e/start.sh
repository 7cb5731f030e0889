#!/bin/sh
# The program starts in an empty directory, shows the main menu, and Esc or Ctrl-Q end it with
# exit code 0, leaving the terminal sane.
BIN=$1
. "$(dirname "$0")/lib.sh"

for key in Escape C-q; do
  dir="$E2E_WORK/$key"
  mkdir -p "$dir"
  start_pane "$dir"
  start_program
  pane | grep -qF "Work on....  CARD FILES" || fail "main menu items missing"
  pane | grep -qF "ESC = EXIT" || fail "ESC = EXIT missing"
  for f in CARDFILE.DAT CARDFILE.MEM CARDFILE.K01 CARDFILE.K08 GRADES.DAT CARDCOMP.DAT TEAMS.DAT CATEGORY.DAT; do
    [ -f "$dir/$f" ] || fail "$f was not created"
  done
  tm send-keys "$key"
  wait_for "EXIT=0"
  check_terminal_sane
done
# Without a UTF-8 locale the program picks a UTF-8 character type itself: the frames are
# still drawn with their box characters.
dir="$E2E_WORK/c-locale"
mkdir -p "$dir"
start_pane "$dir"
tm send-keys "LC_ALL=C LANG= $BIN; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
pane | grep -qF "╔═══" || fail "box characters missing without a UTF-8 locale"
tm send-keys Escape
wait_for "EXIT=0"
echo "e2e start: ok"
