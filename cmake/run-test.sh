#!/bin/sh
# Runs one test program from its bundle with empty settings and data
# folders of its own, and fails it when it changed its bundle's Resources:
# a test changes shipped files only in a copy (tests/ResourceCopy.h).
# Usage: run-test.sh <config folder> <data folder> <program> <Resources>
config=$1
data=$2
program=$3
resources=$4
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
"$program"
rc=$?
[ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
listing >"$after"
if ! cmp -s "$before" "$after"; then
  echo "FAIL: the test changed its bundle's Resources ($resources):" >&2
  diff "$before" "$after" >&2
  exit 1
fi
exit $rc
