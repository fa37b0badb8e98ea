#include "command_help.hpp"

#include <map>
#include <string>
#include <vector>

#include "talvex/calibration/fitting/fitting_choice.hpp"
#include "talvex/device/option_operations.hpp"
#include "talvex/language.hpp"
#include "talvex/production/import_record.hpp"
#include "talvex/sensor_registers.hpp"
#include "talvex/snapshot/snapshot.hpp"

namespace talvex::cli {
namespace {

struct Option {
    const char* name;  // as the usage writes it, with its value: "--id N"
    const char* text;
};

// Options several commands take, described once.
const std::map<std::string, Option, std::less<>>& sharedOptions() {
    static const std::map<std::string, Option, std::less<>> options = {
        {"port",
         {"--port DEVICE|COMn", "serial device (/dev/ttyUSB0, the pty talvex-sim prints) or COM1..COM99"}},
        {"baud", {"--baud B", "line speed: 1200, 2400, 4800, 9600, 19200 (default), 38400, 57600, 115200"}},
        {"id", {"--id N", "sensor ID (Modbus slave address) 1..247"}},
        {"json", {"--json", "data on stdout as JSON, one object per line"}},
        {"dry-run", {"--dry-run", "print the register writes it would send and open no port"}},
        {"yes", {"--yes", "answer every question yes (needed when standard input is not a terminal)"}},
        {"data-dir",
         {"--data-dir DIR",
          "an existing folder for setting.ini, Config.ini and SensorDB.db, whose journal records every "
          "change to a sensor (default: the program's)"}},
        {"force", {"--force", "write over an existing file (never the database or the settings)"}},
        {"out", {"--out FILE", "the file to write"}},
    };
    return options;
}

struct Help {
    std::vector<std::string> options;  // shared option names, or "--x V\ttext" for the command's own
    std::vector<std::string> values;   // further lines on the values (may be empty)
    const char* example;
    const char* exitCodes = nullptr;  // when they are not the usual ones
};

std::string englishText(std::string_view key) {
    return findTableText(Language::English, key).value_or(std::string(key));
}

std::vector<std::string> fitKinds() {
    static constexpr const char* kKeys[calibration::fitting::kDataKinds] = {
        "IDS_Fit_KindLowSegment", "IDS_Fit_KindHighSegment", "IDS_Fit_KindReference",
        "IDS_Fit_KindTemperature"};
    std::vector<std::string> lines{"kinds (the fitting page's list):"};
    for (int k = 0; k < calibration::fitting::kDataKinds; ++k)
        lines.push_back("  " + std::to_string(k + 1) + "  " + englishText(kKeys[k]));
    return lines;
}

std::vector<std::string> importBlocks() {
    std::vector<std::string> lines{"blocks (in writing order; all for every one):"};
    for (const production::ImportBlock& b : production::importBlocks()) {
        std::string line = "  " + std::string(b.cliName);
        line.resize(std::max<std::size_t>(line.size() + 1, 28), ' ');
        lines.push_back(line + englishText(b.captionKey) + " (commit code " + std::to_string(b.commitCode) +
                        ")");
    }
    return lines;
}

// The names --set takes beside the log line options prints for each.
std::vector<std::string> optionNames() {
    std::vector<std::string> lines{"NAME, its VALUEs and the log line that shows it (--json: \"settings\"):"};
    for (const device::OptionEntry& e : device::optionEntries()) {
        std::string line = "  " + std::string(e.name);
        line.resize(std::max<std::size_t>(line.size() + 1, 23), ' ');
        line += std::string(e.setWord) + "|" + e.clearWord;
        line.resize(std::max<std::size_t>(line.size() + 1, 39), ' ');
        const std::string log = englishText(e.setKey);
        lines.push_back(line + log.substr(0, log.find(':')));
    }
    return lines;
}

std::vector<std::string> commitCodes() {
    std::vector<std::string> lines{"codes and the values they take, in order:"};
    for (const sensor::CommitCode& c : sensor::kCommitCodes) {
        std::string line = "  " + std::to_string(c.code);
        line.resize(8, ' ');
        for (std::size_t i = 0; i < c.staged.size(); ++i)
            line += (i ? ", " : "") + std::string(c.staged[i].name);
        lines.push_back(line);
    }
    return lines;
}

// The blocks of a snapshot, those restore writes back with their commit code.
std::vector<std::string> snapshotBlocks() {
    std::vector<std::string> lines{"blocks (in file order; restore writes those with a commit code):"};
    for (const snapshot::Block& b : snapshot::blocks()) {
        std::string line = "  " + std::string(b.name);
        line.resize(std::max<std::size_t>(line.size() + 1, 28), ' ');
        std::string fields;
        for (const snapshot::Field& f : b.fields) fields += (fields.empty() ? "" : " ") + std::string(f.name);
        lines.push_back(line + (b.restorable() ? "commit code " + std::to_string(b.commitCode) + ": " : "") +
                        fields);
    }
    return lines;
}

const std::map<std::string, Help, std::less<>>& helps() {
    static const std::map<std::string, Help, std::less<>> all = {
        {"calibrate",
         {{"port", "baud", "id",
           "--type T\tcalibration type: in-oil, gas-phase, in-oil-lab, wireless, pressure, moisture, "
           "moisture-temperature",
           "--reference V\treference value of point 1, in the type's unit (ppm for hydrogen)",
           "--points 1|2\tone-point (default) or two-point run; two points for gas-phase only",
           "--reference2 V\treference value of point 2 (with --points 2)",
           "--clear\terase the calibration of the type stored in the sensor", "yes", "dry-run", "json",
           "data-dir"},
          {"On a terminal it waits for Enter before each calibrate step (the value must be steady)."},
          "talvex-cli calibrate --port /dev/ttyUSB0 --id 1 --type gas-phase --points 2 --reference 500 "
          "--reference2 1000"}},
        {"certificate",
         {{"id",
           "--session LAST|DATE\tthe sensor's last calibration (default), or its last one on a day "
           "YYYY-MM-DD",
           "out", "force", "data-dir"},
          {"Made from the journal in SensorDB.db: identity, type, points with reference and the value "
           "before,",
           "flow, operator, result and the session's journal entries; in the language of setting.ini."},
          "talvex-cli certificate --id 1 --out cal-1.pdf"}},
        {"channels", {{"data-dir", "json"}, {}, "talvex-cli channels --data-dir ./demo --json"}},
        {"coefficients",
         {{"port", "baud", "id", "--code C\tcommit code of register 253: which values are written (below)",
           "dry-run", "data-dir", "VALUE...\tthe values, decimal, in the code's order"},
          commitCodes(),
          "talvex-cli coefficients --port /dev/ttyUSB0 --id 1 --code 1007 0.5 1200"}},
        {"command",
         {{"port", "baud", "id",
           "--wait MS\thow long to wait for the acknowledgement, 0..60000 (default 200)", "dry-run",
           "data-dir", "VALUE\tthe command word, 0..65535 (0x.. for hexadecimal)"},
          {},
          "talvex-cli command --port /dev/ttyUSB0 --id 1 --dry-run 0x0010"}},
        {"diff",
         {{"A.json\tthe first snapshot file",
           "B.json\tthe second, or --port and --id for the sensor as it is now", "port", "baud", "id",
           "--json\tone object: equal, a, b and the differing fields with both values"},
          {"One line per differing field: block.field, the first value, the second (as JSON)."},
          "talvex-cli diff id1-before.json --port /dev/ttyUSB0 --id 1",
          "exit codes: 0 equal, 1 different, 2 refused before anything was sent (a snapshot file refused "
          "naming its field), 3 refused by the sensor, 4 communication failure"}},
        {"delete", {{"id", "data-dir"}, {}, "talvex-cli delete --id 3 --data-dir ./demo"}},
        {"export",
         {{"id", "out", "force", "data-dir"},
          {},
          "talvex-cli export --id 1 --out id1.csv --data-dir ./demo"}},
        {"fit",
         {{"--sheet FILE\tcalibration workbook (.xlsx, .xls, .ods or .csv; first worksheet)",
           "--kind 1|2|3|4\tdata kind (below)", "--row R\tthe sensor's row of the sheet (from 1)",
           "--breakpoints P0,P1,P2,P3\tkinds 1 and 2: the segments' limits",
           "--range S,E\tkind 4: first and last point", "--segment low|high\tkind 3: the temperature segment",
           "--points A,B,C\tkind 3: start, reference and end point", "json",
           "--write\twrite the fitted coefficients into sensor --id (asks first)", "port", "baud", "dry-run",
           "id", "yes", "data-dir"},
          fitKinds(),
          "talvex-cli fit --sheet cal.csv --kind 4 --row 1 --range 2,9 --write --dry-run --id 1"}},
        {"fit-example",
         {{"out", "force", "--kind 1|2|3|4\tthe data kind's layout (default 1; see fit --help)", "data-dir"},
          {},
          "talvex-cli fit-example --out cal.csv --kind 4"}},
        {"fleet",
         {{"--from URL\tthe central store (postgresql://...)",
           "status\twhat the store holds per gateway and sensor", "json"},
          {},
          "talvex-cli fleet --from postgresql://talvex@central/talvex status --json"}},
        {"flow",
         {{"port", "baud", "--set ML\topen the mass-flow controller at ML mL/min, 0..1000",
           "--close\tclose it", "--read\tread its flow and temperature", "dry-run", "json"},
          {"The controller answers at slave 200."},
          "talvex-cli flow --port /dev/ttyUSB0 --set 100"}},
        {"forward",
         {{"--to URL\tthe central store (postgresql://...)",
           "--gateway NAME\tthis machine's name in the store (default: the host name)",
           "--once\tforward what is new and end (otherwise keep forwarding)", "json",
           "--batch N\trecords per transaction", "data-dir"},
          {},
          "talvex-cli forward --to postgresql://talvex@central/talvex --once --data-dir ./demo"}},
        {"history",
         {{"port", "baud", "id", "--stored\thow many records the sensor holds",
           "--interval MIN\tset the sensor's storage interval in minutes",
           "--count N\tread the last N records into --out", "--format v1|v2\trecord format (default v1)",
           "out", "force", "json", "dry-run", "data-dir"},
          {},
          "talvex-cli history --port /dev/ttyUSB0 --id 1 --count 100 --out h1.csv"}},
        {"journal",
         {{"--id N\tonly this sensor's entries",
           "--since DATE\tentries from this local day or time on (YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS])",
           "json", "--csv\tas CSV with a heading", "data-dir"},
          {"One line per change, oldest first: id, local time, sensor ID, serial number, operation, outcome",
           "(accepted, refused, communication failure, cancelled), operator, registers written, details.",
           "talvex-cli --operator NAME COMMAND names the operator (default: the system user)."},
          "talvex-cli journal --id 1 --since 2026-12-01 --csv"}},
        {"import",
         {{"FILE\tthe production workbook (.xlsx, .xls, .ods or .csv)", "port", "baud", "id",
           "--blocks LIST|all\tcoefficient blocks to write, comma-separated (below)",
           "--texts\talso write the four identity texts",
           "--chain\tthe blocks that allow it go to every enabled "
           "channel's sensor of Config.ini",
           "data-dir", "dry-run", "yes"},
          importBlocks(),
          "talvex-cli import record.xlsx --blocks equation,oil-gas --id 1 --dry-run"}},
        {"item",
         {{"port", "baud", "id", "json", "CODE...\ttext item codes 2549..2608"},
          {},
          "talvex-cli item --port /dev/ttyUSB0 --id 1 2571 2572"}},
        {"language",
         {{"English|Chinese\tthe language of the messages, setting.ini and Config.ini", "data-dir"},
          {},
          "talvex-cli language Chinese --data-dir ./demo"}},
        {"listen",
         {{"port", "baud", "json", "--duration S\tstop after S seconds (default: Ctrl+C)",
           "--shared\tlisten on a device another program holds (a deliberate experiment)"},
          {"Read-only: a second adapter on the line, or talvex-sim --tap PATH (docs/diagnostics.md)."},
          "talvex-cli listen --port /dev/ttyUSB1 --duration 10"}},
        {"options",
         {{"port", "baud", "id",
           "--set NAME=VALUE\tsave this option as the optional-functions page saves it (each command "
           "acknowledged, one repeat); more NAME=VALUE words may follow",
           "dry-run", "json", "data-dir"},
          optionNames(),
          "talvex-cli options --port /dev/ttyUSB0 --id 1 --set pressure-chip=PR14 display=off"}},
        {"params", {{"port", "baud", "id", "json"}, {}, "talvex-cli params --port /dev/ttyUSB0 --id 1"}},
        {"poll",
         {{"port", "baud", "--ids LIST\tpoll these sensors (1-3,7) instead of Config.ini's enabled channels",
           "--interval S\tseconds between one sensor's polls with --ids, 1..255 (default 1)",
           "--model NAME\tsensor model ModelKA..ModelKF, ModelKGC", "--once\tpoll each sensor once and end",
           "--duration S\tpoll for S seconds", "--no-db\tstore nothing in SensorDB.db", "data-dir", "json",
           "--stats\tprint the link statistics per sensor at the end",
           "--alarms\twatch the alarm thresholds while polling",
           "--threshold ID:KIND:VALUE,...\tthresholds of Talvex's own, KIND h2, roc or temp",
           "--on-alarm CMD\trun CMD on every alarm raised or cleared",
           "--forward URL\tforward the records to a central store meanwhile",
           "--gateway NAME\tthis machine's name in the store"},
          {},
          "talvex-cli poll --port /dev/ttyUSB0 --ids 1-3 --duration 60 --data-dir ./demo"}},
        {"production",
         {{"port", "baud", "id", "json", "--sign NAME\tsign the sensor with NAME first",
           "--xlsx FILE\texport the read-out as the page's workbook (with --sign)", "force", "data-dir"},
          {},
          "talvex-cli production --port /dev/ttyUSB0 --id 1 --json"}},
        {"restore",
         {{"FILE\tthe snapshot file", "port", "baud", "id",
           "--blocks LIST\tblocks to write back, comma-separated (default: every block below with a commit "
           "code)",
           "data-dir", "--dry-run\tread the sensor and print the writes of the blocks that differ; send none",
           "yes"},
          snapshotBlocks(),
          "talvex-cli restore id1-before.json --port /dev/ttyUSB0 --id 1 --blocks oil-gas --dry-run"}},
        {"read",
         {{"port", "baud", "id", "--addr A\tfirst register (default 0)",
           "--count C\tnumber of registers (default 1)",
           "--input\tinput registers (function 4), not holding (3)", "json"},
          {},
          "talvex-cli read --port /dev/ttyUSB0 --id 1 --addr 0 --count 10"}},
        {"set-text",
         {{"port", "baud", "id", "--code 2571..2575\twhich identity text (or the signer)", "dry-run",
           "data-dir", "TEXT\tthe text, at most 20 bytes in GBK"},
          {},
          "talvex-cli set-text --port /dev/ttyUSB0 --id 1 --code 2571 --dry-run KA-100"}},
        {"snapshot",
         {{"port", "baud", "id", "out", "force", "data-dir"},
          snapshotBlocks(),
          "talvex-cli snapshot --port /dev/ttyUSB0 --id 1 --out id1-before.json"}},
        {"trend",
         {{"--id LIST\tsensors, e.g. 1-3,7", "--quantity Q\th2-oil, h2-gas, temp, roc, pressure or moisture",
           "--from TIME\tfirst instant, 2026-12-01 or 2026-12-01T08:00:00 (default: the first record)",
           "--to TIME\tlast instant (default: the last record)",
           "--columns N\tcolumns the period is cut into", "--csv\tas CSV", "json",
           "--png FILE\tdraw the period as the trend window draws it, into a PNG file",
           "--width W\tthe picture's width in pixels (with --png)",
           "--height H\tits height in pixels (with --png)",
           "--from-db URL\tread what the gateway shipped into the central PostgreSQL store instead of "
           "SensorDB.db (a libpq connection string without a password)",
           "--gateway NAME\tthe gateway whose records are read (with --from-db; default: this host's name)",
           "data-dir"},
          {},
          "talvex-cli trend --id 1 --quantity temp --from 2026-12-01 --columns 31 --data-dir ./demo"}},
        {"write",
         {{"port", "baud", "id", "--addr A\tthe register",
           "--value V\tthe value, 0..65535 or -32768..-1 (or V alone)", "dry-run", "json", "data-dir"},
          {},
          "talvex-cli write --port /dev/ttyUSB0 --id 1 --addr 9 --dry-run 50"}},
        {"write-multi",
         {{"port", "baud", "id", "--addr A\tthe first register",
           "--values V1,V2,...\tthe values (or V1 V2 ... as words)", "dry-run", "json", "data-dir"},
          {},
          "talvex-cli write-multi --port /dev/ttyUSB0 --id 1 --addr 19 --dry-run 1 2 3"}},
    };
    return all;
}

std::string optionLine(const std::string& entry) {
    std::string name, text;
    if (const auto tab = entry.find('\t'); tab != std::string::npos) {
        name = entry.substr(0, tab);
        text = entry.substr(tab + 1);
    } else {
        const Option& shared = sharedOptions().at(entry);
        name = shared.name;
        text = shared.text;
    }
    std::string line = "  " + name;
    line.resize(std::max<std::size_t>(line.size() + 2, 30), ' ');
    return line + text + "\n";
}

}  // namespace

std::string commandHelp(std::string_view command) {
    const auto it = helps().find(command);
    if (it == helps().end()) return {};
    const Help& h = it->second;
    std::string out = "options:\n";
    for (const std::string& o : h.options) out += optionLine(o);
    for (const std::string& v : h.values) out += v + "\n";
    out += "example:\n  " + std::string(h.example) + "\n";
    out += h.exitCodes
               ? std::string(h.exitCodes) + "\n"
               : "exit codes: 0 done, 1 communication failure (or missing data, a file not written), 2 "
                 "refused before anything was sent or written, 3 refused by the sensor\n";
    return out;
}

}  // namespace talvex::cli
