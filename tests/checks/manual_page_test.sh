#!/bin/sh
# The manual page: no control byte in its source (a form feed where a \f font escape was
# meant), no troff warning when rendered at 80 columns, every rendered line within them, and a
# SYNOPSIS that names every subcommand and option the program's --help names.
set -u
page=$1
hobbydex=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Tab and every other control byte but the newline.
if LC_ALL=C grep -n "$(printf '[\001-\011\013-\037\177]')" "$page" >"$work/control"; then
  fail "control bytes in $page on lines $(cut -d: -f1 "$work/control" | tr '\n' ' ')"
fi

GROFF_NO_SGR=1 groff -man -Tutf8 -ww -rLL=80n -P-cbu "$page" >"$work/page" 2>"$work/warnings"
[ $? -eq 0 ] || fail "groff failed"
[ -s "$work/warnings" ] && fail "troff warnings:
$(cat "$work/warnings")"
wide=$(perl -CSD -ne 'chomp; print "$.: $_\n" if length > 80' "$work/page")
[ -z "$wide" ] || fail "rendered lines wider than 80 columns:
$wide"

# The SYNOPSIS as rendered, against the words and options of --help's usage lines.
sed -n '/^SYNOPSIS/,/^[A-Z]/p' "$work/page" >"$work/synopsis"
"$hobbydex" --help | sed -n '/^usage:/,/^$/p' >"$work/usage"
[ -s "$work/usage" ] || fail "no usage lines in --help"
for word in $(grep -oE '(^| )(-[A-Za-z]|--[a-z-]+(=[A-Za-z|]+)?|export|import|backup|check|find)' "$work/usage"); do
  grep -qF -- "$word" "$work/synopsis" || fail "SYNOPSIS lacks $word"
done

# What the page says against what the program does.
for text in "HOBBYDEX.PRN" "CUPS_SERVER" "PRINTER" "lpoptions -d" "TMPDIR" "TERM" "130" "128+n" \
  "EXAMPLES" "SEE ALSO"; do
  grep -qF -- "$text" "$work/page" || fail "the page does not mention $text"
done
grep -qF "lp -o raw when" "$work/page" && fail "the page still sends an unset HOBBYDEX_PRINTER to lp"

[ "$failures" -eq 0 ] && echo "manual page: renders without a warning, SYNOPSIS as --help"
exit "$failures"
