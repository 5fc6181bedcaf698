#!/bin/sh
# Boots (start) or ends (stop) the Wine prefix that the Windows tests run in.
# The prefix must be booted before any test runs: a started but unbooted
# server makes the first test hang.
# Wine's server and services outlive this script: they must not hold its
# output open, or the test runner waits for them.
set -e
exec >>"$WINEPREFIX.log" 2>&1 </dev/null
case "$1" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i
      wineserver -w
    fi
    wineserver -p || true  # a server already running for this prefix is fine
    wine wineboot
    ;;
  stop)
    wineserver -k || true
    ;;
esac
