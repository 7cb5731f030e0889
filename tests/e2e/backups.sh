#!/bin/sh
# Backups and exports beside the running program, in a real terminal: the day's backup at the
# first start keeps the newest HOBBYDEX_BACKUPS; a failed one is told and the program starts;
# backups and exports made while the program saves a card are each a whole moment, before or
# after the save, and the save succeeds; a backup restored into an empty directory starts
# without a stop box and shows every card.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

keys() { tm send-keys "$@"; }
text() { tm send-keys -l "$1"; }
today=$(date +%Y-%m-%d)

# The day's backup, keeping two: the oldest dated backup goes, another start the same day
# makes none.
dir="$E2E_WORK/daily"
"$DEMO" "$dir" >/dev/null
mkdir -p "$dir/BACKUP/2000-01-01-000000" "$dir/BACKUP/2000-01-02-000000" "$dir/BACKUP/notes"
# What killed backups left: one two days ago goes, one of now (perhaps being written) stays.
mkdir -p "$dir/BACKUP/2000-01-03-000000.partial-OLDONE" "$dir/BACKUP/2000-01-04-000000.partial-NEWONE"
touch -d "2 days ago" "$dir/BACKUP/2000-01-03-000000.partial-OLDONE"
start_pane "$E2E_WORK"
tm send-keys "HOBBYDEX_BACKUPS=2 $BIN daily; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
made=$(ls "$dir/BACKUP" | grep "^$today-" || true)
[ -n "$made" ] || fail "no backup of today: $(ls "$dir/BACKUP")"
[ "$(ls "$dir/BACKUP/$made" | tr '\n' ' ')" = "CARDCOMP.DAT CARDFILE.DAT CARDFILE.MEM CATEGORY.DAT GRADES.DAT TEAMS.DAT WANTLIST.DAT WANTLIST.MEM WANTS.DAT " ] ||
  fail "the backup holds $(ls "$dir/BACKUP/$made")"
[ "$(ls "$dir/BACKUP" | tr '\n' ' ')" = "2000-01-02-000000 2000-01-04-000000.partial-NEWONE $made notes " ] ||
  fail "kept: $(ls "$dir/BACKUP")"
keys Escape
wait_for "EXIT=0"
tm send-keys "clear; HOBBYDEX_BACKUPS=2 $BIN daily; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
[ "$(ls "$dir/BACKUP" | tr '\n' ' ')" = "2000-01-02-000000 2000-01-04-000000.partial-NEWONE $made notes " ] ||
  fail "a second start made another backup: $(ls "$dir/BACKUP")"
keys Escape
wait_for "EXIT=0"

# A backup that cannot be made is told on the status line; the main menu comes all the same.
broken="$E2E_WORK/broken"
"$DEMO" "$broken" >/dev/null
echo "not a directory" >"$broken/BACKUP"
tm send-keys "clear; HOBBYDEX_BACKUPS=3 $BIN broken; echo EXIT=\$?" Enter
wait_for "BACKUP FAILED: BACKUP/$today-"
wait_for "HOBBYDEX Version 1.0"
keys Escape
wait_for "EXIT=0"

# The program changes a card while backups and exports run beside it.
live="$E2E_WORK/live"
"$DEMO" "$live" >/dev/null
tm send-keys "clear; $BIN live; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
keys Enter
wait_for "HOBBYDEX CARD FILES MENU"
keys Enter
wait_for "Cards in file is"
keys Enter
wait_for "Record will be Changed"
for _ in 1 2 3 4 5 6 7 8 9 10; do keys Enter; done
text "LIVECHANGE"
"$BIN" export --directory="$live" --output="$E2E_WORK/before.csv" || fail "export before the save"
(
  i=0
  while [ "$i" -lt 6 ]; do
    "$BIN" backup --directory="$live" --output="$E2E_WORK/copy$i" >/dev/null || echo "backup $i" >>"$E2E_WORK/failed"
    "$BIN" export --directory="$live" --output="$E2E_WORK/during$i.csv" || echo "export $i" >>"$E2E_WORK/failed"
    i=$((i + 1))
  done
) &
copier=$!
sleep 0.2
keys F10
wait_for "Cards in file is"
wait "$copier"
pane | grep -qF "STOPPED" && fail "the save beside the backups showed a stop box"
[ -e "$E2E_WORK/failed" ] && fail "failed beside the program: $(cat "$E2E_WORK/failed")"
"$BIN" export --directory="$live" --output="$E2E_WORK/after.csv" || fail "export after the save"
grep -q "LIVECHANGE" "$E2E_WORK/after.csv" || fail "the saved change is not exported"
cmp -s "$E2E_WORK/before.csv" "$E2E_WORK/after.csv" && fail "the save changed nothing"
i=0
while [ "$i" -lt 6 ]; do
  for got in "$E2E_WORK/during$i.csv" "$E2E_WORK/copy$i"; do
    if [ -d "$got" ]; then
      "$BIN" export --directory="$got" --output="$got.csv" || fail "export of backup $i"
      got="$got.csv"
    fi
    cmp -s "$got" "$E2E_WORK/before.csv" || cmp -s "$got" "$E2E_WORK/after.csv" ||
      fail "$got is neither the moment before nor after the save"
  done
  i=$((i + 1))
done
keys Escape
wait_for "HOBBYDEX CARD FILES MENU"
keys Escape
wait_for "Work on....  CARD FILES"
keys Escape
wait_for "EXIT=0"

# A backup copied into an empty directory: the program rebuilds the keys and shows every card.
mkdir "$E2E_WORK/restored"
cp "$E2E_WORK/copy0/"* "$E2E_WORK/restored/"
tm send-keys "clear; $BIN restored; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
pane | grep -qF "STOPPED" && fail "the restored copy stopped"
keys Enter
wait_for "HOBBYDEX CARD FILES MENU"
keys Enter
wait_for "Cards in file is"
pane | grep -F "Cards in file is" | grep -qF "250]" || fail "the restored copy does not hold 250 cards"
keys Escape
wait_for "HOBBYDEX CARD FILES MENU"
keys Escape
wait_for "Work on....  CARD FILES"
keys Escape
wait_for "EXIT=0"
check_terminal_sane
echo "e2e backups: ok"
