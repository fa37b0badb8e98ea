// A parameter snapshot of one sensor: every setting it lets a program read (device parameters, option
// groups, texts, every coefficient block), kept as a versioned JSON document whose names never
// depend on the UI language, so that a file taken today can be compared with the sensor next year or
// written back into it. Reading uses the pages' own readers, writing back the import page's block
// writers (procedure A with its commit codes and acknowledgements).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/device/encodings.hpp"
#include "talvex/operations/outcome.hpp"
#include "talvex/pacer.hpp"
#include "talvex/production/import_ops.hpp"
#include "talvex/prompter.hpp"
#include "talvex/records/json_value.hpp"
#include "talvex/register_io.hpp"

namespace talvex::snapshot {

inline constexpr std::string_view kFormat = "talvex-snapshot";
// The document's layout; a file of a later version is refused rather than half understood.
inline constexpr int kVersion = 1;

enum class ValueKind {
    Integer,  // a whole JSON number
    Number,   // a JSON number as the sensor renders it (null: the sensor showed no number)
    Text,     // a JSON string, UTF-8
};

struct Field {
    std::string_view name;  // the file's name: "st_a", "range_low", "group_1"
    ValueKind kind;
    std::string_view staged;  // the commit code's staged value it is written back as ("ST_A"), or ""
};

enum class BlockSource {
    Parameters,    // the device parameters page's register fields
    Options,       // the optional-functions page's four option groups
    Texts,         // text items no block writes back
    Coefficients,  // text items of one commit code
};

struct Block {
    std::string_view name;  // "equation"; the import page's blocks keep their talvex-cli import names
    BlockSource source;
    std::uint16_t commitCode;  // the commit code it is written back with; 0: it is not written back
    std::vector<Field> fields;
    bool restorable() const { return commitCode != 0; }
};
// Every block in file order.
std::span<const Block> blocks();
const Block* findBlock(std::string_view name);
// The blocks restore writes, as "a,b,c".
std::string restorableBlockList();

struct Identity {
    std::string model, serial, core, board, firmware;
    int id = 0;
};

struct Snapshot {
    std::string taken;  // UTC, "2026-12-13T05:40:12Z"
    Identity identity;
    records::JsonValue blocks = records::JsonValue::object();  // block name -> {field: value}
    const records::JsonValue* value(std::string_view block, std::string_view field) const;
};

// "2026-12-13T05:40:12Z" for now.
std::string utcNow();

// ---- Reading a sensor -------------------------------------------------------------------------------

// The identity texts alone (reads only): restore checks the model with them before it sends anything.
Outcome readIdentity(RegisterIo& io, Pacer& pacer, int slave, Identity& out);

struct TakeResult {
    Outcome outcome = Outcome::CommunicationFailure;
    Snapshot snapshot;     // whole when outcome is Done
    std::string failedAt;  // "identity", "parameters", "options", "equation.a1": where it stopped
};
// Reads every block of the sensor at slave (the caller holds the link). The option read tells its
// failures through the prompter as the optional-functions page does. progress(done, total) after
// each step.
TakeResult take(RegisterIo& io, Pacer& pacer, Prompter& prompter, int slave, std::string taken,
                const std::function<void(int done, int total)>& progress = {});

// ---- The file ---------------------------------------------------------------------------------------

// Pretty JSON, one value a line, ending in a newline.
std::string toJson(const Snapshot& snapshot);

struct Loaded {
    std::optional<Snapshot> snapshot;
    std::string error;  // names the field: "blocks.equation.a1 must be a number"
    bool ok() const { return snapshot.has_value(); }
};
// A file is taken whole or not at all: another format, a later version, a missing or unknown field,
// a value of the wrong type or one its registers cannot hold is refused, naming the field.
Loaded parseSnapshot(std::string_view text);
Loaded loadSnapshot(const std::string& path);

// RFC 8259's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text);
// The sensor's text of a number as it shows it ("100.000"); a number written another way ("+1.5")
// with its full value; null when the text is no number at all.
records::JsonValue numberFromSensor(std::string_view text);

// ---- Comparing --------------------------------------------------------------------------------------

struct Difference {
    std::string field;  // "identity.serial", "equation.a1"
    records::JsonValue a, b;
};
// Field by field, identity first, then the blocks in file order. Numbers are equal when their values
// are ("1.50" and "1.5"); a missing value (null) equals only another.
std::vector<Difference> compare(const Snapshot& a, const Snapshot& b);

// ---- Writing back -----------------------------------------------------------------------------------

// "" when file may be written into the sensor whose identity is live; else the refusal naming the
// field (another model).
std::string checkTarget(const Snapshot& file, const Identity& live);
// "a,b" -> the blocks, in file order; every one must be restorable. Empty list: all restorable blocks.
// The refusal names the block.
std::string chooseBlocks(std::string_view list, std::vector<const Block*>& out);
// The chosen blocks whose values differ between the file and the live sensor.
std::vector<const Block*> changedBlocks(const Snapshot& file, const Snapshot& live,
                                        std::span<const Block* const> chosen);

struct PlannedBlock {
    const Block* block = nullptr;
    std::vector<device::RegisterWrite> writes;  // staged registers in sending order
    std::uint16_t commitCode = 0;
    std::string error;  // a value the block cannot write (a number the sensor did not show), named
    bool ok() const { return error.empty(); }
};
PlannedBlock planBlock(const Snapshot& file, const Block& block);

// Writes one block with the import page's writer (or, for the device page's coefficient pairs, that
// page's): its confirmation through the prompter, then procedure A. NotRun when nothing was sent.
production::WriteOutcome restoreBlock(RegisterIo& io, Pacer& pacer, Prompter& prompter, int slave,
                                      const Snapshot& file, const Block& block);

}  // namespace talvex::snapshot
