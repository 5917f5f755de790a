#pragma once

// The controls of the flow filter: the check, the collapsible group and
// section, and the bodies of the category and account sections.

#include "finance/models/finance_category.h"
#include "finance/models/finance_flow.h"

#include <QCheckBox>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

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

// The category tree as the filter walks it: children by parent id, and a
// category with all that lies under it.
namespace filter {
QString parentKey(const std::optional<DomainId>& id);
QHash<QString, QList<FinanceCategory>> childrenMap(const FinanceCategoryTree& tree);
QList<DomainId> branchOf(const QHash<QString, QList<FinanceCategory>>& children, const FinanceCategory& category);
} // namespace filter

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
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncBody();
    void fitScroll();
    void styleCount();

    int maxHeight_;
    int count_ = 0;
    bool open_ = true;
    std::optional<QString> error_;
    QLabel* title_;
    QLabel* countLabel_ = nullptr;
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

} // namespace finance
