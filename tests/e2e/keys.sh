#!/bin/sh
# Keys and terminals, with raw terminal bytes (tmux re-encodes named keys): a burst of
# thousands of arrow keys in one write, Ctrl-C in the keyboard protocols' forms, a vt100's
# function keys and numeric keypad, the Linux console's substitutes for Ctrl-PgUp and
# Ctrl-PgDn, monochrome terminals, a terminal without cursor addressing, and a first start in
# a terminal smaller than 80 x 25.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

demo="$E2E_WORK/demo"
"$DEMO" "$demo" >/dev/null

# A fresh copy of the sample collection (250 cards, the first BRAER, the last ZEDRAVEK).
collection() {
  rm -rf "$E2E_WORK/$1"
  cp -r "$demo" "$E2E_WORK/$1"
  echo "$E2E_WORK/$1"
}

raw() { tm send-keys -H "$@"; }
DOWN="1b 5b 42"
UP="1b 5b 41"

# Starts the program with TERM=$2 in a pane on collection $1.
start_with_term() {
  start_pane "$1"
  tm send-keys "TERM=$2 $BIN; echo EXIT=\$?" Enter
  wait_for "HOBBYDEX Version 1.0"
}

# From the main menu to the name browser.
name_browser() {
  tm send-keys Enter
  wait_for "HOBBYDEX CARD FILES MENU"
  tm send-keys Enter
  wait_for "VIEW CARDS BY PLAYER NAME"
}

# The attributes (b bold, u underline, r reverse, or -) of the first cell of the first place
# the pane shows a text.
attrs_of() {
  tm capture-pane -p -e | awk -v want="$1" '
    {
      plain = ""; n = 0; line = $0
      while (length(line) > 0) {
        if (match(line, /^\033\[[0-9;]*m/)) {
          params = substr(line, 3, RLENGTH - 3)
          if (params == "") params = "0"
          k = split(params, p, ";")
          for (i = 1; i <= k; i++) {
            if (p[i] == 0) { bold = 0; under = 0; rev = 0 }
            else if (p[i] == 1) bold = 1
            else if (p[i] == 4) under = 1
            else if (p[i] == 7) rev = 1
            else if (p[i] == 22) bold = 0
            else if (p[i] == 24) under = 0
            else if (p[i] == 27) rev = 0
          }
          line = substr(line, RLENGTH + 1)
          continue
        }
        c = substr(line, 1, 1)
        line = substr(line, 2)
        plain = plain c
        n++
        a[n] = (bold ? "b" : "") (under ? "u" : "") (rev ? "r" : "")
        if (a[n] == "") a[n] = "-"
      }
      at = index(plain, want)
      if (at > 0) { print a[at]; exit }
    }'
}

# --- 1. A burst of arrow keys in one write ends where the same keys one by one end. ---
# 3000 arrow keys: 1480 Down and Up pairs, then 40 Downs. The bar ends on the 41st card, as
# 40 Downs sent one at a time put it. The 9000 bytes go in as one paste (one write; send-keys
# takes no command that long).
awk 'BEGIN { for (i = 0; i < 1480; i++) printf "\033[B\033[A"; for (i = 0; i < 40; i++) printf "\033[B" }' \
  >"$E2E_WORK/burst.bytes"
start_with_term "$(collection one-by-one)" tmux-256color
name_browser
i=0
while [ "$i" -lt 40 ]; do
  raw $DOWN
  i=$((i + 1))
  sleep 0.02
done
sleep 1
expected=$(tm capture-pane -p -e)
tm send-keys Escape Escape Escape
wait_for "EXIT=0"

start_with_term "$(collection burst)" tmux-256color
name_browser
tm load-buffer -b burst "$E2E_WORK/burst.bytes"
tm paste-buffer -r -d -b burst
sleep 3
[ "$(tm capture-pane -p -e)" = "$expected" ] || {
  echo "--- expected ---" >&2
  echo "$expected" >&2
  fail "the burst of arrow keys did not end where the keys one by one did"
}
tm send-keys Escape Escape Escape
wait_for "EXIT=0"
echo "burst: ok"

# --- 2. Ctrl-C in the kitty and modifyOtherKeys forms ends the program like plain Ctrl-C. ---
for form in "1b 5b 39 39 3b 35 75" "1b 5b 32 37 3b 35 3b 39 39 7e" "03"; do
  start_with_term "$(collection ctrl-c)" tmux-256color
  name_browser
  # shellcheck disable=SC2086
  raw $form
  wait_for "EXIT=130"
  check_terminal_sane
done
echo "Ctrl-C forms: ok"

# --- 3. A terminal that cannot move the cursor is refused with one line, exit 1. ---
start_pane "$(collection dumb)"
tm send-keys "TERM=dumb $BIN; echo EXIT=\$?" Enter
wait_for "EXIT=1"
pane | grep -qF 'hobbydex: the terminal type "dumb" cannot move the cursor' ||
  fail "no message naming what the terminal lacks"
check_terminal_sane
echo "TERM=dumb: ok"

# --- 4. Monochrome: the distinctions of the colour screen stay visible. ---
for term in vt100 xterm-mono; do
  start_with_term "$(collection mono)" "$term"
  sel=$(attrs_of "CARD FILES")
  item=$(attrs_of "SPORTS CATEGORIES")
  [ "$sel" != "$item" ] || fail "$term: the highlighted menu item looks like the others ($sel)"
  name_browser
  tm send-keys F10
  wait_for "Record will be Changed"
  raw 1b 5b 41 # Up: from the last field
  sleep 0.5
  panel=$(attrs_of "Last Name:")
  field=$(attrs_of "EDON")
  [ "$panel" != "$field" ] || fail "$term: an entry field looks like its panel ($field)"
  tm send-keys C-q
  wait_for "VIEW CARDS BY PLAYER NAME"
  bar=$(attrs_of "EDON                        1987")
  row=$(attrs_of "EDON                        1989")
  [ "$bar" != "$row" ] || fail "$term: the highlight bar looks like the other rows ($bar)"
  tm send-keys Escape Escape Escape
  wait_for "EXIT=0"
done
echo "monochrome: ok"

# --- 5. vt100: F10 is ESC O x, and the keypad stays numeric. ---
start_with_term "$(collection vt100)" vt100
[ "$(tm display-message -p '#{keypad_flag}')" = 0 ] || fail "the keypad was put in application mode"
name_browser
raw 1b 4f 78 # F10: the change form
wait_for "Record will be Changed"
tm send-keys C-q
wait_for "VIEW CARDS BY PLAYER NAME"
tm send-keys KP1 KP9
wait_for "[ 19 "
absent_change() { ! pane | grep -qF "Record will be Changed"; }
absent_change || fail "a keypad digit opened the change form"
tm send-keys Escape Escape Escape Escape
wait_for "EXIT=0"
echo "vt100 keys: ok"

# --- 6. The Linux console: Ctrl-E is the last page, Ctrl-T the first. ---
start_with_term "$(collection linux)" linux
name_browser
raw 05
wait_for "ZEDRAVEK"
pane | grep -qF "BRAER" && fail "Ctrl-E did not leave the first page"
raw 14
wait_for "BRAER"
pane | grep -qF "ZEDRAVEK" && fail "Ctrl-T did not leave the last page"
tm send-keys Escape Escape Escape
wait_for "EXIT=0"
echo "Linux console substitutes: ok"

# --- 7. First start in 80 x 24: the message says how to leave; Esc and q do. ---
for key in 1b 71; do
  tm kill-server 2>/dev/null || true
  E2E_PANES=$((E2E_PANES + 1))
  E2E_SOCKET="$E2E_BASE-$E2E_PANES"
  tm -f /dev/null new-session -d -x 80 -y 24 -c "$(collection small)" "env PS1='$ ' sh"
  tm set-option -g escape-time 0 >/dev/null
  tm set-option -g window-size manual >/dev/null
  tm send-keys "$BIN; echo EXIT=\$?" Enter
  wait_for "HOBBYDEX needs a terminal of at least 80 x 25 (now 80 x 24)"
  wait_for "Esc or q leaves HOBBYDEX."
  raw "$key"
  wait_for "EXIT=0"
  check_terminal_sane
done
echo "small first start: ok"
echo "e2e keys: ok"
