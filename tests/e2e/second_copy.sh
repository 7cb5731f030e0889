#!/bin/sh
# A second copy of the program on a directory that a first copy has open is refused with the
# stop box, and Esc there ends it with exit code 1; the first copy goes on working: it adds a
# team, ends with exit code 0, and the team is there at the next start.
BIN=$1
. "$(dirname "$0")/lib.sh"

keys() { tm send-keys "$@"; }
text() { tm send-keys -l "$1"; }

# Waits until the pane no longer shows a text, up to 15 seconds.
wait_gone() {
  i=0
  while pane | grep -qF -- "$1"; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "the pane still shows '$1'"
    sleep 0.1
  done
}

dir="$E2E_WORK/collection"
mkdir -p "$dir"

# The first copy, at its main menu.
start_pane "$dir"
FIRST=$E2E_SOCKET
start_program

# The second copy, in a pane of its own (on a tmux server of its own, beside the first).
E2E_PANES=$((E2E_PANES + 1))
SECOND="$E2E_BASE-$E2E_PANES"
E2E_SOCKET=$SECOND
tm -f /dev/null new-session -d -x 80 -y 25 -c "$dir" "env PS1='$ ' sh"
tm set-option -g escape-time 0 >/dev/null
tm send-keys "$BIN; echo EXIT=\$?" Enter
wait_for "STOPPED"
# The box shows the message cut to 46 characters: "... FILE IS IN USE" ends in "FILE IS IN".
wait_for "'Cannot Open CARDFILE.DAT - Error: FILE IS IN"
pane | grep -qF "Press Esc to quit program, Enter to continue" || fail "the stop box is not whole"
pane | grep -qF "HOBBYDEX Version 1.0" && fail "the second copy showed the main menu"
keys Escape
wait_for "EXIT=1"
check_terminal_sane

# The first copy works on: the empty teams table opens its add form, the team is saved and
# listed.
E2E_SOCKET=$FIRST
pane | grep -qF "Work on....  CARD FILES" || fail "the first copy's main menu is gone"
keys Down Down Down Enter
wait_for "Record will be Added"
text "cubs"
wait_for "CUBS"
keys Enter
wait_gone "Record will be Added"
pane | grep -qF "│  CUBS" || fail "the first copy does not list the team it saved"
keys Escape
wait_for "Work on....  CARD FILES"
keys Escape
wait_for "EXIT=0"
check_terminal_sane

# The team is there at the next start: the table lists it instead of opening its add form.
tm send-keys "clear" Enter
start_program
keys Down Down Down Enter
wait_for "SPORTS TEAMS"
wait_for "│  CUBS"
pane | grep -qF "Record will be Added" && fail "the team added by the first copy is missing"
keys Escape
wait_for "Work on....  CARD FILES"
keys Escape
wait_for "EXIT=0"
echo "e2e second copy: ok"
