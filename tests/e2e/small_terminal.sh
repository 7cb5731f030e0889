#!/bin/sh
# A terminal smaller than 80 x 25 gets a message instead of the screen; made large enough, it
# shows the main menu, which works as usual. Made small again, only Ctrl-C ends the program.
BIN=$1
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/collection"
mkdir -p "$dir"
tm -f /dev/null new-session -d -x 70 -y 20 -c "$dir" "env PS1='$ ' sh"
tm set-option -g escape-time 0 >/dev/null
tm set-option -g window-size manual >/dev/null
# The first start, left from the message: the empty directory stays empty (no files, no backup).
tm send-keys "$BIN; echo EXIT=\$?" Enter
wait_for "HOBBYDEX needs a terminal of at least 80 x 25 (now 70 x 20)"
wait_for "Esc or q leaves HOBBYDEX."
sleep 0.5
[ -z "$(ls -A "$dir")" ] || fail "files were made before the first screen: $(ls -A "$dir")"
tm send-keys Escape
wait_for "EXIT=0"
[ -z "$(ls -A "$dir")" ] || fail "files were left by a start that never showed its screen: $(ls -A "$dir")"

tm send-keys "clear; $BIN; echo EXIT=\$?" Enter
wait_for "HOBBYDEX needs a terminal of at least 80 x 25 (now 70 x 20)"
pane | grep -qF "HOBBYDEX Version 1.0" && fail "the screen was drawn in a terminal too small"
tm resize-window -x 80 -y 25
wait_for "HOBBYDEX Version 1.0"
pane | grep -qF "Work on....  CARD FILES" || fail "the main menu is not whole after the resize"
tm send-keys Escape
wait_for "EXIT=0"
check_terminal_sane

# Made small once the screen was shown, only Ctrl-C ends the program, and the message says so.
tm send-keys "clear; $BIN; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
tm resize-window -x 70 -y 20
wait_for "Ctrl-C ends HOBBYDEX."
tm send-keys -H 1b 71
sleep 0.5
pane | grep -qF "EXIT=" && fail "Esc or q ended the program after its screen was shown"
tm send-keys -H 03
wait_for "EXIT=130"
check_terminal_sane
echo "e2e small terminal: ok"
