#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL server: Debian's postgresql package (installed when
# missing), a cluster made by initdb in a temporary folder owned by the postgres account, listening on
# 127.0.0.1 alone on a free port with trust authentication, stopped and removed when the command ends.
# The command finds the server in QM_RECORDS_DATABASE (postgresql://postgres@127.0.0.1:PORT/records).
#   tests/server/pg_cluster.sh build/tests/server_tests --gtest_filter='Store*'
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: pg_cluster.sh COMMAND [ARGS...]" >&2; exit 2; }

bin_dir() { ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1; }
if [ -z "$(bin_dir)" ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "pg_cluster: PostgreSQL is not installed (apt-get install postgresql)" >&2; exit 1; fi
  echo "pg_cluster: installing postgresql" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends postgresql >/dev/null
fi
BIN=$(bin_dir)

# As root the server runs as postgres (it refuses to run as root); otherwise as the caller.
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

DIR=$(mktemp -d /tmp/qm_pg.XXXXXX)
chmod 755 "$DIR"
[ "$(id -u)" -eq 0 ] && chown postgres: "$DIR"
stop() {
  as_owner "$BIN/pg_ctl" -D "$DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
trap stop EXIT
trap 'exit 130' INT TERM  # through the EXIT trap: the server never outlives the script

as_owner "$BIN/initdb" -D "$DIR/data" -U postgres -A trust -E UTF8 --locale=C --no-sync >"$DIR/initdb.log" 2>&1 ||
  { cat "$DIR/initdb.log" >&2; exit 1; }
# Trust on the loopback address only; no Unix socket outside the folder. Durability is not under
# test here, so the server does not wait for the disk.
as_owner tee "$DIR/data/pg_hba.conf" >/dev/null <<HBA
local all all trust
host  all all 127.0.0.1/32 trust
HBA

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
started=0
for attempt in 1 2 3 4 5; do
  PORT=$((20000 + RANDOM % 40000))
  port_free "$PORT" || continue
  if as_owner "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $PORT -c unix_socket_directories=$DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=400 -c shared_buffers=256MB" \
       start >/dev/null; then
    started=1
    break
  fi
done
[ "$started" = 1 ] || { echo "pg_cluster: the server did not start:" >&2; tail -n 20 "$DIR/server.log" >&2; exit 1; }
as_owner "$BIN/createdb" -h 127.0.0.1 -p "$PORT" -U postgres records

export QM_RECORDS_DATABASE="postgresql://postgres@127.0.0.1:$PORT/records"
echo "pg_cluster: PostgreSQL $("$BIN/postgres" --version | awk '{print $3}') on 127.0.0.1:$PORT" >&2
set +e
"$@"
status=$?
set -e
exit "$status"
