#!/bin/sh
# Changes made beside the program: a key field changed with sqlite3, a card replaced with
# sqlite3 (deleted and inserted again under its pointer), and an older CARDFILE.DAT restored
# beside newer key files. Each time the next start rebuilds the keys: the name browser shows
# every card at once, in order, and Enter opens the card the row shows.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/demo"
"$DEMO" "$dir" >/dev/null
cd "$dir"
sql() { sqlite3 CARDFILE.DAT "$1"; }

# Starts the program, opens the name browser and checks its first row, then opens that card.
# $1: the last name expected first; $2: that card's record number.
check_first_card() {
  start_pane "$dir"
  start_program
  tm send-keys Enter
  wait_for "HOBBYDEX CARD FILES MENU"
  tm send-keys Enter
  wait_for "VIEW CARDS BY PLAYER NAME"
  pane | grep -qF "KEY FILE MUST BE REBUILT" && fail "the keys were not rebuilt at the start"
  pane | grep -F "Cards in file is" | grep -qF "[   250]" || fail "the card count is not 250"
  row=$(pane | sed -n 9p)
  echo "$row" | grep -qF "│    $1 " || fail "the first row is not $1: $row"
  tm send-keys Enter
  wait_for "SPORTS CARD ENTRY FORM"
  # The form's fields may reach the pane after its title: each is waited for.
  wait_for "Last Name:    $1 "
  i=0
  while ! pane | grep -qE "\(RIN +$2 \)"; do
    i=$((i + 1))
    [ "$i" -gt 50 ] && fail "Enter did not open card $2"
    sleep 0.1
  done
  pane | grep -qF "KEY FILE MUST BE REBUILT" && fail "the card form met a stale key"
  tm send-keys C-q
  wait_for "VIEW CARDS BY PLAYER NAME"
  tm send-keys C-q
  wait_for "HOBBYDEX CARD FILES MENU"
  tm send-keys C-q C-q
  wait_for "EXIT=0"
}

# 1. A key field changed with sqlite3: the last card by name becomes the first.
last=$(sql "SELECT RECORDNUMBER FROM records ORDER BY LASTNAME DESC, rid DESC LIMIT 1")
sql "UPDATE records SET LASTNAME = 'AABY' WHERE RECORDNUMBER = $last"
check_first_card AABY "$last"

# 2. A card replaced: deleted and inserted again with the same pointer and another name.
other=$(sql "SELECT RECORDNUMBER FROM records ORDER BY LASTNAME DESC, rid DESC LIMIT 1")
sql "CREATE TEMP TABLE kept AS SELECT * FROM records WHERE RECORDNUMBER = $other;
     DELETE FROM records WHERE RECORDNUMBER = $other;
     UPDATE kept SET LASTNAME = 'AAAL';
     INSERT INTO records SELECT * FROM kept;"
check_first_card AAAL "$other"

# 3. An older CARDFILE.DAT restored beside newer key files (the start after a change has
# rebuilt them to hold the new name).
cp CARDFILE.DAT "$E2E_WORK/older.DAT"
sql "UPDATE records SET LASTNAME = 'AAAA' WHERE RECORDNUMBER = $last"
check_first_card AAAA "$last"
cp "$E2E_WORK/older.DAT" CARDFILE.DAT
check_first_card AAAL "$other"
echo "e2e outside edits: ok"
