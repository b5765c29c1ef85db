#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test through CTest, beside a throw-away
# PostgreSQL server for the store tests (tools/with_test_postgres.sh).
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$top/build"
exec "$top/tools/with_test_postgres.sh" ctest --output-on-failure -j "$(nproc)" "$@"
