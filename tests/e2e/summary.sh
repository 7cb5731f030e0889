#!/bin/sh
# COLLECTION SUMMARY on the real program and the demo collection: F3 on the main menu, the
# query loc="BOX 2", F4 for the summary of the cards found (the query shown, the first team's
# row and the totals row as this test computes them from the data file with sqlite3), Tab and
# Shift-Tab to the years and back, Enter on that team: the summary closes and FIND shows the
# query joined with the team's exact term, its count as the test computes it.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/demo"
"$DEMO" "$dir" >/dev/null

box="WHERE LOCATION = 'BOX 2'"
cents="CAST(round(sum(VALUE) * 100) AS INTEGER), CAST(round(sum(VALUE - COST) * 100) AS INTEGER)"
set -- $(sqlite3 -separator ' ' "$dir/CARDFILE.DAT" "SELECT count(*), $cents FROM records $box")
count=$1 value=$2 gain=$3
[ "$count" -gt 0 ] || fail "the demo's BOX 2 holds no cards"
total_row=$(awk -v n="$count" -v v="$value" -v g="$gain" "$money_awk"'
  BEGIN { printf "%-24s %6s %s %s  100.0", "TOTAL", grouped(n), money(v, 16), money(g, 17) }')
# The first team in the name order (the key's byte order), its cards, value and gain.
first=$(sqlite3 -separator '|' "$dir/CARDFILE.DAT" \
  "SELECT CARDTEAM, count(*), $cents FROM records $box GROUP BY CARDTEAM
   ORDER BY CAST(CARDTEAM AS BLOB) LIMIT 1")
team=$(echo "$first" | cut -d'|' -f1)
first_row=$(echo "$first" | awk -F'|' "$money_awk"'
  { printf "│ %-24.24s %6s %s %s ", $1, grouped($2), money($3, 16), money($4, 17) }')
# The team's exact term: quoted when it holds a blank.
case "$team" in
  *" "*) term="team=\"$team\"" ;;
  *) term="team=$team" ;;
esac
team_count=$(sqlite3 "$dir/CARDFILE.DAT" \
  "SELECT count(*) FROM records $box AND CARDTEAM = '$(echo "$team" | sed "s/'/''/g")'")

start_pane "$dir"
start_program
tm send-keys F3
wait_for "FIND CARDS"
tm send-keys -l 'loc="BOX 2"'
wait_for 'Find: [LOC="BOX 2"'
wait_for "Found [$(printf '%7s' "$(awk -v n="$count" "$money_awk"' BEGIN { print grouped(n) }')")] cards"

tm send-keys F4
wait_for "COLLECTION SUMMARY BY TEAM"
wait_for 'Cards: [LOC="BOX 2"'
wait_for "$total_row"
pane | sed -n 8p | grep -qF -- "$first_row" || fail "the first row is not that of '$team'"
# Tab and Shift-Tab change the grouping on the real terminal too.
tm send-keys Tab
wait_for "COLLECTION SUMMARY BY YEAR "
wait_for "$total_row"
tm send-keys BTab
wait_for "COLLECTION SUMMARY BY TEAM"
pane | sed -n 8p | grep -qF -- "$first_row" || fail "Shift-Tab did not bring the teams back"

tm send-keys Enter
wait_for "Find: [(LOC=\"BOX 2\") $term"
wait_for "Found [$(printf '%7s' "$team_count")] cards"
pane | grep -qF "COLLECTION SUMMARY" && fail "the summary stayed open"

# Esc clears the query, Esc leaves FIND; the main menu comes back and ends with exit code 0.
tm send-keys Escape
wait_for "Find: [      "
tm send-keys Escape
wait_for "Work on....  CARD FILES"
tm send-keys Escape
wait_for "EXIT=0"
check_terminal_sane
