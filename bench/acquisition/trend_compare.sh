#!/usr/bin/env bash
# Trends in one run, on the same files: the trend view's reads (trend_tool: first draw of the whole
# period, redraws at zooms and pans, peak memory) against the sqlite3 tool selecting the same rows
# (SensorId and period, no decimation). Not part of the test suite: it writes about 1.5 GB.
#   bench/acquisition/trend_compare.sh [BIN_DIR]     (default build/release/bin)
# ROWS (10000000), ONE_ROWS (5000000), COLUMNS (1000) and WORK (a temporary directory) may be set.
set -euo pipefail
export TZ=UTC  # the generated texts are UTC times; date must read them so
bin=$(cd "${1:-build/release/bin}" && pwd)
rows=${ROWS:-10000000}
one_rows=${ONE_ROWS:-5000000}
columns=${COLUMNS:-1000}
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
trap '[ -z "${WORK:-}" ] && rm -rf "$work"' EXIT

create="Create table if not exists SensorData(SensorId char, Timestamp char, H2DG char, H2AG char, Temp char, DayRoc char, PR char, WT char, RunStatus char)"
# The program's own index statements (talvex/acquisition/measurement_db.hpp).
index="Create index if not exists SensorData_SensorId on SensorData(SensorId); Create index if not exists SensorData_SensorTime on SensorData(SensorId, Timestamp)"

# gen FILE ROWS SENSORS: rows in the poller's text forms, sensors interleaved as they arrive (one
# record per sensor and second), a spike of one sample in the middle of sensor 1.
gen() {
  sqlite3 "$1" "PRAGMA journal_mode=WAL; $create;
    WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM c WHERE n < $2 - 1)
    INSERT INTO SensorData SELECT (n % $3) + 1,
      strftime('%Y-%m-%d %H:%M:%S', 1700000000 + n / $3, 'unixepoch'),
      CASE WHEN n = ($2 / $3 / 2) * $3 THEN 9999 ELSE 100 + n % 50 END, n % 3000,
      printf('%.1f', 20 + (n % 300) / 10.0), n % 50 - 25, printf('%.1f', 101 + (n % 10) / 10.0),
      printf('%.1f', (n % 100) / 10.0), printf('%X', n % 4096) FROM c;
    $index;" >/dev/null
}

ms_of() {
  local t0=$(date +%s%N)
  "$@" >/dev/null
  echo $(( ($(date +%s%N) - t0) / 1000000 ))
}

for set in "$rows 48 1-8" "$one_rows 1 1"; do
  read -r n sensors ids <<<"$set"
  db="$work/trend-$n-$sensors.db"
  if [ ! -s "$db" ]; then
    t=$(ms_of gen "$db" "$n" "$sensors")
    echo "== generated $n rows over $sensors sensors with both indexes in $t ms ($db)"
  fi
  cat "$db" >/dev/null
  echo "== $n rows over $sensors sensors; the view shows sensors $ids, $columns columns"
  "$bin/trend_tool" "$db" "$ids" "$columns"
  # The plain SELECT of the same rows by the sqlite3 tool: the whole period, then the 1/100 zoom.
  first=$(sqlite3 "$db" "select min(Timestamp) from SensorData where SensorId = '1'")
  last=$(sqlite3 "$db" "select max(Timestamp) from SensorData where SensorId = '1'")
  list=$(seq -s, $(sed 's/-/ /' <<<"$ids") | sed "s/\([0-9]\+\)/'\1'/g")
  t=$(ms_of sqlite3 "$db" "select Timestamp, H2DG from SensorData where SensorId in ($list)")
  echo "sqlite3 tool, plain select of the whole period: $t ms"
  a=$(date -d "$first" +%s) b=$(date -d "$last" +%s)
  mid=$(( (a + b) / 2 )) half=$(( (b - a) / 200 ))
  from=$(date -d "@$((mid - half))" '+%Y-%m-%d %H:%M:%S') to=$(date -d "@$((mid + half))" '+%Y-%m-%d %H:%M:%S')
  t=$(ms_of sqlite3 "$db" "select Timestamp, H2DG from SensorData where SensorId in ($list) and Timestamp between '$from' and '$to'")
  echo "sqlite3 tool, plain select of the 1/100 zoom: $t ms"
  echo "file: $(du -m "$db" | cut -f1) MB"
done
