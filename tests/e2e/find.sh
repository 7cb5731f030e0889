#!/bin/sh
# FIND CARDS on the real program and the demo collection: F3 on the main menu, the query
# loc="BOX 2" typed, the number of cards and their cost and value as this test computes them
# from the data file with sqlite3, F6 to the value order (the most valuable card of the box on
# the first row), Enter opens that card in the card form, and F5 prints the found cards: the
# printer's bytes, made here from the same rows, compared byte for byte.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/demo"
"$DEMO" "$dir" >/dev/null
printer="$E2E_WORK/printer.bin"
export HOBBYDEX_PRINTER="$printer"

box="WHERE LOCATION = 'BOX 2'"
totals=$(sqlite3 -separator ' ' "$dir/CARDFILE.DAT" \
  "SELECT count(*), CAST(round(sum(COST) * 100) AS INTEGER), CAST(round(sum(VALUE) * 100) AS INTEGER) FROM records $box")
set -- $totals
count=$1 cost=$2 value=$3
[ "$count" -gt 12 ] || fail "the demo's BOX 2 holds $count cards: too few for this test"
found_line=$(awk -v n="$count" -v c="$cost" -v v="$value" "$money_awk"'
  BEGIN { printf "Found [%7s] cards   Cost [%s]   Value [%s]", grouped(n), money(c, 16), money(v, 16) }')
rows=$(sqlite3 -separator '|' "$dir/CARDFILE.DAT" \
  "SELECT LASTNAME, FIRSTNAME, ISSUEYEAR, ISSUECOMPANY, CARDNUMBER, CARDGRADE, LOCATION,
          CAST(round(VALUE * 100) AS INTEGER), RECORDNUMBER
   FROM records $box ORDER BY VALUE DESC, LASTNAME, FIRSTNAME, ISSUEYEAR, RECORDNUMBER")
top_name=$(echo "$rows" | head -1 | cut -d'|' -f1)
top_rin=$(echo "$rows" | head -1 | cut -d'|' -f9)

start_pane "$dir"
start_program
tm send-keys F3
wait_for "FIND CARDS"
wait_for "ORDER: NAME"
tm send-keys -l 'loc="BOX 2"'
wait_for 'Find: [LOC="BOX 2"'
wait_for "$found_line"

tm send-keys F6
wait_for "ORDER: VALUE, HIGH TO LOW"
pane | sed -n 9p | grep -qF "│ $(printf '%-15.15s' "$top_name") " || fail "the first row is not $top_name's"

tm send-keys Enter
wait_for "Record will be Changed"
wait_for "$(awk -v r="$top_rin" "$money_awk"' BEGIN { printf "(RIN %6s )", grouped(r) }')"
tm send-keys Escape
wait_for "$found_line"

# The printout as the program prints it: the single CR, the page header, a line a card, the
# totals band, and the footer padded to the end of the 66-line page.
expected="$E2E_WORK/expected.bin"
today=$(date '+%B %-d, %Y')
echo "$rows" | awk -F'|' -v today="$today" -v n="$count" -v c="$cost" -v v="$value" "$money_awk"'
  function line(s) { printf "%s\r\n", s }
  BEGIN {
    printf "\r"
    line(sprintf("    %-20s%46s%-4s %3d", "HOBBYDEX FOUND CARDS", "", "PAGE", 1))
    line(sprintf("    %-21s%25s%-27s", today, "", "Order: VALUE, HIGH TO LOW"))
    line(sprintf("    %-70s", "loc=\"BOX 2\""))
    printf "\r\n"
    line("    Last Name       First      Year Company      No.  Gr Location       Value")
    line("    -------------------------------------------------------------------------")
    printf "\r\n"
  }
  {
    line(sprintf("    %-15.15s %-10.10s %4d %-12.12s %-4.4s %-2.2s %-10.10s %s",
                 $1, $2, $3, $4, $5, $6, $7, money($8, 9)))
    body++
  }
  END {
    line("    -------------------------------------------------------------------------")
    line("             Cards                Cost               Value               Gain")
    line(sprintf("           %7s   %s   %s  %s", grouped(n), money(c, 17), money(v, 17), money(v - c, 17)))
    body += 3
    printf "\r"
    for (i = body; i < 53; i++) printf "\n"
    printf "\r\n\n\n\n\n\n\r"
  }' > "$expected"
# The query line as typed shows upper case: the locator upper-cases what is typed.
sed -i 's/loc="BOX 2"/LOC="BOX 2"/' "$expected"

rm -f "$printer"
tm send-keys F5
i=0
while [ ! -f "$printer" ] || [ "$(wc -c < "$printer")" -lt "$(wc -c < "$expected")" ]; do
  i=$((i + 1))
  [ "$i" -gt 150 ] && break
  sleep 0.1
done
if ! cmp "$expected" "$printer"; then
  od -c "$expected" > "$E2E_WORK/expected.od"
  od -c "$printer" > "$E2E_WORK/printed.od" 2>/dev/null || true
  diff "$E2E_WORK/expected.od" "$E2E_WORK/printed.od" | head -20 >&2 || true
  fail "the printout differs from what the test made"
fi

# Esc clears the query, Esc leaves; the main menu comes back and ends with exit code 0.
tm send-keys Escape
wait_for "Find: [      "
tm send-keys Escape
wait_for "Work on....  CARD FILES"
tm send-keys Escape
wait_for "EXIT=0"
check_terminal_sane
