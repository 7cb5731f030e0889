#!/bin/sh
# A tour of every screen of the program in a fresh directory: the three menus, the four lookup
# tables with their forms and help, the six card browsers with their help, both card forms
# with their help, the four pick lists through the card viewing form, and the six criterion
# pop-ups. The data the screens need is entered through the screens themselves. Reports go to
# a file in the temporary directory. The program ends with exit code 0 and a sane terminal.
BIN=$1
. "$(dirname "$0")/lib.sh"

dir="$E2E_WORK/collection"
mkdir -p "$dir"
printer="$E2E_WORK/printer.txt"
export HOBBYDEX_PRINTER="$printer"
start_pane "$dir"
start_program

keys() { tm send-keys "$@"; }
text() { tm send-keys -l "$1"; }

# Waits until the pane shows every one of the texts.
see() {
  for t in "$@"; do wait_for "$t"; done
}

# Waits until the pane no longer shows a text, up to 15 seconds.
gone() {
  i=0
  while pane | grep -qF -- "$1"; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "the pane still shows '$1'"
    sleep 0.1
  done
}

# The pane does not show a text now.
absent() {
  if pane | grep -qF -- "$1"; then fail "the pane shows '$1' ($2)"; fi
}

# Waits until the printer file holds a text, up to 15 seconds.
printed() {
  i=0
  while ! grep -qF -- "$1" "$printer" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "the printer never received '$1'"
    sleep 0.1
  done
}

# Types the values into a form, each followed by Enter.
fill() {
  for v in "$@"; do
    text "$v"
    keys Enter
  done
}

MAIN="Work on....  CARD FILES"
# Opens item $1 (1-based) of the menu on the screen: Home, then Down to it, then Enter.
menu_item() {
  keys Home
  n=1
  while [ "$n" -lt "$1" ]; do
    keys Down
    n=$((n + 1))
  done
  keys Enter
}

# Esc leaves a screen: waits for its text to go and for the screen under it.
leave() {
  keys Escape
  gone "$1"
  see "$2"
}

# F1 opens a help window showing $1 (and not $3, when given); Esc closes it and the screen
# under it shows $2 again.
help_window() {
  keys F1
  see "$1" "Press ESCape to clear help message"
  [ -z "${3-}" ] || absent "$3" "another screen's help"
  leave "Press ESCape to clear help message" "$2"
}

# --- The lookup tables, each from the main menu. An empty table opens its add form at once;
# Ins adds the next entries; F1, Enter (change) and Del (delete) open their windows.

# lookup ITEM TITLE FORMTEXT HELPTEXT ENTRIES... (each entry one or two values, comma-joined)
lookup() {
  item=$1 title=$2 form=$3 helptext=$4
  shift 4
  menu_item "$item"
  see "$title" "Record will be Added" "$form"
  first=1
  for entry in "$@"; do
    if [ "$first" = 0 ]; then
      keys IC
      see "Record will be Added"
    fi
    first=0
    old_ifs=$IFS
    IFS=,
    # shellcheck disable=SC2086
    fill $entry
    IFS=$old_ifs
    gone "Record will be Added"
    see "$(echo "$entry" | cut -d, -f1 | tr a-z A-Z)"
  done
  help_window "$helptext" "key = HELP"
  keys Enter
  see "Record will be Changed" "$form"
  leave "Record will be Changed" "$title"
  keys DC
  see "Press Enter to Delete" "$form"
  leave "Press Enter to Delete" "$title"
  leave "key = HELP" "$MAIN"
}

see "HOBBYDEX Version 1.0" "$MAIN" "PRINTED REPORTS & LISTS"
lookup 2 "SPORTS CATEGORIES" "Enter Sport CATEGORY" "to ADD a new Sport's" \
  "baseball,b" "football,f" "hockey,h" "basketball,k"
lookup 3 "CARD COMPANIES" "Enter Name of COMPANY" "Card Company." topps fleer donruss
lookup 4 "SPORTS TEAMS" "Enter SPORTS TEAM Name" "Sport's Team." cubs yankees bears bruins
lookup 5 "CARD GRADES & CODES" "Enter GRADING" "or CONDITION" \
  "mint,mt" "near mint,nm" "fair,fr"

# A delete carried out: a company added and deleted again.
menu_item 3
see "CARD COMPANIES" "TOPPS"
keys IC
see "Record will be Added"
fill "scratch"
see "SCRATCH"
keys DC
see "Press Enter to Delete"
keys Enter
gone "SCRATCH"
leave "key = HELP" "$MAIN"

# --- The card files menu and the name browser with the card entry form.
CARDS="HOBBYDEX CARD FILES MENU"
menu_item 1
see "$CARDS" "ADD NEW CARDS/VIEW BY NAME" "View By.. TEAM"
menu_item 1
# An empty collection opens the entry form at once.
see "SPORTS CARD ENTRY FORM" "Record will be Added" "F-5 to PRINT RECORD"
help_window "These entry fields are REQUIRED:" "SPORTS CARD ENTRY FORM"
fill b topps 12 1987 mt smith john cubs
keys F10
gone "SPORTS CARD ENTRY FORM"
see "VIEW CARDS BY PLAYER NAME" "SMITH"
pane | grep -F "Cards in file is" | grep -qF "1]" || fail "the card count is not 1"
# Ins adds a second card; a category code not in its table opens the category table in
# select mode, on the first code after it (H): Enter takes it.
keys IC
see "SPORTS CARD ENTRY FORM" "Record will be Added"
fill g
see "SPORTS CATEGORIES" "F1 key = HELP" "HOCKEY"
keys Enter
gone "F1 key = HELP"
fill fleer 7 1991 nm zarno tibor bruins
keys F10
gone "SPORTS CARD ENTRY FORM"
see "ZARNO"
pane | grep -F "Cards in file is" | grep -qF "2]" || fail "the card count is not 2"
help_window "When working with the View by NAME table" "VIEW CARDS BY PLAYER NAME" \
  "Year of Issue or Card Number"
# Enter on a card opens the entry form to change it; F5 prints the stored card.
keys Enter
see "SPORTS CARD ENTRY FORM" "Record will be Changed"
keys F5
printed "CARD INFORMATION FORM"
leave "SPORTS CARD ENTRY FORM" "VIEW CARDS BY PLAYER NAME"
leave "VIEW CARDS BY PLAYER NAME" "$CARDS"

# --- The three filtered browsers, each after its criterion pop-up and pick list.
# criterion ITEM WORD PICKTITLE DOWNS BROWSERTITLE VALUE CARD
criterion_view() {
  menu_item "$1"
  see "you wish to view" "$2" "$3"
  absent "key = HELP" "the pick list offers no help"
  keys Home
  n=0
  while [ "$n" -lt "$4" ]; do
    keys Down
    n=$((n + 1))
  done
  keys Enter
  gone "you wish to view"
  see "$5" "$6" "$7"
  help_window "When working with the Year of Issue or Card Number tables" "$5" "View by NAME"
  leave "$5" "$CARDS"
}
criterion_view 2 "TEAM" "SPORTS TEAMS" 2 "VIEW CARDS FOR THE" "CUBS" "SMITH"
criterion_view 3 "SPORTS  CATEGORY" "SPORTS CATEGORIES" 2 "VIEW CARDS FOR THE SPORTS CATEGORY" \
  "HOCKEY" "ZARNO"
criterion_view 4 "CARD ISSUING COMPANY" "CARD COMPANIES" 1 "VIEW CARDS ISSUED BY" "FLEER" "ZARNO"
# Esc in the pick list closes the pop-up too; the card buffer's team is blank here, no card
# has that team, so the browser closes at once.
menu_item 2
see "you wish to view" "SPORTS TEAMS"
keys Escape
gone "you wish to view"
see "$CARDS"
absent "VIEW CARDS FOR THE" "Esc in the team pick list"

# --- The year browser and the card viewing form with its help and the four pick lists.
menu_item 5
see "VIEW CARDS BY YEAR OF ISSUE" "Enter Year to search for" "SMITH"
help_window "When working with the Year of Issue or Card Number tables" "VIEW CARDS BY YEAR OF ISSUE"
keys Enter
see "SPORTS CARD VIEWING FORM" "Record will be Changed"
help_window "These entry fields are REQUIRED:" "SPORTS CARD VIEWING FORM"
# pick VALUE TITLE: types a value that is not in the table; its pick list opens, with no help
# and no way to add, and Enter takes the highlighted entry.
pick() {
  fill "$1"
  see "$2"
  absent "key = HELP" "the pick list offers no help"
  keys Enter
  gone "$2"
}
pick x "SPORTS CATEGORIES"
pick zz "CARD COMPANIES"
keys Enter Enter # card number, year issued
pick zz "CARD GRADES & CODES"
keys Enter Enter # last and first name
pick zz "SPORTS TEAMS"
# Ctrl-Esc abandons the change.
keys C-q
gone "SPORTS CARD VIEWING FORM"
see "VIEW CARDS BY YEAR OF ISSUE" "SMITH"
keys DC
see "SPORTS CARD VIEWING FORM" "Press Enter to Delete"
leave "SPORTS CARD VIEWING FORM" "VIEW CARDS BY YEAR OF ISSUE"
leave "VIEW CARDS BY YEAR OF ISSUE" "$CARDS"

menu_item 6
see "VIEW BY CARD NUMBER" "Enter Card Number to search for" "ZARNO"
help_window "When working with the Year of Issue or Card Number tables" "VIEW BY CARD NUMBER"
leave "VIEW BY CARD NUMBER" "$CARDS"
leave "$CARDS" "$MAIN"

# --- The print menu: the complete list, and the three criterion pop-ups for printing.
PRINT="HOBBYDEX PRINT MENU"
menu_item 6
see "$PRINT" "Print COMPLETE list..." "List for SPECIFIC..."
menu_item 1
printed "HOBBYDEX LIST BY PLAYER'S NAME"
see "$PRINT"
# criterion_print ITEM WORD PICKTITLE: the pop-up shows while its pick list is open; Esc there
# closes both and prints nothing.
criterion_print() {
  menu_item "$1"
  see "you wish to print" "$2" "$3"
  absent "key = HELP" "the pick list offers no help"
  keys Escape
  gone "you wish to print"
  see "$PRINT"
}
criterion_print 2 "TEAM" "SPORTS TEAMS"
criterion_print 3 "SPORTS  CATEGORY" "SPORTS CATEGORIES"
criterion_print 4 "CARD ISSUING COMPANY" "CARD COMPANIES"
# Enter in the pick list prints the list for that category.
menu_item 3
see "you wish to print" "SPORTS CATEGORIES"
keys Home Down Down Enter
gone "you wish to print"
# The list follows the earlier printouts: its card is looked for after its heading.
i=0
until sed -n '/cards in collection/,$p' "$printer" 2>/dev/null | grep -qF "ZARNO"; do
  i=$((i + 1))
  [ "$i" -gt 150 ] && fail "the hockey card was never printed in the category list"
  sleep 0.1
done
grep -F "cards in collection" "$printer" | grep -qF "HOCKEY" || fail "the list is not for HOCKEY"
if sed -n '/cards in collection/,$p' "$printer" | grep -qF "SMITH"; then
  fail "a baseball card is in the hockey list"
fi
see "$PRINT"
leave "$PRINT" "$MAIN"

keys Escape
wait_for "EXIT=0"
check_terminal_sane
echo "e2e tour: ok"
