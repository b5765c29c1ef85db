#!/usr/bin/env bash
# Runs a command on a virtual X server with a window manager, as windows meet a user: Xvfb
# on a free display (xvfb-run -a), openbox managing the windows, Qt on the xcb platform.
# Usage: tools/with_xvfb_wm.sh <command> [args...]
set -uo pipefail
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "with_xvfb_wm: Xvfb is not installed" >&2
  exit 1
fi
inner='
  wm=""
  if command -v openbox >/dev/null 2>&1; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
  else
    echo "with_xvfb_wm: no window manager (openbox) installed; running without one" >&2
  fi
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  exit $rc
'
# No key repeats: on a busy machine a typed key can stay down past the repeat delay.
exec xvfb-run -a -s "-screen 0 1600x1200x24 -ardelay 60000 -arinterval 60000" bash -c "$inner" with_xvfb_wm "$@"
