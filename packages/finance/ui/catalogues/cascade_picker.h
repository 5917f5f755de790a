#pragma once

#include "finance/models/finance_category.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace foundation {
class AppMenu;
} // namespace foundation

namespace finance {

// One entry of a cascading menu: a leaf, or a branch whose own label can be chosen too.
struct CascadeItem {
    QString id;
    QString label;
    QList<CascadeItem> children;
    QIcon leading;  // null: none
};

// A form field that opens a menu over a tree of items, one popup per level,
// a branch's submenu opening on hover or with the Right key.
class CascadePicker : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString key;
        QString label;
        QString value;
        QIcon leading;
        bool wrapValue = false;
        QList<CascadeItem> items;
        std::function<void(const QString&)> onSelected;
        QString actionLabel;
        std::function<void()> onAction;
    };

    explicit CascadePicker(Params params, QWidget* parent = nullptr);
    ~CascadePicker() override;
    void sync(Params params);

    QWidget* field() const noexcept { return field_; }
    bool canOpen() const;
    bool isMenuOpen() const;
    void openMenu();
    void closeMenu();
    // The open menus, top level first.
    QList<foundation::AppMenu*> menus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    foundation::AppMenu* openLevel(QWidget* anchor, const QList<CascadeItem>& items, bool withAction, int depth);
    void openChild(int depth, const CascadeItem& item, QWidget* entry);
    void select(const QString& id);

    Params params_;
    QWidget* field_;
    QLabel* caption_;
    QLabel* leadingLabel_;
    QLabel* valueLabel_;
    QList<QPointer<foundation::AppMenu>> open_;
};

// The flow form's category drop-down: the tree in the picker's own sibling
// order and the action "分类管理".
class CategoryPicker : public CascadePicker {
    Q_OBJECT
public:
    using IconOf = std::function<QIcon(const FinanceCategory&)>;

    CategoryPicker(const FinanceCategoryTree& tree, QString value, QIcon leading, IconOf iconOf,
                   std::function<void(const QString&)> onSelected, std::function<void()> onManage,
                   QWidget* parent = nullptr);

    static QList<CascadeItem> items(const FinanceCategoryTree& tree, const IconOf& iconOf);
};

} // namespace finance
