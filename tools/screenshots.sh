#!/usr/bin/env bash
# The README's pictures from the built program under Xvfb: a demo station in a scratch
# folder, then the system window after its bus scan (docs/images/demo-flasher.png) and the
# production window after the demo operator's login (docs/images/demo-production.png).
#   tools/screenshots.sh [OUTPUT_FOLDER]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KIV_BIN_DIR:-$top/build/bin}"
shooter="$(dirname "$bin")/tools/kiv-screenshots"
out="${1:-$top/docs/images}"
[ -x "$shooter" ] || { echo "screenshots: $shooter is missing; build first" >&2; exit 3; }
command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is missing (package xvfb)" >&2; exit 3; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# An X server of its own on the first free display number.
display=""
for n in $(seq 90 120); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "screenshots: no free X display" >&2; exit 4; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

KIV_BIN_DIR="$bin" "$top/tools/demo-station.sh" "$work/station" >"$work/station.out" &
pids+=($!)
for _ in $(seq 300); do grep -q '^ready$' "$work/station.out" && break; sleep 0.1; done
grep -q '^ready$' "$work/station.out" || { echo "screenshots: the demo station did not start" >&2; exit 4; }
hub="$(sed -n 's/^hub //p' "$work/station.out")"
config="$(sed -n 's/^config //p' "$work/station.out")"
read -r _ name password < <(grep '^operator ' "$work/station.out")

mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
shoot() {
  env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$config" KIV_CANHUB="$hub" \
    XDG_RUNTIME_DIR="$work/runtime" HOME="$work" "$shooter" "$@"
}
shoot flasher "$work/station" "$out/demo-flasher.png"
shoot production "$work/station" "$out/demo-production.png" "$name" "$password"
ls -l "$out/demo-flasher.png" "$out/demo-production.png"
