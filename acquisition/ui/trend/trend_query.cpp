#include "trend_query.hpp"

#include <algorithm>
#include <limits>

#include "talvex/fleet/central_trend.hpp"
#include "talvex/fleet/pg_connection.hpp"

namespace talvex::ui {

TrendQuery::TrendQuery(QObject* parent) : QObject(parent), thread_([this] { threadBody(); }) {}

TrendQuery::~TrendQuery() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        if (cancelRunning_) cancelRunning_->store(true);
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t TrendQuery::request(TrendQueryInput input) {
    std::lock_guard lock(mutex_);
    next_ = std::move(input);
    latest_ = ++nextGeneration_;
    pending_ = true;
    if (cancelRunning_) cancelRunning_->store(true);
    wake_.notify_all();
    return latest_;
}

void TrendQuery::threadBody() {
    for (;;) {
        TrendQueryInput input;
        std::uint64_t generation = 0;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || next_; });
            if (stop_) return;
            input = std::move(*next_);
            next_.reset();
            generation = nextGeneration_;
            cancelRunning_ = cancel;
            running_ = true;
            pending_ = false;
        }
        TrendQueryOutput out = run(input, cancel.get());
        out.generation = generation;
        {
            std::lock_guard lock(mutex_);
            cancelRunning_.reset();
            running_ = false;
        }
        if (cancel->load()) continue;  // a newer request replaced it
        QMetaObject::invokeMethod(
            this,
            [this, out = std::move(out)] {
                if (out.generation == latest_) emit finished(out);
            },
            Qt::QueuedConnection);
    }
}

TrendQueryOutput TrendQuery::run(const TrendQueryInput& input, const std::atomic<bool>* cancel) {
    acquisition::TrendSetRequest r;
    r.sensors = input.sensors;
    r.quantity = input.quantity;
    const auto clampTime = [](double t) {
        return std::uint32_t(std::clamp(t, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
    };
    if (input.from && input.to) {
        r.from = clampTime(*input.from);
        r.to = clampTime(*input.to);
    }
    r.columns = input.columns;
    r.cancel = cancel;
    TrendQueryOutput out;
    acquisition::TrendSet set;
    if (input.centralUrl.empty()) {
        set = acquisition::readTrendSet(input.databasePath, r);
    } else {
        fleet::PgConnection pg;
        if (pg.connect(input.centralUrl))
            set = fleet::readCentralTrendSet(pg, input.gateway, r);
        else
            set.error = pg.error();
    }
    out.ok = set.ok;
    out.error = std::move(set.error);
    out.whole = !(input.from && input.to);
    out.from = set.from;
    out.to = set.to;
    if (set.stored) out.results = std::move(set.results);
    return out;
}

}  // namespace talvex::ui
