#include "talvex/records/journal_recorder.hpp"

#include <array>
#include <cstdio>

#include "talvex/device/encodings.hpp"
#include "talvex/flowmeter_registers.hpp"
#include "talvex/json.hpp"
#include "talvex/sensor_registers.hpp"

namespace talvex::records {
namespace {

namespace reg = sensor::reg;

std::string registerText(int address, int count, const std::uint16_t* values) {
    std::string out = std::to_string(address) + "=";
    for (int i = 0; i < count; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(values[i]));
        out += (i ? "," : "") + std::string(text);
    }
    return out;
}

bool changesIdentity(int address, std::uint16_t value) {
    return address == reg::kSensorId ||
           (address == reg::kTextItem &&
            (value == sensor::textcode::kProductModel || value == sensor::textcode::kProductNumber));
}

}  // namespace

std::optional<SensorIdentity> IdentityCache::identity(int slave) const {
    std::lock_guard lock(mutex_);
    const auto it = identities_.find(slave);
    if (it == identities_.end()) return std::nullopt;
    return it->second;
}

void IdentityCache::setIdentity(int slave, SensorIdentity identity) {
    std::lock_guard lock(mutex_);
    identities_[slave] = std::move(identity);
}

void IdentityCache::forget(int slave) {
    std::lock_guard lock(mutex_);
    identities_.erase(slave);
}

void IdentityCache::clear() {
    std::lock_guard lock(mutex_);
    identities_.clear();
}

JournalRecorder::Sensor* JournalRecorder::findSensor(int slave) {
    for (Sensor& s : sensors_)
        if (s.slave == slave || s.newSlave == slave) return &s;
    return nullptr;
}

JournalRecorder::Sensor& JournalRecorder::sensorFor(int slave) {
    if (Sensor* s = findSensor(slave)) return *s;
    Sensor s;
    s.slave = slave;
    if (auto known = cache_.identity(slave)) {
        s.identity = std::move(*known);
    } else {
        // Read once before the first change, so the entry says which sensor it was even when the ID
        // is later reused. Three reads, one for each run of adjacent text registers.
        const auto text = [&](int address, int texts, std::string* out[]) {
            std::array<std::uint16_t, 3 * sensor::kText20Registers> words{};
            const int count = texts * sensor::kText20Registers;
            if (!rtuOk(inner_.readHolding(slave, address, count, words.data()))) return false;
            for (int i = 0; i < texts; ++i)
                *out[i] = device::decodeText20(std::span<const std::uint16_t>(words).subspan(
                    static_cast<std::size_t>(i * sensor::kText20Registers), sensor::kText20Registers));
            return true;
        };
        SensorIdentity& id = s.identity;
        std::string* first[] = {&id.model, &id.serial, &id.core};
        std::string* board[] = {&id.board};
        std::string* firmware[] = {&id.firmware};
        // An identity that could not be read whole is read again before the next change; a sensor
        // that does not answer the first request is not asked twice more.
        if (text(reg::kProductModel, 3, first) && text(reg::kBoardNumber, 1, board) &&
            text(reg::kFirmware, 1, firmware))
            cache_.setIdentity(slave, s.identity);
    }
    sensors_.push_back(std::move(s));
    return sensors_.back();
}

void JournalRecorder::noteFailure(Outcome outcome) {
    if (outcome != Outcome::Done && !failure_) failure_ = outcome;
}

void JournalRecorder::procedureEnded(Outcome outcome) {
    // Only what happened after a change counts: a refused read before it changed nothing.
    if (!sensors_.empty()) noteFailure(outcome);
}

void JournalRecorder::calibrationReported(const CalibrationReport& report) {
    calibrations_.push_back(report);
}

void JournalRecorder::flushRepeats(Sensor& s) {
    if (s.repeats > 1) s.readBack += " x" + std::to_string(s.repeats);
    s.repeats = 0;
}

void JournalRecorder::noteWrites(Sensor& s, int address, int count, const std::uint16_t* values, int rc) {
    for (int i = 0; i < count; ++i) s.writes.push_back({address + i, values[i]});
    s.writesText += (s.writesText.empty() ? "" : " ") + registerText(address, count, values);
    if (!rtuOk(rc)) {
        s.writesText += "!";
        noteFailure(Outcome::CommunicationFailure);
    }
}

int JournalRecorder::readHolding(int slave, int address, int count, std::uint16_t* values) {
    const int rc = inner_.readHolding(slave, address, count, values);
    Sensor* s = findSensor(slave);
    if (!s) return rc;
    const std::string text =
        rtuOk(rc) ? registerText(address, count, values) : std::to_string(address) + "=!";
    if (text == s->lastRead) {
        ++s->repeats;
    } else {
        flushRepeats(*s);
        s->readBack += (s->readBack.empty() ? "" : " ") + text;
        s->lastRead = text;
        s->repeats = 1;
    }
    if (!rtuOk(rc)) noteFailure(Outcome::CommunicationFailure);
    return rc;
}

int JournalRecorder::writeSingle(int slave, int address, std::uint16_t value) {
    return writeMultiple(slave, address, 1, &value, true);
}

int JournalRecorder::writeMultiple(int slave, int address, int count, const std::uint16_t* values) {
    return writeMultiple(slave, address, count, values, false);
}

int JournalRecorder::writeMultiple(int slave, int address, int count, const std::uint16_t* values,
                                   bool single) {
    const auto send = [&] {
        return single ? inner_.writeSingle(slave, address, values[0])
                      : inner_.writeMultiple(slave, address, count, values);
    };
    if (slave == flowmeter::kSlave) {
        const int rc = send();
        if (rtuOk(rc) && address == flowmeter::kSetpoint && count == 2)
            flowSetpoint_ = ((static_cast<unsigned>(values[0]) << 16) | values[1]) / 1000u;
        return rc;
    }
    if (count < 1 || !values || !changesSensor(address, values[0])) return send();
    Sensor& s = sensorFor(slave);
    const int rc = send();
    noteWrites(s, address, count, values, rc);
    if (changesIdentity(address, values[0])) {
        cache_.forget(slave);
        if (address == reg::kSensorId) {
            cache_.forget(values[0]);
            s.newSlave = values[0];  // the read-back comes from the new ID
        }
    }
    return rc;
}

std::vector<JournalEntry> JournalRecorder::entries(bool cancelled, std::optional<Outcome> settled) const {
    Outcome outcome = Outcome::Done;
    if (failure_)
        outcome = *failure_;
    else if (cancelled)
        outcome = Outcome::Cancelled;
    else if (settled)
        outcome = *settled;
    std::vector<JournalEntry> out;
    for (Sensor s : sensors_) {
        flushRepeats(s);
        JournalEntry e;
        e.sensorId = s.slave;
        e.model = s.identity.model;
        e.serial = s.identity.serial;
        e.core = s.identity.core;
        e.board = s.identity.board;
        e.firmware = s.identity.firmware;
        e.operation = operationName(s.writes);
        e.writes = s.writesText;
        e.readBack = s.readBack;
        e.outcome = outcome;
        e.details = calibrationDetails(s);
        out.push_back(std::move(e));
    }
    return out;
}

std::string JournalRecorder::calibrationDetails(const Sensor& s) const {
    std::string points;
    std::string type;
    for (const CalibrationReport& c : calibrations_) {
        if (c.slave != s.slave) continue;
        type = c.type;
        points += std::string(points.empty() ? "" : ",") + "{\"point\":" + std::to_string(c.point) +
                  ",\"reference\":" + json::quote(c.reference) + ",\"unit\":" + json::quote(c.unit) +
                  ",\"as_found\":" + json::quote(c.measured) + "}";
    }
    if (type.empty()) return "{}";
    std::string out = "{\"calibration\":" + json::quote(type) + ",\"points\":[" + points + "]";
    if (flowSetpoint_) out += ",\"flow_ml_min\":" + std::to_string(*flowSetpoint_);
    return out + "}";
}

}  // namespace talvex::records
