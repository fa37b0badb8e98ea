// Trends read from the central store: the columns acquisition::readTrend makes from a gateway's
// SensorDB.db, made by the server from what the gateway shipped into talvex.measurement, so that a
// report of a remote sensor needs neither its file nor the rows over the network. The decimation runs
// in SQL, one query per sensor: each row's column from its stored local text (the same civil seconds
// and the same integer column edges as the local read), count, min and max per column, first and last
// by DISTINCT ON in (local time, instant) order, which is the local row order: in a repeated hour the
// earlier pass was stored first.
#pragma once

#include <string>

#include "talvex/acquisition/trend.hpp"
#include "talvex/fleet/pg_connection.hpp"

namespace talvex::fleet {

// request.cancel is not looked at. Errors are libpq's words.
acquisition::TrendResult readCentralTrend(PgConnection& pg, const std::string& gateway,
                                          const acquisition::TrendRequest& request);
// Several sensors over one period, their joint stored period for an open end (as readTrendSet).
acquisition::TrendSet readCentralTrendSet(PgConnection& pg, const std::string& gateway,
                                          const acquisition::TrendSetRequest& request);

}  // namespace talvex::fleet
