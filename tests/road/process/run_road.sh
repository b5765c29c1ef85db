#!/usr/bin/env bash
# Runs one road script on the program as a process: a D-Bus session of its own (where the
# accessibility bus starts on demand), an X server with a window manager, Debian's Python
# with pyatspi.
#   tests/road/process/run_road.sh SCRIPT [unittest args...]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
py=/usr/bin/python3
command -v dbus-run-session >/dev/null 2>&1 || { echo "run_road: dbus-run-session is missing (package dbus-daemon)" >&2; exit 1; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "run_road: the accessibility bus is missing (package at-spi2-core)" >&2; exit 1; }
"$py" -c 'import pyatspi' 2>/dev/null || { echo "run_road: pyatspi is missing (package python3-pyatspi)" >&2; exit 1; }
script="$1"
shift
case "$script" in /*) ;; *) script="$here/$script" ;; esac
export PYTHONDONTWRITEBYTECODE=1
exec dbus-run-session -- "$here/../../../tools/with_xvfb_wm.sh" "$py" "$script" "$@"
