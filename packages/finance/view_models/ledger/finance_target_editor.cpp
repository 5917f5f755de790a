/*
 * Edits one year of daily targets in two maps keyed by date text: saved_ mirrors the server,
 * edited_ takes the typed amounts, and the difference between them is what save() sends. load()
 * fills both maps and edit() writes through _setDay(). The cells of the whole-year view are not
 * stored anywhere; cellText() adds them up from the days. A change of month or kind and a finished
 * load go through _resetCells(), which starts the cells afresh.
 */
#include "finance/view_models/ledger/finance_target_editor.h"

#include "finance/models/finance_time.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QDate>
#include <QPointer>

#include <exception>

namespace finance {

namespace {

// A null saved entry stands for a day the server has no target for; such a day counts as unchanged
// while both its amounts are empty.
bool sameValues(const FinanceDailyTarget& edited, const FinanceDailyTarget* saved)
{
    if (saved == nullptr) {
        return !edited.targetIncome && !edited.targetExpense;
    }
    return edited.targetIncome == saved->targetIncome && edited.targetExpense == saved->targetExpense;
}

} // namespace

FinanceTargetEditor::FinanceTargetEditor(RemoteFinanceTargets& repository, bool canWrite,
                                         const foundation::WallTime& businessNow, QObject* parent)
    : DisposeGuard(parent),
      repository_(&repository),
      today_(businessNow.year, businessNow.month, businessNow.day),
      canWrite_(canWrite),
      year_(businessNow.year),
      month_(businessNow.month)
{
}

FinanceTargetEditor::~FinanceTargetEditor() = default;

QString FinanceTargetEditor::date(int year, int month, int day)
{
    return financeDate(QDate(year, month, day));
}

int FinanceTargetEditor::daysIn(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

QCoro::Task<void> FinanceTargetEditor::load()
{
    if (disposed()) {
        co_return;
    }
    // Each load outdates the ones before it. If 2024 is asked for and then 2025, the 2024 answer
    // finds a higher requestGeneration_ and is dropped, whichever answer arrives first.
    const std::uint64_t generation = ++requestGeneration_;
    loading_ = true;
    loaded_ = false;
    error_.reset();
    _notify();
    QPointer<FinanceTargetEditor> self(this);
    const int year = year_;
    std::optional<QMap<QString, FinanceDailyTarget>> answered;
    std::optional<QString> failure;
    try {
        const QList<FinanceDailyTarget> targets =
            co_await repository_->targets(date(year, 1, 1), date(year, 12, 31));
        QMap<QString, FinanceDailyTarget> byDate;
        for (const FinanceDailyTarget& target : targets) {
            byDate.insert(target.targetDate, target);
        }
        answered = std::move(byDate);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self || requestGeneration_ != generation) {
        co_return;
    }
    if (answered) {
        saved_ = *answered;
        edited_ = std::move(*answered);
        loaded_ = true;
    } else {
        // year_ may already name another year, so the old year's targets must not stay behind
        // under it.
        saved_.clear();
        edited_.clear();
        error_ = std::move(failure);
    }
    loading_ = false;
    _resetCells();
}

QCoro::Task<void> FinanceTargetEditor::changeYear(int year)
{
    // After a failed load the same year is loaded again, so the user can retry.
    if (disposed() || (year == year_ && (loaded_ || loading_))) {
        co_return;
    }
    year_ = year;
    co_await load();
}

void FinanceTargetEditor::changeMonth(std::optional<int> month)
{
    if (month && (*month < 1 || *month > 12)) {
        return;
    }
    month_ = month;
    _resetCells();
}

void FinanceTargetEditor::changeKind(int kind)
{
    if (kind != FinanceDailyTarget::income && kind != FinanceDailyTarget::expense) {
        return;
    }
    kind_ = kind;
    _resetCells();
}

QList<FinanceTargetEditor::Cell> FinanceTargetEditor::cells() const
{
    QList<Cell> result;
    if (month_) {
        const int days = daysIn(year_, *month_);
        for (int day = 1; day <= days; ++day) {
            result.append({date(year_, *month_, day), QString::number(day) + QStringLiteral("日")});
        }
    } else {
        for (int m = 1; m <= 12; ++m) {
            result.append({QString::number(m), QString::number(m) + QStringLiteral("月")});
        }
    }
    return result;
}

QString FinanceTargetEditor::cellText(const QString& key) const
{
    if (month_) {
        const auto it = edited_.constFind(key);
        if (it == edited_.constEnd()) {
            return {};
        }
        const auto value = it->value(kind_);
        return value ? value->yuan() : QString();
    }
    bool ok = false;
    const int m = key.toInt(&ok);
    if (!ok || m < 1 || m > 12) {
        return {};
    }
    // Stays unset until a day has an amount, so a month without targets gives an empty text, while
    // one whose amounts add up to 0 still gives a zero amount.
    std::optional<std::int64_t> sum;
    const int days = daysIn(year_, m);
    for (int day = 1; day <= days; ++day) {
        const auto it = edited_.constFind(date(year_, m, day));
        if (it == edited_.constEnd()) {
            continue;
        }
        if (const auto value = it->value(kind_)) {
            sum = sum.value_or(0) + value->cents;
        }
    }
    return sum ? FinanceMoney{*sum}.yuan() : QString();
}

void FinanceTargetEditor::edit(const QString& key, const QString& text)
{
    if (disposed() || !editable()) {
        return;
    }
    const QString trimmed = text.trimmed();
    std::optional<FinanceMoney> amount;
    if (!trimmed.isEmpty()) {
        try {
            amount = FinanceMoney::parseYuan(trimmed);
        } catch (const foundation::FormatFailure&) {
            // Text that does not parse leaves edited_ as it was and only marks the cell; save()
            // refuses as long as a mark remains.
            invalid_.insert(key);
            _notify();
            return;
        }
    }
    invalid_.remove(key);
    if (month_) {
        _setDay(key, amount);
    } else {
        bool ok = false;
        const int m = key.toInt(&ok);
        if (ok && m >= 1 && m <= 12) {
            const int days = daysIn(year_, m);
            // A whole-year cell writes through to its days, so shares must hold an entry for each
            // of them: day 1 takes shares[0] and day 31 takes shares[30]. An emptied cell clears
            // the chosen kind on all days of the month.
            const QList<std::int64_t> shares =
                amount ? splitMonthCents(amount->cents, days) : QList<std::int64_t>();
            for (int day = 1; day <= days; ++day) {
                _setDay(date(year_, m, day),
                        amount ? std::optional<FinanceMoney>(FinanceMoney{shares[day - 1]}) : std::nullopt);
            }
        }
    }
    _notify();
}

// Starts from the day's existing entry, so the amount of the other kind is carried along. A day
// that saved_ contains stays in edited_ even with both amounts empty, because changedTargets()
// walks edited_ only and would otherwise miss the removal.
void FinanceTargetEditor::_setDay(const QString& date, std::optional<FinanceMoney> amount)
{
    FinanceDailyTarget target = edited_.value(date, FinanceDailyTarget{date, std::nullopt, std::nullopt});
    target = target.withValue(kind_, amount);
    if (!target.targetIncome && !target.targetExpense && !saved_.contains(date)) {
        // Typed and cleared again: nothing is left behind to send.
        edited_.remove(date);
    } else {
        edited_.insert(date, target);
    }
}

QList<FinanceDailyTarget> FinanceTargetEditor::changedTargets() const
{
    QList<FinanceDailyTarget> changed;
    for (auto it = edited_.constBegin(); it != edited_.constEnd(); ++it) {
        const auto saved = saved_.constFind(it.key());
        if (!sameValues(*it, saved == saved_.constEnd() ? nullptr : &*saved)) {
            changed.append(*it);
        }
    }
    return changed;
}

bool FinanceTargetEditor::dirty() const
{
    return !changedTargets().isEmpty();
}

QList<int> FinanceTargetEditor::yearOptions() const
{
    QList<int> years;
    for (int year = today_.year() - 2; year <= today_.year() + 2; ++year) {
        years.append(year);
    }
    return years;
}

QCoro::Task<bool> FinanceTargetEditor::save()
{
    // The saving_ test keeps two sends from overlapping, and the loaded_ and loading_ tests keep a
    // half-replaced year from being sent.
    if (disposed() || !canWrite_ || !invalid_.isEmpty() || saving_ || !loaded_ || loading_) {
        co_return false;
    }
    const QList<FinanceDailyTarget> changed = changedTargets();
    if (changed.isEmpty()) {
        co_return false;
    }
    saving_ = true;
    error_.reset();
    _notify();
    QPointer<FinanceTargetEditor> self(this);
    std::optional<QString> failure;
    try {
        co_await repository_->saveTargets(changed);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    // Even when the editor closed during the send, the caller learns whether the server took the
    // targets.
    if (!self || disposed()) {
        co_return !failure;
    }
    saving_ = false;
    if (failure) {
        error_ = std::move(failure);
        _notify();
        co_return false;
    }
    // edit() is refused while saving_ is set, so edited_ holds no typed change that was left out
    // of the send.
    saved_ = edited_;
    _notify();
    co_return true;
}

void FinanceTargetEditor::_resetCells()
{
    // Marks are kept by cell key, and the keys are dates in one view and month numbers in the
    // other, so old marks would block save() without a cell to show them.
    invalid_.clear();
    ++cellGeneration_;
    _notify();
}

void FinanceTargetEditor::_notify()
{
    notifyListeners();
}

void FinanceTargetEditor::dispose()
{
    DisposeGuard::dispose();
}

} // namespace finance
