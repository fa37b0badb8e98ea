#include "talvex/records/journal_entry.hpp"

#include <ctime>

#include "talvex/json.hpp"

namespace talvex::records {
namespace {

constexpr std::string_view kOutcomeNames[] = {"accepted", "communication failure", "refused", "cancelled"};
constexpr Outcome kOutcomes[] = {Outcome::Done, Outcome::CommunicationFailure, Outcome::Refused,
                                 Outcome::Cancelled};

std::string csvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string formatTm(const std::tm& t, const char* format) {
    char text[32];
    return std::strftime(text, sizeof text, format, &t) ? text : "";
}

}  // namespace

std::string_view outcomeName(Outcome outcome) {
    for (std::size_t i = 0; i < std::size(kOutcomes); ++i)
        if (kOutcomes[i] == outcome) return kOutcomeNames[i];
    return kOutcomeNames[1];
}

bool outcomeFromName(std::string_view name, Outcome& outcome) {
    for (std::size_t i = 0; i < std::size(kOutcomes); ++i)
        if (kOutcomeNames[i] == name) {
            outcome = kOutcomes[i];
            return true;
        }
    return false;
}

std::string entryJson(const JournalEntry& e) {
    using json::quote;
    std::string out = "{\"Id\":" + std::to_string(e.id) + ",\"Time\":" + quote(e.time) +
                      ",\"TimeUtc\":" + quote(e.timeUtc) + ",\"Operator\":" + quote(e.operatorName) +
                      ",\"SensorId\":" + std::to_string(e.sensorId) + ",\"Model\":" + quote(e.model) +
                      ",\"SerialNumber\":" + quote(e.serial) + ",\"CoreNumber\":" + quote(e.core) +
                      ",\"BoardNumber\":" + quote(e.board) + ",\"Firmware\":" + quote(e.firmware) +
                      ",\"Source\":" + quote(e.source) + ",\"Session\":" + quote(e.session) +
                      ",\"Operation\":" + quote(e.operation) + ",\"Writes\":" + quote(e.writes) +
                      ",\"ReadBack\":" + quote(e.readBack) + ",\"Outcome\":" + quote(outcomeName(e.outcome)) +
                      ",\"Details\":" + (e.details.empty() ? std::string("{}") : e.details) + "}";
    return out;
}

std::string entryCsvHeading() {
    return "Id,Time,TimeUtc,Operator,SensorId,Model,SerialNumber,CoreNumber,BoardNumber,Firmware,Source,"
           "Session,"
           "Operation,Writes,ReadBack,Outcome,Details";
}

std::string entryCsvRow(const JournalEntry& e) {
    std::string out = std::to_string(e.id);
    for (std::string_view field :
         {std::string_view(e.time), std::string_view(e.timeUtc), std::string_view(e.operatorName)})
        out += "," + csvField(field);
    out += "," + std::to_string(e.sensorId);
    for (std::string_view field :
         {std::string_view(e.model), std::string_view(e.serial), std::string_view(e.core),
          std::string_view(e.board), std::string_view(e.firmware), std::string_view(e.source),
          std::string_view(e.session), std::string_view(e.operation), std::string_view(e.writes),
          std::string_view(e.readBack), outcomeName(e.outcome), std::string_view(e.details)})
        out += "," + csvField(field);
    return out;
}

void stampEntry(JournalEntry& e, long long epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{}, utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
    e.time = formatTm(local, "%Y-%m-%d %H:%M:%S");
    e.timeUtc = formatTm(utc, "%Y-%m-%dT%H:%M:%SZ");
}

}  // namespace talvex::records
