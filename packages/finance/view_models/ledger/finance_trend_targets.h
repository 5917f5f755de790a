#pragma once

#include "finance/data/ledger/finance_targets.h"
#include "foundation/core/dispose_guard.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace finance {

// The daily targets of the trend's date range, for the chart's dashed lines.
// A range longer than a year is asked for in chunks, one after another; any
// failure leaves no targets at all rather than a partial set.
class FinanceTrendTargets : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using Range = std::pair<QString, QString>;  // start and end, YYYY-MM-DD

    explicit FinanceTrendTargets(RemoteFinanceTargets& repository, QObject* parent = nullptr);
    ~FinanceTrendTargets() override;

    // A new range empties the targets at once (without a notification) and
    // loads them anew; the same range again does nothing.
    void track(const QString& startDate, const QString& endDate);
    // Loads the tracked range; of overlapping reloads only the newest stores
    // its result. Never fails.
    QCoro::Task<void> reload();

    const std::optional<Range>& range() const noexcept { return range_; }
    const QMap<QString, FinanceDailyTarget>& targets() const noexcept { return targets_; }

    // The longest span of one request, in days past its first.
    static constexpr int chunkDays = 365;

private:
    RemoteFinanceTargets* repository_;
    std::optional<Range> range_;
    QMap<QString, FinanceDailyTarget> targets_;
    std::uint64_t generation_ = 0;
};

} // namespace finance
