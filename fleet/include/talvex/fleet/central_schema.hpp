// The central store's schema (schema "talvex"): created by the first forwarder that connects with the
// rights to do so, upgraded by a newer one, and refused untouched when it is newer than this program
// knows. docs/fleet.md shows it and the rights an insert-only role needs.
#pragma once

#include <cstdint>
#include <string>

namespace talvex::fleet {

class PgConnection;

inline constexpr int kSchemaVersion = 1;
// Partitioning with a primary key and INSERT ... ON CONFLICT on a partitioned table: PostgreSQL 11.
inline constexpr int kMinServerVersion = 110000;

struct SchemaState {
    bool ok = false;
    std::string error;
    // Made once when the schema is created: a watermark shipped into one central store is not taken
    // for another (a store made anew from nothing gets every record again).
    std::string instance;
};

// Checks the server, creates or upgrades the schema when needed, returns its instance.
SchemaState ensureCentralSchema(PgConnection& pg);

// Creates the monthly partitions of talvex.measurement that hold [fromUtc, toUtc] (seconds), through
// talvex.ensure_partitions so that an insert-only role can call it.
bool ensurePartitions(PgConnection& pg, std::int64_t fromUtc, std::int64_t toUtc, std::string& error);

}  // namespace talvex::fleet
