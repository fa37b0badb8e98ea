// A real PostgreSQL server for one test: a cluster made by initdb in a scratch directory, listening
// only on a Unix socket in that directory, stopped (and removed) when the test ends. PostgreSQL
// refuses to run as root: as root the server's programs run as the postgres user of Debian's package.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "talvex/testing/run_program.hpp"
#include "talvex/testing/temp_dir.hpp"

namespace talvex::testing {

class PgServer {
  public:
    PgServer() {
        bin_ = binDir();
        // Always under /tmp, whatever TMPDIR says: the postgres user must reach it when we run as
        // root, and the socket's path must stay within the 107 bytes a Unix socket name may have.
        std::string pattern = "/tmp/talvex-pg-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            error_ = "no scratch directory";
            return;
        }
        dir_ = pattern;
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw || ::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                error_ = "no postgres user to run the server as";
                return;
            }
            asPostgres_ = true;
        }
        const ProgramRun init = run("initdb", {"-D", dataDir(), "-U", kSuperuser, "-A", "trust", "-E", "UTF8",
                                               "--locale=C", "--no-sync"});
        if (init.exitCode != 0) {
            error_ = "initdb failed: " + init.err;
            return;
        }
        started_ = start();
    }
    ~PgServer() {
        if (!dir_.empty()) {
            stop();
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // True while the server runs; error() says why it does not.
    bool running() const { return started_; }
    const std::string& error() const { return error_; }

    bool start() {
        const ProgramRun r =
            run("pg_ctl", {"-D", dataDir(), "-w", "-t", "60", "-l", dir_ + "/server.log", "-o",
                           "-k " + dir_ + " -p " + std::to_string(kPort) +
                               " -c listen_addresses= -c fsync=off -c synchronous_commit=off"
                               " -c full_page_writes=off -c max_connections=60",
                           "start"});
        started_ = r.exitCode == 0;
        if (!started_) error_ = "pg_ctl start failed: " + r.err + readBytes(dir_ + "/server.log");
        return started_;
    }
    // Fast shutdown: sessions are cut, as when a server is stopped under a forwarder.
    void stop() {
        if (!started_) return;
        run("pg_ctl", {"-D", dataDir(), "-w", "-m", "fast", "stop"});
        started_ = false;
    }

    std::string conninfo(const std::string& user = kSuperuser, const std::string& db = "postgres") const {
        return "host=" + dir_ + " port=" + std::to_string(kPort) + " user=" + user + " dbname=" + db;
    }
    std::string uri(const std::string& user = kSuperuser) const {
        // The socket directory goes as the host parameter, percent-encoded slashes.
        std::string host;
        for (char c : dir_) host += c == '/' ? std::string("%2F") : std::string(1, c);
        return "postgresql://" + user + "@" + host + ":" + std::to_string(kPort) + "/postgres";
    }
    std::string serverLog() const { return readBytes(dir_ + "/server.log"); }

    static constexpr const char* kSuperuser = "talvex";
    static constexpr int kPort = 5432;

  private:
    static std::string binDir() {
        std::string best;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "pg_ctl") && e.path().string() > best)
                best = e.path().string();
        return best + "/bin";
    }
    std::string dataDir() const { return dir_ + "/data"; }
    ProgramRun run(const std::string& program, std::vector<std::string> args) const {
        if (!asPostgres_) return runProgram(bin_ + "/" + program, std::move(args));
        args.insert(args.begin(), {"-u", "postgres", "--", bin_ + "/" + program});
        return runProgram(onPath("runuser"), std::move(args));
    }

    std::string bin_, dir_, error_;
    bool asPostgres_ = false;
    bool started_ = false;
};

}  // namespace talvex::testing
