#!/bin/sh
# Values over time on the real program, its clock set by HOBBYDEX_NOW: five cards imported on
# one day; REVALUE (F9 on the main menu) over them in the company catalogue's order on a later
# day, a new value typed and stored for each, one dropped with Esc, the values the data file
# holds read with sqlite3; a second change of one card on the next day; F8 on that card in the
# name list (its history: the imported value and the two changes) and F8 on the main menu (the
# worth month by month), printed with F5.
BIN=$1
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/collection"
mkdir -p "$dir"
csv="$E2E_WORK/cards.csv"
cat > "$csv" <<'CSV'
RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,CARDGRADE,YEARBOUGHT,COST,LOCATION,VALUE,NOTES
1,B,1987,TOPPS,1,ALPHA,ANN,CUBS,MT,1990,10.00,BOX 1,50.00,
2,F,1990,FLEER,7,BRAVO,BEN,METS,NM,1991,200.00,BOX 1,150.00,
3,B,1985,DONRUSS,44,CHARLIE,CAL,CUBS,EX,1986,5.00,BOX 2,12345.67,
4,B,1987,TOPPS,2,DELTA,DAN,METS,MT,1988,1.00,BOX 2,1.00,
5,B,1989,UPPER DECK,1,ECHO,EVE,CUBS,NM,1990,3.00,BOX 2,10.00,
CSV
(cd "$dir" && HOBBYDEX_NOW=2026-11-02-120000 "$BIN" import --add-lookups "$csv") >/dev/null ||
  fail "the cards were not imported"
printer="$E2E_WORK/printer.bin"
export HOBBYDEX_PRINTER="$printer"

# Starts the program on a day and waits for the main menu.
start_on() {
  tm send-keys "clear; HOBBYDEX_NOW=$1-120000 $BIN; echo EXIT=\$?" Enter
  wait_for "HOBBYDEX Version 1.0"
}

# Waits until row $1 of the pane shows a text, up to 15 seconds.
wait_row() {
  i=0
  while ! pane | sed -n "$1p" | grep -qF -- "$2"; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "row $1 never showed '$2'"
    sleep 0.1
  done
}

values() {
  sqlite3 -separator ' ' "$dir/CARDFILE.DAT" \
    "SELECT RECORDNUMBER, CAST(round(VALUE * 100) AS INTEGER) FROM records ORDER BY RECORDNUMBER" |
    tr '\n' ' '
}

start_pane "$dir"
start_on 2026-12-20
tm send-keys F9
wait_for "REVALUE CARDS"
# The company catalogue's order: DONRUSS, FLEER, TOPPS #1, TOPPS #2, UPPER DECK.
pane | sed -n 9p | grep -qF "DONRUSS         1985 44    B  CHARLIE" || fail "the first row is not DONRUSS's"
pane | sed -n 13p | grep -qF "UPPER DECK      1989 1     B  ECHO" || fail "the last row is not UPPER DECK's"

# DONRUSS 12,000.00; FLEER 175.50; TOPPS #1 typed and dropped with Esc, then Enter moves on;
# TOPPS #2 0.75; UPPER DECK 99,999.99.
tm send-keys -l "12000"
tm send-keys Enter
wait_for "12,000.00"
tm send-keys -l "175.5"
tm send-keys Enter
wait_for "175.50"
tm send-keys -l "999"
wait_row 11 "50.00 999"
# Esc alone (an Esc that a key follows at once is read as Alt and that key).
tm send-keys Escape
wait_row 11 "50.00           │"
tm send-keys Enter
tm send-keys -l ".75"
tm send-keys Enter
wait_for "0.75"
tm send-keys -l "99999.99"
tm send-keys Enter
wait_for "99,999.99"
[ "$(values)" = "1 5000 2 17550 3 1200000 4 75 5 9999999 " ] || fail "the values stored are $(values)"

# Letters find a company: the bar goes to it, and the value typed is the company's first card's.
tm send-keys -l "top"
wait_for "Company: [TOP"
tm send-keys -l "60"
tm send-keys Enter
wait_for "    60.00"
[ "$(values)" = "1 6000 2 17550 3 1200000 4 75 5 9999999 " ] || fail "the values stored are $(values)"

tm send-keys Escape
wait_for "Work on....  CARD FILES"
tm send-keys Escape
wait_for "EXIT=0"

# The next day DONRUSS's card goes up again.
start_on 2026-12-21
tm send-keys F9
wait_for "REVALUE CARDS"
tm send-keys -l "13000"
tm send-keys Enter
wait_for "13,000.00"
tm send-keys Escape
wait_for "Work on....  CARD FILES"

# F8 on the card in the name list (ALPHA, BRAVO, CHARLIE): the imported value and two changes.
tm send-keys Enter
wait_for "HOBBYDEX CARD FILES MENU"
tm send-keys Enter
wait_for "VIEW CARDS BY PLAYER NAME"
tm send-keys Down Down
tm send-keys F8
wait_for "VALUE HISTORY"
wait_for "CHARLIE, CAL  1985 DONRUSS #44"
wait_for "Cost      5.00   Bought 1986   Gain  12,995.00"
wait_row 9 "│ 2026-11-02  12,345.67                               │"
wait_row 10 " 2026-12-20  12,000.00    -345.67          -2.8%"
wait_row 11 " 2026-12-21  13,000.00   1,000.00           8.3%"
tm send-keys Escape
wait_for "VIEW CARDS BY PLAYER NAME"
tm send-keys Escape
wait_for "HOBBYDEX CARD FILES MENU"
tm send-keys Escape
wait_for "Work on....  CARD FILES"

# F8 on the main menu: December, then November (the import's figures), the bars scaled to
# December's value.
tm send-keys F8
wait_for "COLLECTION WORTH BY MONTH"
wait_row 9 "2026-12       5         219.00     113,236.24     113,017.24 ████████████"
wait_row 10 "2026-11       5         219.00      12,556.67      12,337.67 █▌"
rm -f "$printer"
tm send-keys F5
i=0
while ! grep -q "2026-11" "$printer" 2>/dev/null; do
  i=$((i + 1))
  [ "$i" -gt 150 ] && fail "the worth was not printed"
  sleep 0.1
done
grep -qF "HOBBYDEX COLLECTION WORTH BY MONTH" "$printer" || fail "the printout has no title"
for l in "    2026-12      5           219.00       113,236.24        113,017.24" \
  "    2026-11      5           219.00        12,556.67         12,337.67"; do
  grep -qF "$l" "$printer" || fail "the printout lacks the line '$l'"
done
tm send-keys Escape
wait_for "Work on....  CARD FILES"
tm send-keys Escape
wait_for "EXIT=0"
check_terminal_sane
