#pragma once

#include "finance/data/ledger/finance_targets.h"
#include "finance/view_models/ledger/finance_target_editor.h"
#include "foundation/core/app_time.h"
#include "foundation/ui/button/app_segmented_tabs.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace foundation {
class AppButton;
class DateSelector;
} // namespace foundation

namespace finance {

// "编辑财务目标": one year of daily targets, a month of day cells or the
// year's twelve month cells, one kind at a time. It owns its editor and the
// cells' fields and closes with true only after a save went through.
class FinanceTargetDialog : public QWidget {
    Q_OBJECT
public:
    FinanceTargetDialog(RemoteFinanceTargets& repository, const foundation::WallTime& businessNow, bool canWrite,
                        QWidget* parent = nullptr);
    ~FinanceTargetDialog() override;

    FinanceTargetEditor& editor() const noexcept { return *editor_; }
    // The field of a cell key, or null when the cell is not shown.
    QLineEdit* cellField(const QString& key) const { return fields_.value(key); }
    bool busy() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void rebuildGrid();
    void syncCells();
    void close(bool saved);
    QCoro::Task<void> _changeYear(int year);
    QCoro::Task<void> _save();

    std::unique_ptr<FinanceTargetEditor> editor_;
    bool canWrite_;
    foundation::DateSelector* dates_;
    foundation::AppSegmentedTabs<int>* kind_;
    QWidget* waiting_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QLabel* message_;
    foundation::AppButton* save_ = nullptr;
    // The cells' fields by key, built for one cell generation.
    QMap<QString, QLineEdit*> fields_;
    int fieldsGeneration_ = -1;
};

// Opens the daily-target dialog over `context`'s window; true only when it
// closed after a successful save.
QCoro::Task<bool> showFinanceTargetDialog(QWidget* context, bool canWrite, RemoteFinanceTargets& repository,
                                          foundation::WallTime businessNow);

} // namespace finance
