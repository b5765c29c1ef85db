#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing, then configures
# and builds into build/. A second run only builds what changed (and configures again when
# files were added, moved or removed).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

missing=()
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < tools/packages.txt

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The build takes the folders' files as cmake last listed them (no build re-lists them):
# configure again when files were added, moved or removed since.
files="$(find . \( -path './build*' -o -path ./.git \) -prune -o -type f -print | LC_ALL=C sort | cksum)"
if [ ! -f build/build.ninja ] || [ "$(cat build/source-files.cksum 2>/dev/null)" != "$files" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  printf '%s\n' "$files" > build/source-files.cksum
fi
cmake --build build -j "$(nproc)"
