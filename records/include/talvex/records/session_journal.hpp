// The journal of one session of a program (the window's run, one talvex-cli command): where its
// entries go, who the operator is, and what it knows of the sensors (IdentityCache). Operations run
// one at a time, but on worker threads: finish() is locked.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "talvex/records/journal_recorder.hpp"
#include "talvex/records/sensor_journal.hpp"

namespace talvex::records {

class SessionJournal {
  public:
    // source: what the entries say made the change ("window", "talvex-cli calibrate").
    SessionJournal(std::string databasePath, std::string source);

    IdentityCache& identities() { return identities_; }
    // "<UTC start>/<process ID>": the entries of one run carry the same.
    const std::string& session() const { return session_; }
    // Empty: the system user.
    void setOperator(std::string name);
    void setSource(std::string source);

    // Appends what recorder saw, stamped now (nothing when it wrote to no sensor). False with error
    // set when an entry could not be stored: the caller must say so, a lost entry is never silent.
    bool finish(const JournalRecorder& recorder, bool cancelled, std::optional<Outcome> settled,
                std::string& error);

  private:
    std::mutex mutex_;
    SensorJournal journal_;
    std::string operator_;
    std::string source_;
    std::string session_;
    IdentityCache identities_;
};

}  // namespace talvex::records
