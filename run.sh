#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the workbench.
#   ./run.sh [ARGS...]          the workbench with its own settings
#   ./run.sh --demo [ARGS...]   the workbench on the demo station (tools/demo-station.sh) in
#                               $XDG_DATA_HOME/kiv-tevarin/demo; its hub and simulated modules
#                               end with the workbench
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
demo=0
if [ "${1:-}" = --demo ]; then
  demo=1
  shift
fi
"$top/tools/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
if [ "$demo" = 0 ]; then
  exec "$top/build/bin/KIV_Tevarin" "$@"
fi

station="${XDG_DATA_HOME:-$HOME/.local/share}/kiv-tevarin/demo"
out="$(mktemp)"
"$top/tools/demo-station.sh" "$station" >"$out" &
station_pid=$!
finish() { kill -TERM "$station_pid" 2>/dev/null || true; wait "$station_pid" 2>/dev/null || true; rm -f "$out"; }
trap finish EXIT
trap 'exit 130' INT TERM
until grep -q '^ready$' "$out"; do
  if ! kill -0 "$station_pid" 2>/dev/null; then
    echo "run.sh: the demo station did not start" >&2
    exit 1
  fi
  sleep 0.1
done
cat "$out"
hub="$(sed -n 's/^hub //p' "$out")"
config="$(sed -n 's/^config //p' "$out")"
KIV_CANHUB="$hub" XDG_CONFIG_HOME="$config" "$station/program/KIV_Tevarin" "$@"
