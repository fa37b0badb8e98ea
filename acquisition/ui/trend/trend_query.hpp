// Reads a trend off the UI thread: one worker thread takes the newest request; a request made while
// another runs cancels that one (its SQLite statement is interrupted), so a fast series of zooms costs
// one read, not a queue of them. Results come back on the owner's thread, only the newest.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "talvex/acquisition/trend.hpp"

namespace talvex::ui {

struct TrendQueryInput {
    std::string databasePath;
    // Set: read what `gateway` shipped into the central PostgreSQL store at this libpq connection
    // string instead of databasePath (a read there runs to its end when replaced).
    std::string centralUrl, gateway;
    std::vector<int> sensors;
    acquisition::TrendQuantity quantity = acquisition::TrendQuantity::H2InOil;
    std::optional<double> from, to;  // empty: the joint stored period of the sensors
    int columns = 1000;
};

struct TrendQueryOutput {
    std::uint64_t generation = 0;
    bool ok = false;
    std::string error;
    bool whole = false;       // from and to are the joint stored period (asked with open ends)
    double from = 0, to = 0;  // civil seconds
    std::vector<acquisition::TrendResult> results;  // one per sensor, in request order
};

class TrendQuery : public QObject {
    Q_OBJECT
  public:
    explicit TrendQuery(QObject* parent = nullptr);
    ~TrendQuery() override;

    // Queues the read (replacing one not started, cancelling one running); its generation.
    std::uint64_t request(TrendQueryInput input);
    bool busy() const { return running_.load() || pending_.load(); }

    // The read itself, on the calling thread (the command line's rendering runs it directly).
    static TrendQueryOutput run(const TrendQueryInput& input, const std::atomic<bool>* cancel);

  signals:
    void finished(const talvex::ui::TrendQueryOutput& output);

  private:
    void threadBody();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TrendQueryInput> next_;
    std::uint64_t nextGeneration_ = 0;
    std::uint64_t latest_ = 0;  // UI thread: the newest generation asked for
    std::shared_ptr<std::atomic<bool>> cancelRunning_;
    std::atomic<bool> running_{false}, pending_{false};
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace talvex::ui
