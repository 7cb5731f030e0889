#!/bin/sh
# Rows written with the sqlite3 tool whose rowids the program does not make: one beyond 32 bits
# (2^32 + 1, which 32 bits would read as rowid 1) and one with rowid 0. The next start lists
# every card; Enter opens the card highlighted, a save changes that card and a delete removes
# that card, and no other.
BIN=$1
. "$(dirname "$0")/lib.sh"

keys() { tm send-keys "$@"; }
text() { tm send-keys -l "$1"; }
db() { sqlite3 "$dir/$1" "$2"; }

FAR=4294967297
dir="$E2E_WORK/collection"
mkdir -p "$dir"
start_pane "$dir"
start_program
keys Escape
wait_for "EXIT=0"

db CATEGORY.DAT "INSERT INTO records(CATEGORIES, CATCODE) VALUES ('BASEBALL', 'B')"
db CARDCOMP.DAT "INSERT INTO records(CARDCOMPANY) VALUES ('FLEER'), ('TOPPS')"
db TEAMS.DAT "INSERT INTO records(TEAMS) VALUES ('SOX'), ('CUBS')"
db GRADES.DAT "INSERT INTO records(GRADING, GRADECODE) VALUES ('MINT', 'MT')"
columns="rid, RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, LASTNAME, FIRSTNAME,
  CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE"
db CARDFILE.DAT "INSERT INTO records($columns) VALUES
  (1, 1, 'B', 1987, 'TOPPS', '12', 'ADAMS', 'ANN', 'CUBS', 'MT', 1990, 1.5, 'BOX1', 2.5),
  ($FAR, 2, 'B', 1991, 'FLEER', '34', 'BAKER', 'BOB', 'SOX', 'MT', 1992, 3.25, 'BOX2', 4.75),
  (0, 3, 'B', 1993, 'TOPPS', '56', 'CARTER', 'CY', 'CUBS', 'MT', 1994, 5, 'BOX3', 6)"

# The name list: every card, in name order.
open_name_list() {
  tm send-keys "clear" Enter
  start_program
  keys Enter
  wait_for "HOBBYDEX CARD FILES MENU"
  keys Enter
  wait_for "Cards in file is"
}
open_name_list
pane | grep -F "Cards in file is" | grep -qF "3]" || fail "the card count is not 3"
for name in ADAMS BAKER CARTER; do pane | grep -qF "$name" || fail "$name is not listed"; done
[ "$(db CARDFILE.DAT "SELECT count(*) FROM records WHERE rid <= 0")" = 0 ] ||
  fail "the card with rowid 0 kept it"

# Enter on BAKER opens BAKER; a note typed there is saved with BAKER's row.
keys Down Enter
wait_for "Record will be Changed"
pane | grep -qF "Last Name:    BAKER" || fail "Enter on BAKER opened another card"
pane | grep -qF "FLEER" || fail "the form does not show BAKER's company"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do keys Enter; done
text "far note"
keys F10
wait_for "Cards in file is"
[ "$(sqlite3 "$dir/CARDFILE.MEM" "SELECT rid || ':' || note FROM notes")" = "$FAR:FAR NOTE" ] ||
  fail "the note was not saved with BAKER's row: $(sqlite3 "$dir/CARDFILE.MEM" "SELECT * FROM notes")"
[ "$(db CARDFILE.DAT "SELECT LASTNAME FROM records WHERE rid = 1")" = ADAMS ] ||
  fail "ADAMS's row changed"

# Del on BAKER removes BAKER's row only.
keys Delete
wait_for "Press Enter to Delete"
pane | grep -qF "Last Name:    BAKER" || fail "Del on BAKER offered another card"
keys Enter
wait_for "Cards in file is"
[ "$(db CARDFILE.DAT "SELECT group_concat(LASTNAME) FROM (SELECT LASTNAME FROM records ORDER BY LASTNAME)")" = "ADAMS,CARTER" ] ||
  fail "the delete removed another card: $(db CARDFILE.DAT "SELECT rid, LASTNAME FROM records")"
keys C-q
wait_for "HOBBYDEX CARD FILES MENU"
keys C-q C-q
wait_for "EXIT=0"
check_terminal_sane
echo "e2e outside rows: ok"
