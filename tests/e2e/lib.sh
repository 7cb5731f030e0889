# Shared helpers for the end-to-end tests: the real program in an 80 x 25 tmux pane.
# Each test sources this file with the program's path in $BIN.
set -eu
# The tests look at the files of their collections: no daily backup among them (a test of the
# backups sets its own number).
export HOBBYDEX_BACKUPS=0

E2E_BASE="hobbydex-e2e-$$"
E2E_PANES=0
E2E_SOCKET="$E2E_BASE-0"
E2E_WORK=$(mktemp -d)
e2e_cleanup() {
  i=0
  while [ "$i" -le "$E2E_PANES" ]; do
    tmux -L "$E2E_BASE-$i" kill-server 2>/dev/null || true
    i=$((i + 1))
  done
  rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  pane >&2 || true
  exit 1
}

tm() { tmux -L "$E2E_SOCKET" "$@"; }

# Starts a shell in a fresh 80 x 25 pane whose working directory is $1, on a tmux server of
# its own (a server being killed may still hold its socket for a moment).
start_pane() {
  tm kill-server 2>/dev/null || true
  E2E_PANES=$((E2E_PANES + 1))
  E2E_SOCKET="$E2E_BASE-$E2E_PANES"
  tm -f /dev/null new-session -d -x 80 -y 25 -c "$1" "env PS1='$ ' HOBBYDEX_BACKUPS=0 sh"
  tm set-option -g escape-time 0 >/dev/null
}

pane() { tm capture-pane -p; }

# Waits until the pane shows a text (a fixed string), up to 15 seconds.
wait_for() {
  i=0
  while ! pane | grep -qF -- "$1"; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "the pane never showed '$1'"
    sleep 0.1
  done
}

# Starts the program in the pane and waits for the main menu.
start_program() {
  tm send-keys "$BIN; echo EXIT=\$?" Enter
  wait_for "HOBBYDEX Version 1.0"
}

# The terminal is sane when a typed command echoes and runs as usual.
check_terminal_sane() {
  tm send-keys "echo sane-$$" Enter
  wait_for "sane-$$"
  [ "$(pane | grep -cF "sane-$$")" -ge 2 ] || fail "typed text was not echoed"
}

# Numbers as the pictures show them: with thousands separators, right-aligned in `width`.
money_awk='
function grouped(whole,   s, n, k, out, i) {
  s = sprintf("%d", whole); n = length(s); k = n % 3; if (k == 0) k = 3
  out = substr(s, 1, k)
  for (i = k + 1; i <= n; i += 3) out = out "," substr(s, i, 3)
  return out
}
function money(h, width,   sign) {
  sign = h < 0 ? "-" : ""; if (h < 0) h = -h
  return sprintf("%" width "s", sign grouped(int(h / 100)) "." sprintf("%02d", h % 100))
}'
