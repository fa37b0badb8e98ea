// What `talvex-cli fleet status` shows: per gateway and sensor the newest record, how long ago it was
// taken and how many records came in the last hour.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvex::fleet {

class PgConnection;

struct SensorStatus {
    std::string gateway;
    std::string gatewayLastSeen;  // the gateway's last shipment (UTC text), empty when never
    std::optional<int> sensor;    // none for a gateway that has shipped no record
    std::string newest;           // UTC text of the newest record
    std::optional<double> h2Oil;  // its hydrogen in oil
    std::optional<long long> secondsBehind;
    long long lastHour = 0;
};

// nullopt with error set when the store cannot be read (no schema, no rights).
std::optional<std::vector<SensorStatus>> readFleetStatus(PgConnection& pg, std::string& error);

}  // namespace talvex::fleet
