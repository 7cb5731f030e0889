#!/bin/sh
# SET CHECKLISTS on the real program and the demo collection: F7 on the main menu opens the
# checklist's form at once (there is none yet); a checklist of the demo's largest set is added
# through it, and its row shows the numbers owned as this test counts them from the data file
# with sqlite3; Enter opens its grid; the first missing number gets a want with a price, shown
# on the message row, counted in the cost to finish, and kept in WANTS.DAT; F5 prints the want
# list (HOBBYDEX_PRINTER a file) with that want on its line.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/demo"
"$DEMO" "$dir" >/dev/null

set_row=$(sqlite3 -separator '|' "$dir/CARDFILE.DAT" \
  "SELECT CATEGORY, ISSUECOMPANY, ISSUEYEAR FROM records GROUP BY 1, 2, 3
   ORDER BY count(*) DESC, 1, 2, 3 LIMIT 1")
cat=$(echo "$set_row" | cut -d'|' -f1)
company=$(echo "$set_row" | cut -d'|' -f2)
year=$(echo "$set_row" | cut -d'|' -f3)
of_set="CATEGORY = '$cat' AND ISSUECOMPANY = '$(echo "$company" | sed "s/'/''/g")' AND ISSUEYEAR = $year"
# The numbers 1-800 the set's cards own: card numbers of digits only, compared without their
# leading zeros.
owned_numbers=$(sqlite3 "$dir/CARDFILE.DAT" \
  "SELECT DISTINCT CAST(CARDNUMBER AS INTEGER) FROM records WHERE $of_set
   AND CARDNUMBER NOT GLOB '*[^0-9]*' AND CAST(CARDNUMBER AS INTEGER) BETWEEN 1 AND 800")
owned=$(echo "$owned_numbers" | grep -c . || true)
missing=$((800 - owned))
per_cent=$(((owned * 200 + 800) / 1600))
first_missing=1
while echo "$owned_numbers" | grep -qx "$first_missing"; do first_missing=$((first_missing + 1)); done
row() { printf '%-30s %4d %5d %3d%% %s' "E2E SET" "$owned" 800 "$per_cent" "$1"; }

printed="$E2E_WORK/wants.prn"
start_pane "$dir"
tm send-keys "export HOBBYDEX_PRINTER='$printed'" Enter
start_program
tm send-keys F7
wait_for "SET CHECKLISTS"
wait_for "Card numbers, e.g. 1-660, 661T-792T, U1-U132:"
tm send-keys -l "e2e set"
tm send-keys Enter
tm send-keys -l "$cat"
tm send-keys Enter
tm send-keys -l "$company"
tm send-keys Enter
tm send-keys -l "$year"
tm send-keys Enter Enter
tm send-keys -l "1-800"
tm send-keys F10
wait_for "$(row "\$0.00 (0 of $missing priced)")"

# The grid: its title counts the numbers owned; the cursor goes to the first missing number.
tm send-keys Enter
wait_for "$owned of 800 owned ($per_cent%)"
i=1
while [ "$i" -lt "$first_missing" ]; do
  tm send-keys Right
  i=$((i + 1))
done
wait_for "$first_missing  MISSING  (no want: ENTER adds one)"
tm send-keys Enter
wait_for "WANTED CARD"
tm send-keys -l "e2e player"
tm send-keys Enter
tm send-keys -l "12.50"
tm send-keys F10
wait_for "$first_missing  MISSING  WANT: E2E PLAYER  \$12.50"

# F5: the pop-up of the printouts; Enter takes the want list, of this checklist.
tm send-keys F5
wait_for "TRADE LIST"
tm send-keys Enter
i=0
while ! grep -qa "E2E PLAYER" "$printed" 2>/dev/null; do
  i=$((i + 1))
  [ "$i" -gt 150 ] && fail "the want list was not printed to $printed"
  sleep 0.1
done
# The number in columns 5-8, the player 11-40, the price 42-50.
line=$(tr -d '\r' <"$printed" | grep -a "E2E PLAYER" | sed 's/ *$//')
[ "$line" = "$(printf '    %-4s  %-30s %9s' "$first_missing" "E2E PLAYER" "12.50")" ] ||
  fail "the want's line is '$line'"
grep -qa "HOBBYDEX WANT LIST" "$printed" || fail "the printout has no title"
grep -qa "Checklist: E2E SET" "$printed" || fail "the printout is not of the one checklist"
wait_for "$first_missing  MISSING  WANT: E2E PLAYER  \$12.50"

# Back in the list the want counts in the cost to finish; the want is in WANTS.DAT.
tm send-keys Escape
wait_for "$(row "\$12.50 (1 of $missing priced)")"
tm send-keys Escape
wait_for "Work on....  CARD FILES"
tm send-keys Escape
wait_for "EXIT=0"
want=$(sqlite3 -separator '|' "$dir/WANTS.DAT" "SELECT CHECKLISTNUMBER, CARDNUMBER, PLAYER, PRICE FROM records")
[ "$want" = "1|$first_missing|E2E PLAYER|12.5" ] || fail "WANTS.DAT holds '$want'"
listed=$(sqlite3 -separator '|' "$dir/WANTLIST.DAT" \
  "SELECT CHECKLISTNUMBER, CHECKLISTNAME, CATEGORY, COMPANY, YEAR FROM records")
[ "$listed" = "1|E2E SET|$cat|$company|$year" ] || fail "WANTLIST.DAT holds '$listed'"
check_terminal_sane
