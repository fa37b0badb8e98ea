#include "talvex/fleet/central_schema.hpp"

#include "talvex/fleet/pg_connection.hpp"
#include "talvex/fleet/zone_time.hpp"
#include "talvex/language.hpp"

namespace talvex::fleet {

namespace {

// One number for pg_advisory_xact_lock: two gateways creating the schema or a month's partition at the
// same moment take turns instead of failing on "already exists".
constexpr const char* kSchemaLock = "select pg_advisory_xact_lock(7368210511)";

// Version 1. Month partitions are made by ensure_partitions (security definer: runs with the owner's
// rights, so that gateways may log in with a role that can only insert).
constexpr const char* kSchemaV1 = R"sql(
create schema if not exists talvex;
create table talvex.schema_version(version int not null, instance text not null,
  upgraded timestamptz not null default now());
create table talvex.gateway(name text primary key, first_seen timestamptz, last_seen timestamptz,
  version text);
create table talvex.sensor(gateway text not null, sensor_id int not null, model text, description text,
  primary key (gateway, sensor_id));
create table talvex.measurement(gateway text not null, sensor_id int not null, ts timestamptz not null,
  recorded_local text, h2dg double precision, h2ag double precision, temp double precision,
  dayroc double precision, pr double precision, wt double precision, run_status int,
  primary key (gateway, sensor_id, ts)) partition by range (ts);
create table talvex.alarm_event(gateway text not null, sensor_id int not null, ts timestamptz not null,
  recorded_local text, kind text not null, state text not null, value double precision,
  threshold double precision, by_operator text,
  primary key (gateway, sensor_id, ts, kind, state));
-- One index probe per sensor: forwarders add every sensor they ship records of to talvex.sensor.
create view talvex.latest as
  select m.* from talvex.sensor s cross join lateral (
    select * from talvex.measurement m where m.gateway = s.gateway and m.sensor_id = s.sensor_id
    order by m.ts desc limit 1) m;
create function talvex.ensure_partitions(from_ts timestamptz, to_ts timestamptz) returns void
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  m timestamptz := date_trunc('month', from_ts at time zone 'UTC') at time zone 'UTC';
  name text;
begin
  perform pg_advisory_xact_lock(7368210512);
  while m <= to_ts loop
    name := 'measurement_' || to_char(m at time zone 'UTC', 'YYYY_MM');
    if to_regclass('talvex.' || name) is null then
      execute format('create table talvex.%I partition of talvex.measurement for values from (%L) to (%L)',
        name, m, (m at time zone 'UTC' + interval '1 month') at time zone 'UTC');
    end if;
    m := (m at time zone 'UTC' + interval '1 month') at time zone 'UTC';
  end loop;
end $$;
create function talvex.gateway_seen(gateway_name text, program_version text) returns void
language sql security definer set search_path = pg_catalog, pg_temp as $$
  insert into talvex.gateway(name, first_seen, last_seen, version)
  values (gateway_name, now(), now(), program_version)
  on conflict (name) do update set last_seen = now(), version = excluded.version;
$$;
create function talvex.sensor_seen(gateway_name text, id int, sensor_model text, sensor_description text)
returns void language sql security definer set search_path = pg_catalog, pg_temp as $$
  insert into talvex.sensor(gateway, sensor_id, model, description)
  values (gateway_name, id, sensor_model, sensor_description)
  on conflict (gateway, sensor_id) do update set model = excluded.model, description = excluded.description;
$$;
-- Running with the owner's rights, they are for the roles the owner names, not for everyone.
revoke execute on function talvex.ensure_partitions(timestamptz, timestamptz),
  talvex.gateway_seen(text, text), talvex.sensor_seen(text, int, text, text) from public;
insert into talvex.schema_version(version, instance)
  values (1, md5(random()::text || clock_timestamp()::text || pg_backend_pid()::text));
)sql";

bool run(PgConnection& pg, const char* sql, SchemaState& state) {
    if (pg.exec(sql)) return true;
    state.error = pg.error();
    pg.exec("rollback");
    return false;
}

}  // namespace

SchemaState ensureCentralSchema(PgConnection& pg) {
    SchemaState state;
    if (pg.serverVersion() < kMinServerVersion) {
        state.error = GetTextWith("IDS_Fleet_ServerTooOld", {std::to_string(pg.serverVersion() / 10000)});
        return state;
    }
    if (!run(pg, "begin", state) || !run(pg, kSchemaLock, state)) return state;
    const auto found = pg.exec("select to_regclass('talvex.schema_version') is not null");
    if (!found) {
        state.error = pg.error();
        pg.exec("rollback");
        return state;
    }
    if (found->rows.at(0).at(0) != std::optional<std::string>("t")) {
        if (!run(pg, kSchemaV1, state)) {
            state.error = GetTextWith("IDS_Fleet_SchemaNotCreated", {state.error});
            return state;
        }
    }
    const auto version =
        pg.exec("select version, instance from talvex.schema_version order by version desc limit 1");
    if (!version || version->rows.empty()) {
        state.error = version ? "talvex.schema_version is empty" : pg.error();
        pg.exec("rollback");
        return state;
    }
    const int have = std::stoi(version->rows[0][0].value_or("0"));
    if (have > kSchemaVersion) {
        state.error =
            GetTextWith("IDS_Fleet_SchemaNewer", {std::to_string(have), std::to_string(kSchemaVersion)});
        pg.exec("rollback");
        return state;
    }
    // Upgrades from older versions go here, one step per version, inside this transaction.
    state.instance = version->rows[0][1].value_or("");
    if (!run(pg, "commit", state)) return state;
    state.ok = true;
    return state;
}

bool ensurePartitions(PgConnection& pg, std::int64_t fromUtc, std::int64_t toUtc, std::string& error) {
    if (pg.exec("select talvex.ensure_partitions($1, $2)", {formatUtc(fromUtc), formatUtc(toUtc)}))
        return true;
    error = pg.error();
    return false;
}

}  // namespace talvex::fleet
