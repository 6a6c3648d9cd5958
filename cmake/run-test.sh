#!/bin/sh
# Runs one test program from its bundle with empty settings and data
# folders of its own, and fails it when it changed its bundle's Resources:
# a test changes shipped files only in a copy (tests/ResourceCopy.h).
# Usage: run-test.sh <config folder> <data folder> <program> <Resources>
#          [test function...]
# A test run in parts (lv_test_parts) names the functions (or function:row)
# of a part after <Resources>; with LV_TEST_OTHER_THAN set to what the
# other parts run ("|" between), it runs everything of the program but that.
config=$1
data=$2
program=$3
resources=$4
shift 4
rm -rf "$config" "$data"
before=$(mktemp)
after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
# Name, size and both times: a file renamed and put back changes its ctime.
listing() { (cd "$resources" && find . -exec stat -c '%n %s %y %z' {} + | sort); }
listing >"$before"
# A test on a real X server gets one of its own: window activation and
# focus are the server's, and tests running side by side would take them
# from one another. The server picks a free display itself (-displayfd).
xpid=""
if [ -n "${LV_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  xpid=$!
  read -r display <"$fifo"
  rm -f "$fifo"
  [ -n "$display" ] && export DISPLAY=":$display"
fi
run=1
rc=0
if [ -n "${LV_TEST_OTHER_THAN+set}" ]; then
  # Every function, or every data row of a function a part names rows of,
  # that no part names (one a line of -datatags: class, function, row).
  # A part that names what the program has not fails on its own.
  named="|$LV_TEST_OTHER_THAN|"
  rest=$(mktemp)
  if ! all=$("$program" -datatags) || [ -z "$all" ]; then
    echo "FAIL: $program did not list its test functions" >&2
    run=0
    rc=1
  fi
  printf '%s\n' "$all" | while IFS= read -r line; do
    entry=${line#* }
    function=${entry%% *}
    row=
    [ "$entry" != "$function" ] && row=${entry#* }
    case "$named" in
      *"|$function|"* | *"|$function:$row|"*) ;;
      *"|$function:"*) echo "$function:$row" ;;
      *) echo "$function" ;;
    esac
  done | uniq >"$rest"
  set --
  while IFS= read -r entry; do
    [ -n "$entry" ] && set -- "$@" "$entry"
  done <"$rest"
  rm -f "$rest"
  if [ $run = 1 ] && [ $# -eq 0 ]; then
    echo "every test function runs in another part"
    run=0
  fi
fi
if [ $run = 1 ]; then
  "$program" "$@"
  rc=$?
fi
[ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
listing >"$after"
if ! cmp -s "$before" "$after"; then
  echo "FAIL: the test changed its bundle's Resources ($resources):" >&2
  diff "$before" "$after" >&2
  exit 1
fi
exit $rc
