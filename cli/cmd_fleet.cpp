// talvex-cli fleet --from URL status: what the central store holds per gateway and sensor (the
// newest record, how long ago, records in the last hour). Data on stdout (columns, or --json).
#include <cstdio>
#include <string>

#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "talvex/fleet/fleet_status.hpp"
#include "talvex/fleet/pg_connection.hpp"
#include "talvex/json.hpp"
#include "talvex/language.hpp"

namespace talvex::cli {
namespace {

constexpr const char* kName = "fleet";

std::string number(const std::optional<double>& v) {
    if (!v) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", *v);
    return buf;
}

int runFleet(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(kName, words, {{{"from"}, kJsonOption}, 1, 1}, exitCode);
    if (!args) return exitCode;
    if (args->positional().front() != "status")
        return fail(kName, GetText("IDS_Fleet_StatusWhat"), kExitUsage);
    if (!args->has("from")) return fail(kName, cliText("IDS_Cli_OptionRequired", {"from"}), kExitUsage);
    const std::string url = *args->value("from");
    if (const std::string why = fleet::checkConnectionString(url); !why.empty())
        return fail(kName, "--from: " + why, kExitUsage);
    fleet::PgConnection pg;
    if (!pg.connect(url)) return fail(kName, GetTextWith("IDS_Fleet_Failed", {pg.error()}), kExitFailure);
    std::string error;
    const auto status = fleet::readFleetStatus(pg, error);
    if (!status) return fail(kName, GetTextWith("IDS_Fleet_Failed", {error}), kExitFailure);
    const bool json = args->has("json");
    if (json)
        std::printf("[");
    else
        std::printf(
            "gateway,sensor,newest_utc,h2_oil,seconds_behind,records_last_hour,gateway_last_seen_utc\n");
    bool first = true;
    for (const fleet::SensorStatus& s : *status) {
        const std::string sensor = s.sensor ? std::to_string(*s.sensor) : std::string();
        const std::string behind = s.secondsBehind ? std::to_string(*s.secondsBehind) : std::string();
        if (json) {
            std::printf(
                "%s{\"gateway\":%s,\"sensor\":%s,\"newest_utc\":%s,\"h2_oil\":%s,\"seconds_behind\":%s,"
                "\"records_last_hour\":%lld,\"gateway_last_seen_utc\":%s}",
                first ? "" : ",", json::quote(s.gateway).c_str(), sensor.empty() ? "null" : sensor.c_str(),
                s.newest.empty() ? "null" : json::quote(s.newest).c_str(),
                s.h2Oil ? number(s.h2Oil).c_str() : "null", behind.empty() ? "null" : behind.c_str(),
                s.lastHour, s.gatewayLastSeen.empty() ? "null" : json::quote(s.gatewayLastSeen).c_str());
        } else {
            std::printf("%s,%s,%s,%s,%s,%lld,%s\n", s.gateway.c_str(), sensor.c_str(), s.newest.c_str(),
                        number(s.h2Oil).c_str(), behind.c_str(), s.lastHour, s.gatewayLastSeen.c_str());
        }
        first = false;
    }
    if (json) std::printf("]\n");
    return kExitOk;
}

const CommandRegistrar reg{{kName, "fleet --from URL status [--json]", runFleet}};

}  // namespace
}  // namespace talvex::cli
