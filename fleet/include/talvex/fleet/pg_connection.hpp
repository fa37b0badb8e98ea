// One connection to the central PostgreSQL server through libpq. The connection string is libpq's own
// (keyword=value or a postgresql:// URI); a password never travels on our command line: libpq finds it
// in PGPASSFILE, a service file or the environment. Errors are libpq's words, which never quote a
// password.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace talvex::fleet {

// Why a connection string is refused before any connection is tried: an unknown URL scheme, a
// malformed string, a password written into it. Empty when it may be used.
std::string checkConnectionString(const std::string& conninfo);

// The result of one statement: rows of texts (nullopt for SQL NULL).
struct PgRows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    long long affected = 0;  // rows inserted/updated by a command
};

class PgConnection {
  public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // False with error() set when the server cannot be reached or refuses the login.
    bool connect(const std::string& conninfo);
    void close();
    bool isOpen() const;
    // The server's version as a number (150004 for 15.4); 0 when not connected.
    int serverVersion() const;

    // Runs one or more statements without parameters; the last result's rows. nullopt with error()
    // set on failure (the transaction, if any, is then aborted and must be rolled back).
    std::optional<PgRows> exec(const std::string& sql);
    // One statement with text parameters ($1, $2, ...).
    std::optional<PgRows> exec(const std::string& sql, const std::vector<std::optional<std::string>>& params);

    // COPY ... FROM STDIN: sends the text-format data in pieces and ends the copy. False with error()
    // set when the server refused or the connection broke.
    bool copyIn(const std::string& copySql, const std::string& data);
    // The same in steps, so that the server reads one piece while the caller makes the next:
    // copyBegin, copyPut for each piece, copyEnd (rows: how many the server took).
    bool copyBegin(const std::string& copySql);
    bool copyPut(std::string_view piece);
    bool copyEnd(long long* rows = nullptr);

    const std::string& error() const { return error_; }
    // True when the last failure left the connection unusable (server gone, connection cut).
    bool broken() const;
    // The SQLSTATE of the last failed statement ("42501"); empty for a failure of the connection.
    const std::string& sqlState() const { return sqlState_; }
    // True when waiting may heal the last failure: the connection, the server's resources (disk
    // full), an administrator's shutdown, a conflict with another transaction.
    bool transientFailure() const;

  private:
    std::optional<PgRows> take(pg_result* r);
    void failWith(const char* fallback);

    pg_conn* conn_ = nullptr;
    std::string error_;
    std::string sqlState_;
};

// Quotes a text as a PostgreSQL literal ('it''s').
std::string pgLiteral(std::string_view text);

}  // namespace talvex::fleet
