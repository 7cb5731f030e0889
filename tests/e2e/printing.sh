#!/bin/sh
# Printing as a user meets it, against a private CUPS daemon that this test starts (its queue's
# backend writes each job to a file of its own):
# - with HOBBYDEX_PRINTER unset, the collection list arrives as one job of UTF-8 text, with the
#   accents and glyphs of the stored names and a form feed after each 66-line page;
# - a queue that rejects jobs shows the printer box with the spooler's reason; Enter tries again
#   once it accepts and the list arrives once; Esc gives the printout up;
# - the byte-exact form (a file) prints the glyphs of control bytes as '?' on whole pages;
# - a command that never ends and a FIFO nobody reads show the box within the stall limit, and
#   SIGTERM, Ctrl-C or SIGHUP while the printer waits end the program at once with the terminal
#   sane and the command gone;
# - a file-size limit set on the running program makes printing fail with the box, and the
#   program lives on.
BIN=$1
DEMO=$2
. "$(dirname "$0")/lib.sh"

keys() { tm send-keys "$@"; }

# Waits until the pane no longer shows a text, up to 15 seconds.
gone() {
  i=0
  while pane | grep -qF -- "$1"; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "the pane still shows '$1'"
    sleep 0.1
  done
}

cups="$E2E_WORK/cups"
cupsd_pid=""
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  e2e_cleanup
}
trap cleanup EXIT

# --- The private spooler.
mkdir -p "$cups/run" "$cups/spool" "$cups/cache" "$cups/state" "$cups/root" "$cups/log" \
  "$cups/out" "$cups/bin/backend"
for d in filter daemon cgi-bin monitor notifier; do ln -s "/usr/lib/cups/$d" "$cups/bin/$d"; done
cat > "$cups/bin/backend/testfile" <<'BACKEND'
#!/bin/sh
# Writes the job (argument 6, or standard input) to DEVICE_URI's file, named by the job number.
[ $# -eq 0 ] && { echo 'direct testfile "Unknown" "Test file"'; exit 0; }
out=${DEVICE_URI#testfile:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out.$1.part" && mv "$out.$1.part" "$out.$1"
BACKEND
chmod 755 "$cups/bin/backend/testfile"
cat > "$cups/cupsd.conf" <<CONF
Listen $cups/run/cups.sock
LogLevel warn
Browsing Off
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat > "$cups/cups-files.conf" <<CONF
ServerRoot $cups/root
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
ServerBin $cups/bin
DataDir /usr/share/cups
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
User lp
Group lp
SystemGroup root
Printcap $cups/printcap
CONF
chmod 755 "$E2E_WORK"
chmod -R a+rwX "$cups"
# cupsd runs only a backend that no one but root may change.
chmod 755 "$cups/bin" "$cups/bin/backend" "$cups/bin/backend/testfile"
/usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
cupsd_pid=$!
i=0
until [ -S "$cups/run/cups.sock" ]; do
  i=$((i + 1))
  [ "$i" -gt 100 ] && { cat "$cups/log/error_log" >&2; fail "the private cupsd did not start"; }
  sleep 0.1
done
export CUPS_SERVER="$cups/run/cups.sock"
unset HOBBYDEX_PRINTER PRINTER LPDEST
lpadmin -p Q -E -v "testfile:$cups/out/job" || fail "lpadmin could not add the queue"

jobs() { ls "$cups/out" | grep -c '^job\.[0-9]*$' || true; }
wait_jobs() {
  i=0
  while [ "$(jobs)" -lt "$1" ]; do
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "the spooler never delivered job $1: $(lpstat -W all -o 2>&1; lpstat -p; cat "$cups/log/error_log")"
    sleep 0.1
  done
}

# --- A collection with names stored by another tool: accents, box characters, and characters
# whose code page 437 bytes are control bytes. The key files are rebuilt at the start.
dir="$E2E_WORK/collection"
"$DEMO" "$dir" >/dev/null
sqlite3 "$dir/CARDFILE.DAT" "UPDATE records SET LASTNAME = 'BÉLIVEAU ╔═╗' WHERE RECORDNUMBER = 1;
  UPDATE records SET LASTNAME = 'A←[2J•◙♪' WHERE RECORDNUMBER = 2;"
rm -f "$dir"/CARDFILE.K0*

# From the main menu: the print menu, and its first item (the collection list).
print_menu() {
  keys Home Down Down Down Down Down Enter
  wait_for "HOBBYDEX PRINT MENU"
}
print_list() { keys Home Enter; }
# Waits up to 15 s for a printed card list (its last line) in file $1; else fails with $2.
wait_for_list() {
  i=0
  until grep -q "Total Value of Collection" "$1" 2>/dev/null; do
    i=$((i + 1)); [ "$i" -gt 150 ] && fail "$2"; sleep 0.1
  done
}
back_to_shell() {
  keys Escape
  wait_for "Work on....  CARD FILES"
  keys Escape
  wait_for "EXIT=0"
}

start_pane "$dir"
start_program
pane | grep -qF "STOPPED" && fail "the collection did not open cleanly"
print_menu
print_list
# No default destination yet: the PRINTER box says so and how to give one, within its width;
# once one is set, Enter prints there.
wait_for "Press Enter to try again, Esc to give up"
pane | grep -qF "║  the print spooler  " || fail "the box does not name the spooler: $(pane)"
pane | grep -qF "║  No default destination. Set one with lpoptions -d QUEUE,  " ||
  fail "the box does not say how to set a destination: $(pane)"
pane | grep -qF "║  or print to a file: HOBBYDEX_PRINTER=FILE  " || fail "the box lacks its second line: $(pane)"
[ "$(jobs)" = 0 ] || fail "a job was printed without a destination"
lpadmin -d Q
keys Enter
wait_jobs 1
sleep 0.5
[ "$(jobs)" = 1 ] || fail "the list became $(jobs) jobs, not one"
job="$cups/out/job.$(ls "$cups/out" | sed -n 's/^job\.\([0-9]*\)$/\1/p' | head -n 1)"
grep -qF "HOBBYDEX LIST BY PLAYER'S NAME" "$job" || fail "the job is not the list"
# The sample collection's worth fits the printed total.
grep -Eq "Total Value of Collection is +[0-9]{1,2},[0-9]{3}\.[0-9]{2}" "$job" ||
  fail "the total is not printed: $(grep "Total Value" "$job")"
grep -qF "BÉLIVEAU ╔═╗" "$job" || fail "accents and box characters did not arrive as UTF-8"
grep -qF "A←[2J•◙♪" "$job" || fail "the glyphs of control bytes did not arrive as UTF-8"
iconv -f UTF-8 -t UTF-8 "$job" >/dev/null 2>&1 || fail "the job is not valid UTF-8"
pages=$(tr -cd '\f' < "$job" | wc -c)
lfs=$(tr -cd '\n' < "$job" | wc -c)
[ "$pages" -ge 2 ] || fail "the job has $pages form feeds"
[ "$lfs" = $((pages * 66)) ] || fail "$lfs line feeds for $pages pages, not 66 a page"
[ "$(tail -c 1 "$job" | od -An -c | tr -d ' ')" = '\f' ] || fail "the last page does not end with a form feed"
pane | grep -qF "PRINTER" && fail "a delivered list showed the printer box"
echo "one UTF-8 job: ok"

# A queue that rejects jobs: the box with the spooler's reason; Enter once it accepts.
cupsreject Q
print_list
wait_for "PRINTER"
wait_for 'Destination "Q" is not accepting jobs.'
wait_for "Press Enter to try again, Esc to give up"
pane | grep -qF "the print spooler" || fail "the box does not name the device"
cupsaccept Q
keys Enter
wait_jobs 2
sleep 0.5
[ "$(jobs)" = 2 ] || fail "trying again printed $(jobs) jobs in all, not 2"
gone "Press Enter to try again"
cupsreject Q
print_list
wait_for 'Destination "Q" is not accepting jobs.'
keys Escape
gone "Press Enter to try again"
cupsaccept Q
sleep 0.5
[ "$(jobs)" = 2 ] || fail "a printout given up was printed"
back_to_shell
check_terminal_sane
echo "rejecting queue: ok"

# --- The byte-exact form: control glyphs print as '?', pages stay 66 lines.
exact="$E2E_WORK/exact.prn"
tm send-keys "clear; export HOBBYDEX_PRINTER='$exact'" Enter
start_program
print_menu
print_list
wait_for_list "$exact" "the exact list was not printed"
sleep 0.5
grep -qF "A?[2J???" "$exact" || fail "the control glyphs did not print as '?'"
[ "$(tr -d '\r\n\040-\377' < "$exact" | wc -c)" = 0 ] || fail "control bytes besides CR and LF"
lfs=$(tr -cd '\n' < "$exact" | wc -c)
[ $((lfs % 66)) = 0 ] || fail "$lfs line feeds: not whole 66-line pages"
back_to_shell
echo "exact form: ok"

# --- A relative file name is taken from the directory the program was started in, also when
# the collection is named on the command line.
tm send-keys "clear; cd '$E2E_WORK' && export HOBBYDEX_PRINTER=relative.prn && $BIN collection; echo EXIT=\$?" Enter
wait_for "HOBBYDEX Version 1.0"
print_menu
print_list
wait_for_list "$E2E_WORK/relative.prn" "the list did not go to the starting directory's file"
[ -e "$dir/relative.prn" ] && fail "the relative printer file was made in the collection"
back_to_shell
tm send-keys "clear; cd '$dir'" Enter
echo "relative printer file with a collection named: ok"

program_pid() {
  shell=$(tm display-message -p '#{pane_pid}')
  pid=$(pgrep -P "$shell" -f "$BIN" | head -n 1)
  [ -n "$pid" ] || fail "the program's process was not found"
  echo "$pid"
}

# --- Devices that never take the printout: the box within the stall limit; SIGTERM while the
# printer waits ends the program at once.
# The print command sleeps for a length of its own to this run, so that the check below does not
# see the same command of another run of this test on the machine.
stall="sleep $((100000 + $$))"
mkfifo "$E2E_WORK/fifo"
for case in "|$stall:TERM:143" "$E2E_WORK/fifo:C-c:130" "|$stall:HUP:129"; do
  device=${case%%:*}
  rest=${case#*:}
  signal=${rest%%:*}
  code=${rest#*:}
  tm send-keys "clear; export HOBBYDEX_PRINTER='$device'" Enter
  start_program
  print_menu
  print_list
  wait_for "Press Enter to try again, Esc to give up"
  keys Escape
  gone "Press Enter to try again"
  print_list
  sleep 1
  if [ "$signal" = C-c ]; then keys C-c; else kill -s "$signal" "$(program_pid)"; fi
  # The program ends while the printer waits: the box of the stall never shows.
  i=0
  until pane | grep -qF "EXIT=$code"; do
    pane | grep -qF "Press Enter to try again" && fail "$signal waited for the stall limit"
    i=$((i + 1))
    [ "$i" -gt 150 ] && fail "$signal did not end the program"
    sleep 0.1
  done
  check_terminal_sane
  pgrep -xf "$stall" >/dev/null && fail "the print command outlived the program"
  echo "$device, $signal: ok"
done

# --- A file-size limit set on the running program: a printout and a card save are told, the
# files stay as they were, and the program lives on.
tm send-keys "clear; export HOBBYDEX_PRINTER='$exact'" Enter
start_program
prlimit --pid "$(program_pid)" --fsize=1000
print_menu
print_list
wait_for "File too large"
keys Escape
gone "File too large"
keys Escape
wait_for "Work on....  CARD FILES"
before=$(cat "$dir"/CARDFILE.* | cksum)
keys Home Enter
wait_for "HOBBYDEX CARD FILES MENU"
keys Enter
wait_for "Cards in file is"
keys Enter
wait_for "Record will be Changed"
keys Enter Enter
tm send-keys -l "9"
keys F10
wait_for "DISK WRITE ERROR"
keys Enter
gone "STOPPED"
[ "$(cat "$dir"/CARDFILE.* | cksum)" = "$before" ] || fail "a refused save changed the card files"
keys C-q
wait_for "Cards in file is"
keys C-q
wait_for "HOBBYDEX CARD FILES MENU"
keys C-q
wait_for "Work on....  CARD FILES"
keys Escape
wait_for "EXIT=0"
echo "file-size limit: ok"
echo "e2e printing: ok"
