#include "talvex/records/session_journal.hpp"

#include <ctime>

#ifndef _WIN32
#include <unistd.h>
#else
#include <process.h>
#define getpid _getpid
#endif

#include "talvex/records/operator_name.hpp"

namespace talvex::records {

SessionJournal::SessionJournal(std::string databasePath, std::string source)
    : journal_(std::move(databasePath)), source_(std::move(source)) {
    JournalEntry start;
    stampEntry(start, static_cast<long long>(std::time(nullptr)));
    session_ = start.timeUtc + "/" + std::to_string(static_cast<long long>(getpid()));
}

void SessionJournal::setOperator(std::string name) {
    std::lock_guard lock(mutex_);
    operator_ = std::move(name);
}

void SessionJournal::setSource(std::string source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

bool SessionJournal::finish(const JournalRecorder& recorder, bool cancelled, std::optional<Outcome> settled,
                            std::string& error) {
    std::lock_guard lock(mutex_);
    const long long now = static_cast<long long>(std::time(nullptr));
    bool ok = true;
    for (JournalEntry& e : recorder.entries(cancelled, settled)) {
        stampEntry(e, now);
        e.operatorName = operator_.empty() ? systemUserName() : operator_;
        e.source = source_;
        e.session = session_;
        if (!journal_.append(e)) {
            error = journal_.lastError();
            ok = false;
        }
    }
    return ok;
}

}  // namespace talvex::records
