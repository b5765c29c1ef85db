#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the workbench.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/tools/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
exec "$top/build/bin/KIV_Tevarin" "$@"
