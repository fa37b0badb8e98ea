#include "talvex/records/certificate.hpp"

#include "talvex/records/json_value.hpp"

namespace talvex::records {
namespace {

// The calibration facts of an entry's details; nullopt for an entry that calibrated nothing.
std::optional<JsonValue> calibrationOf(const JournalEntry& e) {
    JsonParse p = parseJson(e.details);
    if (!p.value || !p.value->isObject()) return std::nullopt;
    const JsonValue* type = p.value->find("calibration");
    if (!type || !type->isString()) return std::nullopt;
    return std::move(p.value);
}

std::string textOf(const JsonValue* v) {
    return v && v->isString() ? v->text() : std::string();
}

std::string escapeHtml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<Certificate> certificateFor(const std::vector<JournalEntry>& journal, int sensorId,
                                          std::string_view which, std::string& error) {
    const JournalEntry* last = nullptr;
    for (const JournalEntry& e : journal) {
        if (e.sensorId != sensorId || !calibrationOf(e)) continue;
        if (which != "LAST" && e.time.compare(0, which.size(), which) != 0) continue;
        last = &e;
    }
    if (!last) {
        error = which == "LAST"
                    ? "no calibration of sensor " + std::to_string(sensorId) + " in the journal"
                    : "no calibration of sensor " + std::to_string(sensorId) + " on " + std::string(which);
        return std::nullopt;
    }
    const std::string type = textOf(calibrationOf(*last)->find("calibration"));
    Certificate c;
    c.sensorId = sensorId;
    c.model = last->model;
    c.serial = last->serial;
    c.core = last->core;
    c.board = last->board;
    c.firmware = last->firmware;
    c.type = type;
    c.operatorName = last->operatorName;
    c.time = last->time;
    c.timeUtc = last->timeUtc;
    c.session = last->session;
    c.source = last->source;
    for (const JournalEntry& e : journal) {
        if (e.sensorId != sensorId || e.session != last->session) continue;
        c.entries.push_back(e);
        const auto cal = calibrationOf(e);
        if (!cal || textOf(cal->find("calibration")) != type || e.id > last->id) continue;
        const JsonValue* points = cal->find("points");
        if (!points || !points->isArray()) continue;
        for (const JsonValue& p : points->items()) {
            CertificatePoint point;
            if (const JsonValue* n = p.find("point"); n && n->asInteger())
                point.point = static_cast<int>(*n->asInteger());
            point.reference = textOf(p.find("reference"));
            point.unit = textOf(p.find("unit"));
            point.asFound = textOf(p.find("as_found"));
            // A first point starts a run: an earlier run of the same type in the session is not part
            // of this calibration.
            if (point.point == 1) {
                c.points.clear();
                c.outcome = Outcome::Done;
            }
            c.points.push_back(point);
        }
        if (e.outcome != Outcome::Done && c.outcome == Outcome::Done) c.outcome = e.outcome;
        if (const JsonValue* flow = cal->find("flow_ml_min"); flow && flow->asInteger())
            c.flowMlMin = flow->asInteger();
    }
    return c;
}

std::string certificateHtml(const Certificate& c, const std::function<std::string(std::string_view)>& text) {
    const auto t = [&text](std::string_view key) { return escapeHtml(text(key)); };
    const auto row = [](const std::string& label, const std::string& value) {
        return "<tr><th align=\"left\">" + label + "</th><td>" + escapeHtml(value) + "</td></tr>";
    };
    const std::string none = text("IDS_Cert_None");
    const auto orNone = [&none](const std::string& v) { return v.empty() ? none : v; };
    std::string html = "<html><body><h1>" + t("IDS_Cert_Title") + "</h1>";
    html += "<h2>" + t("IDS_Cert_Sensor") + "</h2><table cellpadding=\"3\">";
    html += row(t("IDS_Cert_SensorId"), std::to_string(c.sensorId));
    html += row(t("IDS_Cert_Model"), orNone(c.model));
    html += row(t("IDS_Cert_Serial"), orNone(c.serial));
    html += row(t("IDS_Cert_Board"), orNone(c.board));
    html += row(t("IDS_Cert_Core"), orNone(c.core));
    html += row(t("IDS_Cert_Firmware"), orNone(c.firmware));
    html += "</table><h2>" + t("IDS_Cert_Calibration") + "</h2><table cellpadding=\"3\">";
    html += row(t("IDS_Cert_Type"), c.type);
    html += row(t("IDS_Cert_Flow"), c.flowMlMin ? std::to_string(*c.flowMlMin) + " mL/min" : none);
    html += row(t("IDS_Cert_Date"), c.time + " (" + c.timeUtc + ")");
    html += row(t("IDS_Cert_Operator"), c.operatorName);
    html +=
        row(t("IDS_Cert_Result"), text(c.outcome == Outcome::Done ? "IDS_Cert_Passed" : "IDS_Cert_Failed") +
                                      " (" + std::string(outcomeName(c.outcome)) + ")");
    html += "</table><h2>" + t("IDS_Cert_Points") +
            "</h2><table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">";
    html += "<tr><th>" + t("IDS_Cert_Point") + "</th><th>" + t("IDS_Cert_Reference") + "</th><th>" +
            t("IDS_Cert_AsFound") + "</th><th>" + t("IDS_Cert_AsLeft") + "</th></tr>";
    for (const CertificatePoint& p : c.points)
        html += "<tr><td>" + std::to_string(p.point) + "</td><td>" + escapeHtml(p.reference + " " + p.unit) +
                "</td><td>" + escapeHtml(p.asFound.empty() ? none : p.asFound + " " + p.unit) + "</td><td>" +
                escapeHtml(p.asLeft.empty() ? none : p.asLeft + " " + p.unit) + "</td></tr>";
    html += "</table><h2>" + t("IDS_Cert_Journal") +
            "</h2><table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">";
    html += "<tr><th>#</th><th>" + t("IDS_Cert_Date") + "</th><th>" + t("IDS_Cert_Operation") + "</th><th>" +
            t("IDS_Cert_Registers") + "</th><th>" + t("IDS_Cert_Result") + "</th></tr>";
    for (const JournalEntry& e : c.entries)
        html += "<tr><td>" + std::to_string(e.id) + "</td><td>" + escapeHtml(e.time) + "</td><td>" +
                escapeHtml(e.operation) + "</td><td>" + escapeHtml(e.writes) + "</td><td>" +
                escapeHtml(std::string(outcomeName(e.outcome))) + "</td></tr>";
    html += "</table><p>" + t("IDS_Cert_Session") + " " + escapeHtml(c.session + ", " + c.source) + "</p>";
    return html + "</body></html>";
}

}  // namespace talvex::records
