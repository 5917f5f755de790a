#pragma once

#include "finance/data/ledger/finance_targets.h"
#include "foundation/core/app_time.h"
#include "foundation/core/dispose_guard.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace finance {

// The daily-target dialog's state: one year of targets as the server last
// confirmed them, a working copy that the cells edit, and the days that
// changed. A month cell spreads its amount over the month's days to the cent.
class FinanceTargetEditor : public foundation::DisposeGuard {
    Q_OBJECT
public:
    struct Cell {
        QString key;    // a date text in the month view, the month number in the whole-year view
        QString label;  // "7日" or "3月"

        friend bool operator==(const Cell&, const Cell&) = default;
    };

    // The year and the month start as those of `businessNow`.
    FinanceTargetEditor(RemoteFinanceTargets& repository, bool canWrite, const foundation::WallTime& businessNow,
                        QObject* parent = nullptr);
    ~FinanceTargetEditor() override;

    // Loads the targets of the editor's year in one request.
    QCoro::Task<void> load();
    // Loads `year`; the same year loads again only while it has not been loaded.
    QCoro::Task<void> changeYear(int year);
    // None: the whole year.
    void changeMonth(std::optional<int> month);
    void changeKind(int kind);
    void edit(const QString& key, const QString& text);
    // True when targets were sent and accepted.
    QCoro::Task<bool> save();

    QList<Cell> cells() const;
    QString cellText(const QString& key) const;
    QList<int> yearOptions() const;
    bool dirty() const;

    bool canWrite() const noexcept { return canWrite_; }
    int year() const noexcept { return year_; }
    std::optional<int> month() const noexcept { return month_; }
    int kind() const noexcept { return kind_; }
    bool loading() const noexcept { return loading_; }
    bool saving() const noexcept { return saving_; }
    // Whether the shown year's targets arrived. Until they do nothing can be
    // edited or saved: a save would send days the user never saw as empty.
    bool loaded() const noexcept { return loaded_; }
    bool editable() const noexcept { return loaded_ && !loading_ && !saving_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    const QSet<QString>& invalidCells() const noexcept { return invalid_; }
    int cellGeneration() const noexcept { return cellGeneration_; }
    const QMap<QString, FinanceDailyTarget>& savedTargets() const noexcept { return saved_; }
    const QMap<QString, FinanceDailyTarget>& editedTargets() const noexcept { return edited_; }

    void dispose() override;

    static QString date(int year, int month, int day);
    static int daysIn(int year, int month);

private:
    void _setDay(const QString& date, std::optional<FinanceMoney> amount);
    void _resetCells();
    void _notify();
    QList<FinanceDailyTarget> changedTargets() const;

    RemoteFinanceTargets* repository_;
    QDate today_;
    bool canWrite_;
    int year_;
    std::optional<int> month_;
    int kind_ = FinanceDailyTarget::income;
    bool loading_ = true;
    bool saving_ = false;
    bool loaded_ = false;
    std::optional<QString> error_;
    QSet<QString> invalid_;
    int cellGeneration_ = 0;
    QMap<QString, FinanceDailyTarget> saved_;
    QMap<QString, FinanceDailyTarget> edited_;
    std::uint64_t requestGeneration_ = 0;
};

} // namespace finance
