#!/bin/sh
# A terminal smaller than 80 x 25 gets a one-line message instead of the screen; made large
# enough, it shows the main menu, which works as usual.
BIN=$1
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/collection"
mkdir -p "$dir"
tm -f /dev/null new-session -d -x 70 -y 20 -c "$dir" "env PS1='$ ' sh"
tm set-option -g escape-time 0 >/dev/null
tm set-option -g window-size manual >/dev/null
tm send-keys "$BIN; echo EXIT=\$?" Enter
wait_for "HOBBYDEX needs a terminal of at least 80 x 25 (now 70 x 20)"
pane | grep -qF "HOBBYDEX Version 1.0" && fail "the screen was drawn in a terminal too small"
tm resize-window -x 80 -y 25
wait_for "HOBBYDEX Version 1.0"
pane | grep -qF "Work on....  CARD FILES" || fail "the main menu is not whole after the resize"
tm send-keys Escape
wait_for "EXIT=0"
check_terminal_sane
echo "e2e small terminal: ok"
