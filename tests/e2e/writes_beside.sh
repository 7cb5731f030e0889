#!/bin/sh
# Changes made with sqlite3 while the program runs, then saves of the program: a card renamed
# and a card added by the tool (numbered one above the highest). Ins offers the number after
# the tool's card, not the tool's own; the save after the rename leaves the keys to be rebuilt,
# so that the next start lists the new name and `check` finds nothing wrong.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/demo"
"$DEMO" "$dir" >/dev/null
cd "$dir"
# The tool waits (up to 10 s) while the program reads, as a user's sqlite3 with .timeout does.
sql() { sqlite3 -cmd ".timeout 10000" CARDFILE.DAT "$1"; }
columns="RECORDNUMBER, CATEGORY, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, LASTNAME, FIRSTNAME,
  CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE"
highest=$(sql "SELECT max(RECORDNUMBER) FROM records")
outside=$((highest + 1))
first=$(sql "SELECT LASTNAME FROM records ORDER BY LASTNAME LIMIT 1")

start_pane "$dir"
start_program
# At the main menu the program holds no lock: the tool's writes go in at once.
sql "UPDATE records SET LASTNAME = 'AABY' WHERE RECORDNUMBER = 1"
sql "INSERT INTO records($columns) SELECT $outside, CATEGORY, ISSUEYEAR, ISSUECOMPANY,
  CARDNUMBER, 'OUTSIDER', FIRSTNAME, CARDTEAM, CARDGRADE, YEARBOUGHT, COST, LOCATION, VALUE
  FROM records WHERE RECORDNUMBER = 2"
tm send-keys Enter
wait_for "HOBBYDEX CARD FILES MENU"
tm send-keys Enter
wait_for "VIEW CARDS BY PLAYER NAME"
tm send-keys IC
wait_for "Record will be Added"
# The form may reach the terminal in more than one write: the number is waited for a moment.
i=0
until pane | grep -qE "\(RIN +$((outside + 1)) \)"; do
  i=$((i + 1))
  [ "$i" -gt 20 ] && fail "Ins did not offer $((outside + 1)), the number after the card the tool added"
  sleep 0.1
done
# A card saved with the number offered (the values of card 2): the program's save, after the
# tool's changes.
for column in CATEGORY ISSUECOMPANY CARDNUMBER ISSUEYEAR CARDGRADE "'NEWMAN'" FIRSTNAME CARDTEAM; do
  tm send-keys -l "$(sql "SELECT $column FROM records WHERE RECORDNUMBER = 2")"
  tm send-keys Enter
done
tm send-keys F10
wait_for "VIEW CARDS BY PLAYER NAME"
tm send-keys C-q
wait_for "HOBBYDEX CARD FILES MENU"
tm send-keys C-q C-q
wait_for "EXIT=0"
[ "$(sql "SELECT count(*) FROM records WHERE RECORDNUMBER = $outside")" = 1 ] ||
  fail "two cards are numbered $outside"

# The next start rebuilds the keys: the renamed card comes first, the check is clean.
tm send-keys "clear" Enter
start_program
tm send-keys Enter
wait_for "HOBBYDEX CARD FILES MENU"
tm send-keys Enter
wait_for "VIEW CARDS BY PLAYER NAME"
pane | sed -n 9p | grep -qF "│    AABY " || fail "the first row is not AABY: $(pane | sed -n 9p)"
tm send-keys C-q
wait_for "HOBBYDEX CARD FILES MENU"
tm send-keys C-q C-q
wait_for "EXIT=0"
"$BIN" check >"$E2E_WORK/check.out" 2>&1 || fail "check: $(cat "$E2E_WORK/check.out")"
echo "e2e writes beside the program: ok ($first was first before)"
