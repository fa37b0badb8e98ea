#!/usr/bin/env bash
# The forwarder against psql in one run, on one PostgreSQL server made for the run:
#   1. throughput: ROWS records (default 1 000 000, 48 sensors every 5 s) shipped by
#      `talvex-cli forward --once` into the empty partitioned table, against `psql -c "\copy ... from CSV"`
#      of the same rows (the same columns, already converted) into the same table emptied again;
#   2. catch-up: a backlog of BACKLOG records (default 830 000: 48 sensors, 24 h at 5 s) shipped by
#      `poll --forward` while it polls 48 simulated sensors every 5 s; the time until the store holds
#      every record, and the slots the poller kept meanwhile.
# Not part of the test suite. As root the server runs as the postgres user. CATCHUP=0 runs part 1 only.
#   bench/fleet/compare.sh [BIN_DIR]     (default build/release/bin)
set -euo pipefail
bin=$(cd "${1:-build/release/bin}" && pwd)
rows=${ROWS:-1000000}
backlog=${BACKLOG:-830000}
batch=${BATCH:-20000}
work=$(mktemp -d)
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg=()
if [ "$(id -u)" = 0 ]; then
  chown postgres "$work"
  as_pg=(runuser -u postgres --)
fi
simpid=
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"${as_pg[@]}" "$pgbin/initdb" -D "$work/pg" -U talvex -A trust -E UTF8 --locale=C --no-sync >/dev/null
"${as_pg[@]}" "$pgbin/pg_ctl" -D "$work/pg" -w -l "$work/pg.log" \
  -o "-k $work -p 5432 -c listen_addresses= -c max_wal_size=4GB -c shared_buffers=512MB" start >/dev/null
url="host=$work port=5432 user=talvex dbname=postgres"
sql() { psql -X -q -t -A -d "$url" -c "$1"; }

create="Create table if not exists SensorData(SensorId char, Timestamp char, H2DG char, H2AG char, Temp char, DayRoc char, PR char, WT char, RunStatus char)"
# gen FILE ROWS START: 48 sensors polled every 5 s from START (unix seconds, local time texts).
gen() {
  mkdir -p "$(dirname "$1")"
  sqlite3 "$1" "PRAGMA journal_mode=WAL; $create;
    WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM c WHERE n < $2 - 1)
    INSERT INTO SensorData SELECT (n % 48) + 1,
      strftime('%Y-%m-%d %H:%M:%S', $3 + (n / 48) * 5, 'unixepoch', 'localtime'), n % 5000, n % 3000,
      printf('%.1f', 20 + (n % 300) / 10.0), n % 50 - 25, printf('%.1f', 101 + (n % 10) / 10.0),
      printf('%.1f', (n % 100) / 10.0), printf('%X', n % 4096) FROM c;" >/dev/null
  printf '[Setting]\r\nLanguage=English\r\n' >"$(dirname "$1")/setting.ini"
}
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

echo "== throughput: $rows records, batches of $batch"
gen "$work/a/SensorDB.db" "$rows" 1767225600   # from 2026-01-01
cp "$work/a/SensorDB.db" "$work/fresh.db"
forward() {   # forward LABEL: ships $work/a into the store, prints the time taken in ms
  local t0; t0=$(date +%s%N)
  TIMEFORMAT="forward ($1) CPU: user %U s, system %S s"
  time "$bin/talvex-cli" forward --once --json --batch "$batch" --gateway bench --data-dir "$work/a" \
    --to "$url" >&2
  forward_ms=$(ms "$t0")
  [ "$(sql 'select count(*) from talvex.measurement')" = "$rows" ] || { echo "forward shipped a wrong count" >&2; exit 1; }
}
# 1. Into a store that does not exist yet: the schema and the month partitions are made on the way.
forward "new store" 2>&1
first_ms=$forward_ms
# The same rows as the store holds them, then into the emptied table by psql...
sql "\copy (select * from talvex.measurement) to '$work/rows.csv' csv"
sql "truncate talvex.measurement"
sql "checkpoint" >/dev/null
t0=$(date +%s%N)
sql "\copy talvex.measurement from '$work/rows.csv' csv"
psql_ms=$(ms "$t0")
# ...and by the forwarder, from the file as it was before it shipped anything, into the same table.
sql "truncate talvex.measurement"
sql "checkpoint" >/dev/null
cp "$work/fresh.db" "$work/a/SensorDB.db"
forward "emptied table" 2>&1
echo "forward into a new store: $first_ms ms ($(( rows * 1000 / first_ms )) rows/s, schema and partitions made)"
echo "forward into the emptied table: $forward_ms ms ($(( rows * 1000 / forward_ms )) rows/s, reading SQLite and converting included)"
echo "psql \\copy into the emptied table: $psql_ms ms ($(( rows * 1000 / psql_ms )) rows/s)"
echo "ratio forward/psql rows/s, same table: $(awk -v f="$forward_ms" -v p="$psql_ms" 'BEGIN { printf "%.2f", p / f }')"

[ "${CATCHUP:-1}" = 0 ] && exit 0

echo "== catch-up: a backlog of $backlog records while 48 sensors are polled every 5 s"
now=$(date +%s)
gen "$work/b/SensorDB.db" "$backlog" $(( now - backlog / 48 * 5 ))
"$bin/talvex-sim" --sensors 1-48 --link "$work/bus" >"$work/sim.out" 2>/dev/null &
simpid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
t0=$(date +%s%N)
"$bin/talvex-cli" poll --port "$(head -n 1 "$work/sim.out")" --ids 1-48 --interval 5 --data-dir "$work/b" \
  --forward "$url" --gateway catchup >/dev/null 2>"$work/poll.err" &
pollpid=$!
while :; do
  shipped=$(sql "select count(*) from talvex.measurement where gateway = 'catchup'")
  [ "$shipped" -ge "$backlog" ] && break
  sleep 0.5
done
catchup_ms=$(ms "$t0")
sleep 30   # keep polling a little past the catch-up
kill -INT "$pollpid"; wait "$pollpid" || true
polled=$(sqlite3 "$work/b/SensorDB.db" "select count(*) - $backlog from SensorData")
# The longest pause between two records of one sensor while polling went on (5 s when no slot was missed).
gap=$(sqlite3 "$work/b/SensorDB.db" "select max(g) from (select strftime('%s', Timestamp)
  - lag(strftime('%s', Timestamp)) over (partition by SensorId order by rowid) as g
  from SensorData where rowid > $backlog)")
elapsed_s=$(( $(ms "$t0") / 1000 ))
echo "caught up in $catchup_ms ms ($(( backlog * 1000 / catchup_ms )) rows/s)"
echo "polled meanwhile: $polled records in $elapsed_s s (48 sensors every 5 s: about $(( elapsed_s / 5 * 48 )) expected), longest pause between a sensor's records: $gap s"
grep -v "^$" "$work/poll.err" | head -5 || true
