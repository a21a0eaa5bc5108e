#!/usr/bin/env bash
# Runs a program of the Windows build under wine, in the build's own wine
# prefix, without wine's debug chatter or its first-start dialogs. CMake
# runs the tests through it.
#   wine.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}  # no .NET or browser engine to fetch
mkdir -p "$(dirname "$WINEPREFIX")"
# The prefix, made once; the wine server and wine's own services, started
# apart from our output when none run (a program's would hold ctest's pipe
# open while they linger), and kept 10 s after the last program. One at a
# time: ctest starts several at once.
(
  flock 9
  # (A server that kept the lock open would hold it while it lingers.)
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wineboot --init 9>&-
    wineserver -w 9>&-
  fi
  if wineserver -p10 9>&-; then wineboot 9>&-; fi
) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
exec wine "$@"
