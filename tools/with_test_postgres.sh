#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server: initdb in a temporary folder, listening
# on 127.0.0.1 only at a free port, its socket in that folder. The server runs under the
# "postgres" account when this script runs as root (initdb refuses root).
# The command sees:
#   KIV_TEST_PG_PORT      port of the server
#   KIV_TEST_PG_USER      login of the test account
#   KIV_TEST_PG_PASSWORD  its password (made up for this run)
#   KIV_TEST_PG_ERROR     why the server did not start (then the three above are unset)
# Databases: factory, kiv, erp (with the schema infor), idnr, probatix.
# The server stops and its folder goes when the command ends, also on failure or interrupt.
# Usage: tools/with_test_postgres.sh <command> [args...]
set -uo pipefail

pg_fail() {
  echo "with_test_postgres: $1" >&2
  export KIV_TEST_PG_ERROR="$1"
  unset KIV_TEST_PG_PORT KIV_TEST_PG_USER KIV_TEST_PG_PASSWORD
}

pg_bin=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then pg_bin="$d"; break; fi
done
if [ -z "$pg_bin" ] && command -v initdb >/dev/null 2>&1; then
  pg_bin="$(dirname "$(command -v initdb)")"
fi

run_as=()
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then
    run_as=(runuser -u postgres --)
  fi
fi

pg_dir=""
pg_started=0
cleanup() {
  if [ "$pg_started" -eq 1 ]; then
    "${run_as[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "$pg_dir" ] && [ -d "$pg_dir" ]; then
    rm -rf "$pg_dir"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_server() {
  if [ -z "$pg_bin" ]; then
    pg_fail "PostgreSQL server programs not found (package postgresql, see tools/packages.txt)"
    return 1
  fi
  if [ "$(id -u)" -eq 0 ] && [ ${#run_as[@]} -eq 0 ]; then
    pg_fail "running as root, but there is no postgres account to run the server under"
    return 1
  fi
  pg_dir="$(mktemp -d "${TMPDIR:-/tmp}/kiv_pg.XXXXXX")" || { pg_fail "no temporary folder"; return 1; }
  chmod 0755 "$pg_dir"
  [ ${#run_as[@]} -eq 0 ] || chown postgres "$pg_dir"

  local user=kiv_test
  local password
  password="pg$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
  printf '%s\n' "$password" > "$pg_dir/pw"
  [ ${#run_as[@]} -eq 0 ] || chown postgres "$pg_dir/pw"
  chmod 0600 "$pg_dir/pw"

  if ! "${run_as[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U "$user" --pwfile="$pg_dir/pw" \
        --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 \
        >"$pg_dir/initdb.log" 2>&1; then
    pg_fail "initdb failed: $(tail -n 3 "$pg_dir/initdb.log" | tr '\n' ' ')"
    return 1
  fi
  rm -f "$pg_dir/pw"

  local port tries=0
  while :; do
    tries=$((tries + 1))
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      [ $tries -lt 20 ] && continue
    fi
    if "${run_as[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 30 \
          -o "-c listen_addresses=127.0.0.1 -p $port -k $pg_dir -c fsync=off -c max_connections=200" \
          start >/dev/null 2>&1; then
      pg_started=1
      break
    fi
    if [ $tries -ge 5 ]; then
      pg_fail "server did not start: $(tail -n 3 "$pg_dir/server.log" 2>/dev/null | tr '\n' ' ')"
      return 1
    fi
  done

  local psql=("${run_as[@]}" "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg_dir" -p "$port" -U "$user")
  local db
  for db in factory kiv erp idnr probatix; do
    if ! "${psql[@]}" -d postgres -c "CREATE DATABASE $db" >>"$pg_dir/setup.log" 2>&1; then
      pg_fail "database $db not created: $(tail -n 2 "$pg_dir/setup.log" | tr '\n' ' ')"
      return 1
    fi
  done
  if ! "${psql[@]}" -d erp -c "CREATE SCHEMA infor" >>"$pg_dir/setup.log" 2>&1; then
    pg_fail "schema infor not created"
    return 1
  fi

  export KIV_TEST_PG_PORT="$port" KIV_TEST_PG_USER="$user" KIV_TEST_PG_PASSWORD="$password"
  unset KIV_TEST_PG_ERROR
  echo "with_test_postgres: PostgreSQL on 127.0.0.1:$port" >&2
  return 0
}

if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi
start_server
"$@"
exit $?
