// One entry of the sensor journal: who changed what on which sensor, when, and how it ended. The
// words stored (operation, outcome, register lists) are the same whichever language the window
// shows, so a journal reads the same for every auditor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/operations/outcome.hpp"

namespace talvex::records {

struct JournalEntry {
    long long id = 0;          // the table's row id (0 until stored)
    std::string time;          // local "YYYY-MM-DD HH:MM:SS", as the measurements are stamped
    std::string timeUtc;       // "YYYY-MM-DDTHH:MM:SSZ": unambiguous across a DST change
    std::string operatorName;  // the system user, or what --operator says
    int sensorId = 0;
    // The sensor's identity texts as read before the change ("" when they could not be read).
    std::string model;      // product model (registers 31-40)
    std::string serial;     // product number (41-50)
    std::string core;       // core number (51-60)
    std::string board;      // PCB number (71-80)
    std::string firmware;   // firmware version (89-98)
    std::string source;     // "talvex-cli calibrate", "window"
    std::string session;    // the program run that made the change: "<UTC start>/<process ID>"
    std::string operation;  // what the writes did ("coefficients commit 1003, clock")
    std::string writes;     // "REG=0xVVVV" per register written, in order; a failed request ends in "!"
    std::string readBack;   // the reads after the first write, "REG=0xVVVV", repeats folded ("x12")
    Outcome outcome = Outcome::Done;
    std::string details;  // a JSON object: calibration references, flow, as found / as left; "{}"
};

// "accepted", "refused", "communication failure", "cancelled".
std::string_view outcomeName(Outcome outcome);
// The inverse; false for any other word.
bool outcomeFromName(std::string_view name, Outcome& outcome);

// The entry as one JSON object (the field names are the table's).
std::string entryJson(const JournalEntry& e);
// The CSV heading and one entry's row (RFC 4180 quoting).
std::string entryCsvHeading();
std::string entryCsvRow(const JournalEntry& e);

// Local and UTC texts of the same instant (seconds since the epoch).
void stampEntry(JournalEntry& e, long long epochSeconds);

}  // namespace talvex::records
