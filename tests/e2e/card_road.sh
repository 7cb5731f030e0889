#!/bin/sh
# The road of one card through the real screens: a category, a company, a team and a grade are
# added through their tables, then a card through the name browser; after a restart the card
# is found again by name.
BIN=$1
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/collection"
mkdir -p "$dir"
start_pane "$dir"
start_program

keys() { tm send-keys "$@"; }
text() { tm send-keys -l "$1"; }

# Adds one lookup entry: the menu item is chosen with Down from the item before it; the empty
# table opens its add form at once; each value is typed and entered; Esc leaves the table.
add_entry() {
  keys Down Enter
  wait_for "Record will be Added"
  shift_title=$1
  shift
  for v in "$@"; do
    text "$v"
    keys Enter
  done
  wait_for "$shift_title"
  keys Escape
  wait_for "Work on....  CARD FILES"
}

add_entry "BASEBALL" "baseball" "b"
add_entry "TOPPS" "topps"
add_entry "CUBS" "cubs"
add_entry "MINT" "mint" "mt"

# The card, through the card files menu and the name browser's add form.
keys Home Enter
wait_for "HOBBYDEX CARD FILES MENU"
keys Enter
wait_for "SPORTS CARD ENTRY FORM"
for v in b topps 12 1987 mt smith john cubs; do
  text "$v"
  keys Enter
done
keys F10
wait_for "SMITH"
pane | grep -qF "JOHN" || fail "the new card is not listed"
keys Escape
wait_for "HOBBYDEX CARD FILES MENU"
keys Escape
wait_for "Work on....  CARD FILES"
keys Escape
wait_for "EXIT=0"

# After a restart the card is still there and found by name.
tm send-keys "clear" Enter
start_program
keys Enter
wait_for "HOBBYDEX CARD FILES MENU"
keys Enter
wait_for "Cards in file is"
text "sm"
wait_for "SMITH"
pane | grep -F "Cards in file is" | grep -qF "1]" || fail "the card count is not 1"
pane | grep -F "SMITH" | grep -qF "1987" || fail "the card's year is not shown"
keys C-q
wait_for "HOBBYDEX CARD FILES MENU"
keys C-q C-q
wait_for "EXIT=0"
check_terminal_sane
echo "e2e card road: ok"
