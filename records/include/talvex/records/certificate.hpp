// What a calibration certificate says, taken from the journal alone, so that it can be made later or
// on another computer from a copy of SensorDB.db: the sensor's identity as read before the
// calibration, the type, each point's reference and the value measured before it, the bench's flow,
// the operator, the result, and every journal entry of the sensor in that session.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/records/journal_entry.hpp"

namespace talvex::records {

struct CertificatePoint {
    int point = 1;
    std::string reference, unit;
    std::string asFound;  // "" when the procedure showed none
    std::string asLeft;   // the sensor's first stored reading after the calibration, "" when none
};

struct Certificate {
    int sensorId = 0;
    std::string model, serial, core, board, firmware;
    std::string type;  // talvex-cli calibrate --type name
    std::vector<CertificatePoint> points;
    std::optional<long long> flowMlMin;
    std::string operatorName, time, timeUtc, session, source;
    Outcome outcome = Outcome::Done;    // accepted only when every calibrate step of the run was
    std::vector<JournalEntry> entries;  // the sensor's entries of that session, oldest first
};

// which: "LAST" (the sensor's last calibration) or a local day "YYYY-MM-DD" (its last calibration
// that day). Every calibrate step of that calibration's session and type makes one point. nullopt
// with error in words when the journal holds no such calibration.
std::optional<Certificate> certificateFor(const std::vector<JournalEntry>& journal, int sensorId,
                                          std::string_view which, std::string& error);

// The certificate as an HTML page (what the PDF prints), in the active language: text looks up
// the language table's keys.
std::string certificateHtml(const Certificate& c, const std::function<std::string(std::string_view)>& text);

}  // namespace talvex::records
