#include "talvex/fleet/central_trend.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace talvex::fleet {
namespace {

using namespace talvex::acquisition;

// A store's local text is read within a day and two hours of its instant (the widest zone offsets),
// so the primary key's (gateway, sensor, ts) range narrows a period's search before the exact test.
constexpr long long kZoneSlack = 26 * 3600;

std::string measurementColumn(TrendQuantity q) {
    std::string name(kFieldNames[static_cast<std::size_t>(trendField(q))]);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

double number(const std::optional<std::string>& text) {
    return text ? std::strtod(text->c_str(), nullptr) : 0;
}

std::uint32_t seconds(const std::optional<std::string>& text) {
    return text ? static_cast<std::uint32_t>(std::strtoll(text->c_str(), nullptr, 10)) : 0;
}

}  // namespace

TrendResult readCentralTrend(PgConnection& pg, const std::string& gateway, const TrendRequest& request) {
    TrendResult out;
    const std::string sensor = std::to_string(request.sensor);
    std::uint32_t lo = 0, hi = 0;
    if (!request.from || !request.to || request.endsOnly) {
        const auto ends = pg.exec(
            "select min(recorded_local), max(recorded_local) from talvex.measurement "
            "where gateway = $1 and sensor_id = $2::int",
            {gateway, sensor});
        if (!ends) {
            out.error = pg.error();
            return out;
        }
        const auto& row = ends->rows.front();
        const auto first = row[0] ? civilSeconds(*row[0]) : std::nullopt;
        const auto last = row[1] ? civilSeconds(*row[1]) : std::nullopt;
        if (!first || !last) {  // nothing stored
            out.ok = true;
            return out;
        }
        lo = *first;
        hi = *last;
    }
    if (request.endsOnly) {
        out.from = lo;
        out.to = hi;
        out.ok = true;
        return out;
    }
    out.from = request.from.value_or(lo);
    out.to = request.to.value_or(hi);
    TrendDecimator layout(out.from, std::max(out.from, out.to), request.columns, TrendLayout::Aligned);
    std::vector<TrendColumn> columns = layout.columns();
    const long long from = out.from, to = std::max(out.from, out.to);
    const long long n = static_cast<long long>(columns.size());
    // The columns as the local read lays them out (aligned, so not of equal width): the column of t
    // is the last one starting at or before it, width_bucket over their starts less one.
    std::string starts = "{";
    for (const TrendColumn& c : columns) starts += (starts.size() > 1 ? "," : "") + std::to_string(c.start);
    starts += '}';
    const std::string v = measurementColumn(request.quantity);
    const std::string sql =
        "with c as (select width_bucket(t, $5::bigint[]) - 1 as i, t, ts, v from ("
        "  select extract(epoch from recorded_local::timestamp)::bigint as t, ts, " +
        v +
        " as v"
        "  from talvex.measurement where gateway = $1 and sensor_id = $2::int and " +
        v +
        " is not null"
        "  and ts between to_timestamp($3::bigint - $6::bigint) and to_timestamp($4::bigint + $6::bigint)) r"
        "  where t between $3::bigint and $4::bigint),"
        " agg as (select i, count(*) as n, min(v) as lo, max(v) as hi, min(t) as ft, max(t) as lt"
        "  from c group by i),"
        " f as (select distinct on (i) i, v from c order by i, t, ts),"
        " l as (select distinct on (i) i, v from c order by i, t desc, ts desc)"
        " select agg.i, agg.n, agg.lo, agg.hi, f.v, l.v, agg.ft, agg.lt"
        " from agg join f using (i) join l using (i) order by agg.i";
    const auto rows = pg.exec(
        sql, {gateway, sensor, std::to_string(from), std::to_string(to), starts, std::to_string(kZoneSlack)});
    if (!rows) {
        out.error = pg.error();
        return out;
    }
    for (const auto& row : rows->rows) {
        const long long i = row[0] ? std::strtoll(row[0]->c_str(), nullptr, 10) : -1;
        if (i < 0 || i >= n) continue;
        TrendColumn& c = columns[static_cast<std::size_t>(i)];
        c.count = row[1] ? std::strtoull(row[1]->c_str(), nullptr, 10) : 0;
        c.min = number(row[2]);
        c.max = number(row[3]);
        c.first = number(row[4]);
        c.last = number(row[5]);
        c.firstTime = seconds(row[6]);
        c.lastTime = seconds(row[7]);
        out.rows += c.count;
    }
    out.columns = std::move(columns);
    out.ok = true;
    return out;
}

TrendSet readCentralTrendSet(PgConnection& pg, const std::string& gateway, const TrendSetRequest& request) {
    TrendSet out;
    std::uint32_t lo = std::numeric_limits<std::uint32_t>::max(), hi = 0;
    if (!request.from || !request.to) {
        for (const int sensor : request.sensors) {
            TrendRequest r;
            r.sensor = sensor;
            r.quantity = request.quantity;
            r.endsOnly = true;
            const TrendResult ends = readCentralTrend(pg, gateway, r);
            if (!ends.ok) {
                out.error = ends.error;
                return out;
            }
            if (ends.to == 0) continue;
            lo = std::min(lo, ends.from);
            hi = std::max(hi, ends.to);
        }
        if (lo > hi) {
            out.ok = true;
            return out;
        }
    }
    out.stored = true;
    out.from = request.from.value_or(lo);
    out.to = std::max(out.from, request.to.value_or(hi));
    for (const int sensor : request.sensors) {
        TrendRequest r;
        r.sensor = sensor;
        r.quantity = request.quantity;
        r.from = out.from;
        r.to = out.to;
        r.columns = request.columns;
        TrendResult result = readCentralTrend(pg, gateway, r);
        if (!result.ok) {
            out.error = result.error;
            return out;
        }
        out.results.push_back(std::move(result));
    }
    out.ok = true;
    return out;
}

}  // namespace talvex::fleet
