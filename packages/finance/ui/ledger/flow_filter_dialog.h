#pragma once

// The filter dialog of a flow list: the three processing statuses, a
// checkable category tree with "未分类", and the channel accounts of the
// list's side. It edits a private copy of the list's filters and hands them
// out only through "应用"; it loads nothing itself: the card starts both
// loads and hands them in as shared results.

#include "finance/models/finance_category.h"
#include "finance/models/finance_flow.h"
#include "finance/models/finance_query.h"
#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "foundation/core/async_latch.h"

#include <QCheckBox>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {
class AppButton;
class AppSpinner;
class InputErrorText;
} // namespace foundation

namespace finance {

class Choice;

// What "应用" hands back: the list's new filters.
using FlowFilterResult = FinanceFlowFilter;

namespace detail {
template <typename T>
QCoro::Task<void> fillLatch(QCoro::Task<T> task, foundation::AsyncLatch<T> latch)
{
    try {
        latch.open(co_await std::move(task));
    } catch (...) {
        latch.fail(std::current_exception());
    }
}
} // namespace detail

// Starts awaiting `task` now and shares its result with any number of waiters.
template <typename T>
foundation::AsyncLatch<T> shareLoad(QObject* context, QCoro::Task<T> task)
{
    foundation::AsyncLatch<T> latch(context);
    QCoro::Task<void> running = detail::fillLatch(std::move(task), latch);
    static_cast<void>(running);
    return latch;
}

// One checkable choice: a 36-px box and its label; a press anywhere on it
// calls onChanged with the opposite of its value. The owner sets the value.
// Also the three-state box of a group (no label, mixed when partly chosen).
class FilterCheck : public QCheckBox {
    Q_OBJECT
public:
    FilterCheck(const QString& label, bool wide, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setValue(Qt::CheckState state);
    bool value() const { return checkState() == Qt::Checked; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool wide_;
    bool hovered_ = false;
};

// A collapsible group with a three-state check for all of it; it starts
// closed and keeps its open state while the dialog lives.
class FilterGroup : public QWidget {
    Q_OBJECT
public:
    FilterGroup(const QString& id, const QString& title, std::function<void(bool)> onChanged,
                QWidget* parent = nullptr);

    void setCounts(int selected, int total);
    QVBoxLayout* body() const noexcept { return body_; }
    bool isOpen() const noexcept { return open_; }
    void setOpen(bool open);
    FilterCheck* check() const noexcept { return check_; }

private:
    FilterCheck* check_;
    QWidget* children_;
    QVBoxLayout* body_;
    bool open_ = false;
};

// A collapsible panel with a count, a clear button and a bounded scrolling body
// that shows an error, a spinner (no child yet) or the child.
class FilterSection : public QWidget {
    Q_OBJECT
public:
    FilterSection(const QString& title, const QString& clearKey, int maxHeight, std::function<void()> onClear,
                  QWidget* parent = nullptr);

    void setCount(int count);
    void setError(const std::optional<QString>& error);
    // Takes ownership; none shows the spinner.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    QString countText() const;
    bool isOpen() const noexcept { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncBody();
    void fitScroll();

    int maxHeight_;
    int count_ = 0;
    bool open_ = true;
    std::optional<QString> error_;
    QLabel* title_;
    QLabel* countLabel_;
    foundation::AppButton* clear_;
    QWidget* body_;
    foundation::InputErrorText* errorLine_;
    QWidget* spinnerBox_;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> child_;
};

// The category section's body: "未分类", the leaf categories of the top level
// and one group per category with children, all synced in place.
class CategoryFilter : public QWidget {
    Q_OBJECT
public:
    CategoryFilter(const FinanceCategoryTree& tree, std::function<void(bool)> onUncategorized,
                   std::function<void(const QList<DomainId>&, bool)> onToggle, QWidget* parent = nullptr);

    void sync(const QList<DomainId>& selected, bool uncategorized);

private:
    struct GroupRef {
        QPointer<FilterGroup> group;
        QList<DomainId> branch;
    };
    void addChildren(QWidget* parent, QVBoxLayout* into, const QList<FinanceCategory>& children);
    FilterCheck* leafCheck(const FinanceCategory& category, QWidget* parent);

    std::function<void(const QList<DomainId>&, bool)> onToggle_;
    QHash<QString, QList<FinanceCategory>> children_;
    FilterCheck* none_ = nullptr;
    QHash<QString, QPointer<FilterCheck>> checks_;
    QList<GroupRef> groups_;
};

// The account section's body: one group per channel type in order of first
// appearance, one check per option.
class ChannelAccountFilter : public QWidget {
    Q_OBJECT
public:
    ChannelAccountFilter(const QList<FinanceChannelFilterOption>& options,
                         std::function<void(const QList<FinanceChannelFilterOption>&, bool)> onToggle,
                         QWidget* parent = nullptr);

    void sync(const QStringList& selectedKeys);

private:
    struct GroupRef {
        QPointer<FilterGroup> group;
        QStringList keys;
    };
    QHash<QString, QPointer<FilterCheck>> checks_;
    QList<GroupRef> groups_;
};

class FlowFilterDialog : public QWidget {
    Q_OBJECT
public:
    using TreeLoad = foundation::AsyncLatch<FinanceCategoryTree>;
    using AccountLoad = foundation::AsyncLatch<QList<FinanceChannelFilterOption>>;

    static constexpr int contentWidth = 460;

    FlowFilterDialog(const FinanceQuery& query, TreeLoad categoryTree, AccountLoad accountOptions,
                     QWidget* parent = nullptr);

    // The values and labels of the status drop-downs, "*" meaning no filter.
    static const std::vector<std::pair<QString, QString>>& statusOptions();

    // The result "应用" would give now.
    FlowFilterResult result() const;
    QStringList _labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> awaitTree(TreeLoad load);
    QCoro::Task<void> awaitAccounts(AccountLoad load);
    void toggleCategories(const QList<DomainId>& ids, bool checked);
    void normalise();
    void toggleAccounts(const QList<FinanceChannelFilterOption>& options, bool checked);
    void sync();
    void fitToWindow();
    QList<FinanceCategory> childrenOf(const std::optional<DomainId>& parent) const;
    QList<DomainId> branch(const FinanceCategory& category) const;

    FinanceQuery query_;
    QString invoice_;
    QString reimbursement_;
    QString tax_;
    bool uncategorized_;
    QList<DomainId> selected_;
    QList<FinanceChannelFilterOption> accounts_;
    std::optional<FinanceCategoryTree> tree_;
    QHash<QString, QList<FinanceCategory>> children_;

    QList<Choice*> statusChoices_;
    FilterSection* categories_;
    FilterSection* accountsSection_;
    QPointer<CategoryFilter> categoryBody_;
    QPointer<ChannelAccountFilter> accountBody_;
    QScrollArea* scroll_ = nullptr;
};

} // namespace finance
