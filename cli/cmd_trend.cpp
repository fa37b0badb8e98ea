// talvex-cli trend: a period of one quantity of the stored measurements, cut into columns and summed
// up per column (count, min, max, first, last), for reports and for checking what a trend view
// draws. Reads SensorData of the data directory's SensorDB.db, or with --from-db what a gateway shipped
// into the central PostgreSQL store (the same columns, made by the server); data on stdout, messages
// on stderr.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli_text.hpp"
#include "command.hpp"
#include "command_start.hpp"
#include "forward_options.hpp"
#include "talvex/acquisition/measurement_db.hpp"
#include "talvex/acquisition/trend.hpp"
#include "talvex/alarm_threshold_config.hpp"
#include "talvex/app_paths.hpp"
#include "talvex/channel_store.hpp"
#include "talvex/fleet/central_trend.hpp"
#include "talvex/json.hpp"
#include "talvex/language.hpp"
#include "trend_png.hpp"

namespace talvex::cli {
namespace {

using namespace talvex::acquisition;

constexpr const char* kName = "trend";
constexpr long kMaxColumns = 100000;
constexpr long kMinImageSide = 200, kMaxImageSide = 10000;

// "2026-12-11 10:00:00", "2026-12-11T10:00:00" or "2026-12-11" (its midnight).
std::optional<std::uint32_t> parseTime(std::string text) {
    if (text.size() == 10) text += " 00:00:00";
    if (text.size() == 19 && text[10] == 'T') text[10] = ' ';
    return civilSeconds(text);
}

std::string number(double v) {
    return trendNumber(v);
}

// The thresholds the window draws are the alarm monitor's in force: Talvex's own per channel from
// Config.ini, else the sensor's own (its registers, read while a window polls it). Offline only the
// first are known: each sensor gets those of the channel that polls it, an enabled channel's before a
// disabled one's, as the monitor is given them.
std::map<int, AlarmThresholds> configuredThresholds(const std::filesystem::path& configFile) {
    std::map<int, AlarmThresholds> out;
    // A data directory without Config.ini has no thresholds; loading would make one.
    if (std::error_code ec; !std::filesystem::is_regular_file(configFile, ec)) return out;
    ChannelStore channels;
    channels.setSink({[](MessageKind, std::string_view text) {
                          std::fprintf(stderr, "%s: %.*s\n", kName, int(text.size()), text.data());
                      },
                      [](std::string_view) {}});
    channels.LoadChannelStore(configFile);
    const std::map<int, ChannelThresholds> byChannel = loadChannelThresholds(configFile);
    for (const bool enabledPass : {false, true})
        for (int n = 1; n <= kChannelCount; ++n) {
            const ChannelEntry e = session().enumUintEN.get(n);
            if (e.sensorId == 0 || (e.enabled == 1) != enabledPass) continue;
            const auto found = byChannel.find(n);
            out[e.sensorId] =
                found == byChannel.end()
                    ? AlarmThresholds{}
                    : AlarmThresholds{found->second.hydrogen, found->second.rate, found->second.temperature};
        }
    return out;
}

int runTrend(const std::vector<std::string>& words) {
    int exitCode = 0;
    const auto args = startCommand(kName, words,
                                   {{{"id"},
                                     {"quantity"},
                                     {"from"},
                                     {"to"},
                                     {"columns"},
                                     {"csv", false},
                                     {"png"},
                                     {"width"},
                                     {"height"},
                                     {"from-db"},
                                     {"gateway"},
                                     kJsonOption,
                                     kDataDirOption}},
                                   exitCode);
    if (!args) return exitCode;
    std::string error;
    std::vector<int> ids;
    if (!args->has("id")) return fail(kName, cliText("IDS_Cli_OptionRequired", {"id"}), kExitUsage);
    if (!parseSensorIdList(*args->value("id"), ids, error)) return fail(kName, "--id: " + error, kExitUsage);
    const auto quantity = parseTrendQuantity(args->value("quantity").value_or(""));
    if (!quantity) return fail(kName, GetText("IDS_Cli_Trend_BadQuantity"), kExitUsage);
    TrendRequest request;
    request.quantity = *quantity;
    for (const char* end : {"from", "to"}) {
        if (!args->has(end)) continue;
        const auto t = parseTime(*args->value(end));
        if (!t) return fail(kName, cliText("IDS_Cli_Trend_BadTime", {end, *args->value(end)}), kExitUsage);
        (std::string(end) == "from" ? request.from : request.to) = t;
    }
    if (request.from && request.to && *request.from > *request.to)
        return fail(kName, GetText("IDS_Cli_Trend_FromAfterTo"), kExitUsage);
    if (args->has("columns")) {
        const auto n = args->number("columns", error);
        if (!n || *n < 1 || *n > kMaxColumns)
            return fail(kName, n ? cliText("IDS_Cli_Trend_BadColumns", {std::to_string(kMaxColumns)}) : error,
                        kExitUsage);
        request.columns = static_cast<int>(*n);
    }
    if (args->has("csv") && args->has("json"))
        return fail(kName, GetText("IDS_Cli_Trend_CsvOrJson"), kExitUsage);
    const bool png = args->has("png");
    if (png && (args->has("csv") || args->has("json") || args->has("columns")))
        return fail(kName, GetText("IDS_Cli_Trend_PngAlone"), kExitUsage);
    if (!png && (args->has("width") || args->has("height")))
        return fail(kName, GetText("IDS_Cli_Trend_SizeWithoutPng"), kExitUsage);
    long side[2] = {kTrendPngDefaultWidth, kTrendPngDefaultHeight};
    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "width" : "height";
        if (!args->has(name)) continue;
        const auto n = args->number(name, error);
        if (!n || *n < kMinImageSide || *n > kMaxImageSide)
            return fail(kName,
                        n ? cliText("IDS_Cli_Trend_BadSize",
                                    {std::to_string(kMinImageSide), std::to_string(kMaxImageSide)})
                          : error,
                        kExitUsage);
        side[i] = *n;
    }
    const bool central = args->has("from-db");
    fleet::ForwarderOptions store;  // the connection string and the gateway whose rows are read
    if (central && !forwardOptionsFrom(*args, "from-db", store, error)) return fail(kName, error, kExitUsage);
    if (!central && args->has("gateway"))
        return fail(kName, GetText("IDS_Cli_Trend_GatewayWithoutDb"), kExitUsage);
    if (!openDataDir(kName, *args, exitCode)) return exitCode;

    const std::string path = databasePath(appPaths().dataDir.string());
    fleet::PgConnection pg;
    if (central) {
        if (!pg.connect(store.conninfo))
            return fail(kName, GetTextWith("IDS_Cli_Trend_CentralFailed", {pg.error()}), kExitFailure);
    } else if (std::error_code ec; !std::filesystem::is_regular_file(path, ec)) {
        return fail(kName, cliText("IDS_Cli_NoDatabase", {kDatabaseFileName, appPaths().dataDir.string()}),
                    kExitFailure);
    }
    const auto readOne = [&](const TrendRequest& r) {
        return central ? fleet::readCentralTrend(pg, store.gateway, r) : readTrend(path, r);
    };
    const auto readSet = [&](const TrendSetRequest& r) {
        return central ? fleet::readCentralTrendSet(pg, store.gateway, r) : readTrendSet(path, r);
    };
    if (png) {
        // The window's view: the sensors over their joint period, a column per pixel.
        TrendSetRequest set;
        set.sensors = ids;
        set.quantity = *quantity;
        set.from = request.from;
        set.to = request.to;
        set.columns = trendPngColumns(int(side[0]));
        const TrendSet read = readSet(set);
        if (!read.ok) return fail(kName, read.error, kExitFailure);
        std::uint64_t found = 0;
        for (const TrendResult& r : read.results) found += r.rows;
        if (found == 0) return fail(kName, GetText("IDS_Cli_Trend_NoRows"), kExitFailure);
        const auto thresholds = configuredThresholds(appPaths().configFile());
        if (!writeTrendPng(*args->value("png"), int(side[0]), int(side[1]), *quantity, ids, read, thresholds,
                           error))
            return fail(kName, cliText("IDS_Cli_Trend_PngFailed", {error}), kExitFailure);
        return kExitOk;
    }
    const bool json = args->has("json");
    std::uint64_t rows = 0;
    if (json)
        std::printf("[");
    else
        std::printf("%s", kTrendCsvHeader);
    bool firstSensor = true;
    for (const int id : ids) {
        request.sensor = id;
        const TrendResult r = readOne(request);
        if (!r.ok) {
            if (json) std::printf("]\n");
            return fail(kName, r.error, kExitFailure);
        }
        rows += r.rows;
        if (json) {
            std::printf("%s{\"sensor\":%d,\"quantity\":%s,\"rows\":%llu,\"columns\":[",
                        firstSensor ? "" : ",", id,
                        json::quote(std::string(trendQuantityName(*quantity))).c_str(),
                        static_cast<unsigned long long>(r.rows));
            firstSensor = false;
        }
        bool firstColumn = true;
        for (const TrendColumn& c : r.columns) {
            // The end shown is the last second the column holds.
            const std::string start = formatCivilSeconds(c.start), end = formatCivilSeconds(c.end - 1);
            if (json) {
                std::printf("%s{\"start\":%s,\"end\":%s,\"count\":%llu", firstColumn ? "" : ",",
                            json::quote(start).c_str(), json::quote(end).c_str(),
                            static_cast<unsigned long long>(c.count));
                if (c.count)
                    std::printf(",\"min\":%s,\"max\":%s,\"first\":%s,\"last\":%s", number(c.min).c_str(),
                                number(c.max).c_str(), number(c.first).c_str(), number(c.last).c_str());
                std::printf("}");
            } else {
                std::fputs(trendCsvRow(id, c).c_str(), stdout);
            }
            firstColumn = false;
        }
        if (json) std::printf("]}");
    }
    if (json) std::printf("]\n");
    std::fflush(stdout);
    if (rows == 0) return fail(kName, GetText("IDS_Cli_Trend_NoRows"), kExitFailure);
    return kExitOk;
}

const CommandRegistrar reg{
    {kName,
     "trend --id LIST --quantity h2-oil|h2-gas|temp|roc|pressure|moisture [--from TIME] [--to TIME] "
     "[--columns N] [--csv | --json | --png FILE [--width W] [--height H]] [--from-db URL [--gateway NAME]] "
     "[--data-dir DIR]   a period of stored measurements in columns, or drawn as the trend window draws it",
     runTrend}};

}  // namespace
}  // namespace talvex::cli
