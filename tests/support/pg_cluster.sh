#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and benchmarks, on a Unix socket only.
#   pg_cluster.sh start DIR [durable]   initdb in DIR/data, start, socket in DIR
#   pg_cluster.sh stop DIR              stop it and remove DIR
# As root it runs the cluster as the "postgres" system user (initdb refuses root).
# Without "durable" the cluster skips fsync: tests need no crash safety, only speed.
set -euo pipefail
cmd="${1:?start or stop}"
dir="${2:?folder}"
bin="${PG_BINDIR:-/usr/lib/postgresql/15/bin}"
if [ ! -x "$bin/initdb" ]; then
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1 || true)
fi
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "pg_cluster: PostgreSQL server programs (initdb, pg_ctl) not found; run scripts/install-deps" >&2
  exit 1
fi
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_cluster() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}
case "$cmd" in
  start)
    stop_cluster
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
      id postgres >/dev/null 2>&1 || { echo "pg_cluster: no postgres system user (install postgresql)" >&2; exit 1; }
      chown postgres: "$dir"
    fi
    chmod 700 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    opts="-k $dir -c listen_addresses= -c max_connections=500 -c shared_buffers=128MB"
    # The caller's extra "-c name=value" settings (a bench states the ones it uses).
    opts="$opts ${PG_EXTRA:-}"
    if [ "${3:-}" != "durable" ]; then
      opts="$opts -c fsync=off -c full_page_writes=off"
    fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$opts" start >/dev/null \
      || { cat "$dir/server.log" >&2; exit 1; }
    echo "pg_cluster: running, socket in $dir"
    ;;
  stop)
    stop_cluster
    rm -rf "$dir"
    ;;
  *)
    echo "pg_cluster: unknown command $cmd" >&2
    exit 2
    ;;
esac
