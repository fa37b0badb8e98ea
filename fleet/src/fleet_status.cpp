#include "talvex/fleet/fleet_status.hpp"

#include "talvex/fleet/pg_connection.hpp"

namespace talvex::fleet {

std::optional<std::vector<SensorStatus>> readFleetStatus(PgConnection& pg, std::string& error) {
    // Times in UTC whatever the session's zone, so that the output is the same everywhere.
    const auto rows = pg.exec(R"sql(
select g.name, to_char(g.last_seen at time zone 'UTC', 'YYYY-MM-DD HH24:MI:SS'), s.sensor_id,
       to_char(l.ts at time zone 'UTC', 'YYYY-MM-DD HH24:MI:SS'), l.h2dg,
       extract(epoch from now() - l.ts)::bigint,
       (select count(*) from talvex.measurement m
         where m.gateway = g.name and m.sensor_id = s.sensor_id and m.ts > now() - interval '1 hour')
from talvex.gateway g
left join talvex.sensor s on s.gateway = g.name
left join talvex.latest l on l.gateway = s.gateway and l.sensor_id = s.sensor_id
order by g.name, s.sensor_id)sql");
    if (!rows) {
        error = pg.error();
        return std::nullopt;
    }
    std::vector<SensorStatus> out;
    for (const auto& r : rows->rows) {
        SensorStatus s;
        s.gateway = r[0].value_or("");
        s.gatewayLastSeen = r[1].value_or("");
        if (r[2]) s.sensor = std::stoi(*r[2]);
        s.newest = r[3].value_or("");
        if (r[4]) s.h2Oil = std::stod(*r[4]);
        if (r[5]) s.secondsBehind = std::stoll(*r[5]);
        s.lastHour = std::stoll(r[6].value_or("0"));
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace talvex::fleet
