#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest, beside a throw-away
# PostgreSQL server for the store tests (tools/with_test_postgres.sh).
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"

# The packages only the tests need (tools/test-packages.txt). The kernel package's own
# initramfs is not made (INITRD=No): the SocketCAN tier builds a small one of its own.
missing=()
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < "$top/tools/test-packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing for the tests: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env INITRD=No DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$top/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$top/build"
exec "$top/tools/with_test_postgres.sh" ctest --output-on-failure -j "$(nproc)" "$@"
