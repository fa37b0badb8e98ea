#include "talvex/fleet/pg_connection.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "talvex/language.hpp"

namespace talvex::fleet {

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::string checkConnectionString(const std::string& conninfo) {
    if (conninfo.empty()) return GetText("IDS_Fleet_EmptyConnection");
    // libpq takes a URI only with these schemes; anything else with "://" would be read as keyword
    // pairs and refused with a confusing message, so it is named here.
    if (const auto scheme = conninfo.find("://");
        scheme != std::string::npos && conninfo.find('=') > scheme) {
        const std::string name = conninfo.substr(0, scheme);
        if (name != "postgresql" && name != "postgres") return GetTextWith("IDS_Fleet_UnknownScheme", {name});
    }
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (!options) {
        std::string why = message ? trimmed(message) : "malformed connection string";
        PQfreemem(message);
        return why;
    }
    std::string why;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            why = GetText("IDS_Fleet_PasswordRefused");
    PQconninfoFree(options);
    return why;
}

PgConnection::~PgConnection() {
    close();
}

void PgConnection::close() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool PgConnection::isOpen() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::broken() const {
    return !isOpen();
}

bool PgConnection::transientFailure() const {
    if (sqlState_.empty() || broken()) return true;
    const std::string cls = sqlState_.substr(0, 2);
    return cls == "08" || cls == "40" || cls == "53" || cls == "57" || cls == "58";
}

int PgConnection::serverVersion() const {
    return conn_ ? PQserverVersion(conn_) : 0;
}

void PgConnection::failWith(const char* fallback) {
    const char* message = conn_ ? PQerrorMessage(conn_) : nullptr;
    sqlState_.clear();
    error_ = trimmed(message && *message ? message : fallback);
}

bool PgConnection::connect(const std::string& conninfo) {
    close();
    // A server that does not answer must not hold a forwarder for minutes.
    // Ours first: what the connection string says wins, except the encoding: every text we send is
    // UTF-8.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {"10", "talvex-forward", conninfo.c_str(), "UTF8", nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        failWith("cannot connect");
        close();
        return false;
    }
    error_.clear();
    return true;
}

std::optional<PgRows> PgConnection::take(pg_result* r) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char* message = r ? PQresultErrorMessage(r) : nullptr;
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        sqlState_ = state ? state : "";
        if (message && *message)
            error_ = trimmed(message);
        else
            failWith("the statement failed");
        PQclear(r);
        return std::nullopt;
    }
    PgRows out;
    const int rows = PQntuples(r), cols = PQnfields(r);
    out.rows.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        auto& row = out.rows.emplace_back();
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(r, i, c))
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(
                    std::string(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c))));
        }
    }
    if (const char* n = PQcmdTuples(r); n && *n) out.affected = std::atoll(n);
    PQclear(r);
    return out;
}

std::optional<PgRows> PgConnection::exec(const std::string& sql) {
    if (!conn_) {
        error_ = "not connected";
        return std::nullopt;
    }
    return take(PQexec(conn_, sql.c_str()));
}

std::optional<PgRows> PgConnection::exec(const std::string& sql,
                                         const std::vector<std::optional<std::string>>& params) {
    if (!conn_) {
        error_ = "not connected";
        return std::nullopt;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    return take(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                             nullptr, nullptr, 0));
}

bool PgConnection::copyIn(const std::string& copySql, const std::string& data) {
    if (!copyBegin(copySql)) return false;
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < data.size(); at += kPiece)
        if (!copyPut(std::string_view(data).substr(at, kPiece))) return false;
    return copyEnd();
}

bool PgConnection::copyBegin(const std::string& copySql) {
    if (!conn_) {
        error_ = "not connected";
        return false;
    }
    pg_result* start = PQexec(conn_, copySql.c_str());
    if (!start || PQresultStatus(start) != PGRES_COPY_IN) {
        take(start);
        if (error_.empty()) failWith("COPY did not start");
        return false;
    }
    PQclear(start);
    return true;
}

bool PgConnection::copyPut(std::string_view piece) {
    if (piece.empty()) return true;
    if (PQputCopyData(conn_, piece.data(), static_cast<int>(piece.size())) != 1) {
        failWith("the connection broke during COPY");
        return false;
    }
    return true;
}

bool PgConnection::copyEnd(long long* rows) {
    if (PQputCopyEnd(conn_, nullptr) != 1) {
        failWith("the connection broke at the end of COPY");
        return false;
    }
    bool ok = true;
    while (pg_result* r = PQgetResult(conn_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            take(r);
        } else {
            if (rows) *rows = std::atoll(PQcmdTuples(r));
            PQclear(r);
        }
    }
    return ok;
}

std::string pgLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace talvex::fleet
