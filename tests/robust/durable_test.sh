#!/usr/bin/env bash
# The player's own files reach the disk before they replace the old one, and
# the rename after them; a trace, which a run makes again, does not wait.
# Seen through strace, so skipped (77) where it is missing or not allowed.
#   durable_test.sh GAME DATA_DIR WORK_DIR
set -euo pipefail
game=$1
data=$2
work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v strace >/dev/null || { echo "strace not installed: not run"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
strace -o "$work/probe" true 2>/dev/null || { echo "strace cannot trace here: not run"; exit 77; }

calls="trace=fsync,fdatasync,rename,renameat,renameat2"
# The leak checker cannot run under ptrace; the other sanitizers still do.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
strace -f -e "$calls" -o "$work/settings.log" "$game" --settings "$work/z.ini" --write-settings >/dev/null
# fsync of the file, the rename into place, then fsync of the folder.
awk '
  /fsync\(/ && !renamed { synced = 1 }
  /rename/ && /z\.ini"/ { if (!synced) { print "renamed before the file was on the disk"; bad = 1 } renamed = 1; next }
  /fsync\(/ && renamed { after = 1 }
  END { if (!renamed) { print "no rename"; bad = 1 } else if (!after) { print "the folder was not synced after the rename"; bad = 1 } exit bad }
' "$work/settings.log" || { cat "$work/settings.log"; fail "the settings file is not written durably"; }

strace -f -e "$calls" -o "$work/trace.log" "$game" --data "$data" --headless --frames 20 --trace "$work/t.jsonl"
grep -q 'rename.*t\.jsonl"' "$work/trace.log" || { cat "$work/trace.log"; fail "the trace was not renamed into place"; }
! grep -q 'fsync(' "$work/trace.log" || { cat "$work/trace.log"; fail "the trace waits for the disk"; }
echo "durable writes: all checks passed"
