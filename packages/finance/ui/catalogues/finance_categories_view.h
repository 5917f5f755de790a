#pragma once

#include "finance/view_models/catalogues/finance_categories_view_model.h"

#include <QPointer>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QLabel;

namespace foundation {
class ActionButton;
class AppButton;
class AppTextField;
class DialogActionButton;
class InputErrorText;
class ManagementTable;
class ResourceBody;
template <class T>
class AppDropdownField;
} // namespace foundation

namespace finance {

class FlowIcon;
class IconSelector;

// The icon cell of a category row: a selector that saves the row's icon at
// once with the write right, else the picture or "无".
class CategoryIconCell : public QWidget {
    Q_OBJECT
public:
    CategoryIconCell(FinanceCategory category, FinanceCategoriesViewModel* model, bool enabled,
                     QWidget* parent = nullptr);
    ~CategoryIconCell() override;

    void sync(FinanceCategory category, bool enabled);
    FinanceIconSelection* selection() const noexcept { return selection_.get(); }
    IconSelector* selector() const noexcept { return selector_; }

private:
    FinanceCategory category_;
    QPointer<FinanceCategoriesViewModel> model_;
    std::unique_ptr<FinanceIconSelection> selection_;
    IconSelector* selector_ = nullptr;
    FlowIcon* picture_ = nullptr;
    QWidget* none_ = nullptr;
};

// The side drawer that adds or edits one category.
class CategoryDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int drawerWidth = 420;

    CategoryDrawer(FinanceCategoryTree tree, std::optional<FinanceCategory> category, FinanceCategoriesViewModel* model,
                   std::function<void()> onClose, QWidget* parent = nullptr);
    ~CategoryDrawer() override;

    FinanceIconSelection* selection() const noexcept { return icon_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tintLeading();
    bool busy() const;
    void sync();
    void save();

    FinanceCategoryTree tree_;
    std::optional<FinanceCategory> category_;
    QPointer<FinanceCategoriesViewModel> model_;
    std::function<void()> onClose_;
    std::unique_ptr<FinanceIconSelection> icon_;
    QString parentId_;
    bool submitted_ = false;

    foundation::AppButton* close_ = nullptr;
    QLabel* leading_ = nullptr;
    IconSelector* selector_ = nullptr;
    QLabel* iconText_ = nullptr;
    foundation::AppButton* clear_ = nullptr;
    foundation::AppTextField* name_ = nullptr;
    foundation::AppTextField* code_ = nullptr;
    foundation::AppDropdownField<QString>* parent_ = nullptr;
    foundation::InputErrorText* error_ = nullptr;
    foundation::DialogActionButton* cancel_ = nullptr;
    foundation::DialogActionButton* save_ = nullptr;
};

// The category management screen: the tree as a table whose branches open
// and close, sibling drag order, the edit drawer, deletion and icon cells.
class FinanceCategoriesView : public QWidget {
    Q_OBJECT
public:
    using Row = std::pair<FinanceCategory, int>;  // category, depth

    FinanceCategoriesView(FinanceCategoriesViewModel* model, QWidget* title = nullptr, QWidget* parent = nullptr);

    foundation::ManagementTable* table() const noexcept { return table_; }
    const QList<Row>& rows() const noexcept { return rows_; }
    const QSet<DomainId>& expanded() const noexcept { return expanded_; }
    CategoryDrawer* drawer() const noexcept { return drawer_; }
    // Opens exactly these branches, as a restored screen would.
    void setExpanded(QSet<DomainId> expanded);

    // Depth first from childrenByParent, the children of expanded categories below them.
    static QList<Row> shownRows(const FinanceCategoryTree& tree, const FinanceCategoryTree::SortOrders& sortOrders,
                                const QSet<DomainId>& expanded);

private:
    bool ready() const;
    QWidget* build(const FinanceCategoryTree& tree, QWidget* previous);
    void syncTable(const FinanceCategoryTree& tree);
    QWidget* cell(int row, int column, QWidget* previous);
    void toggle(const DomainId& id);
    void openEditor(std::optional<FinanceCategory> category);
    void remove(QWidget* anchor, FinanceCategory category);
    void syncActions();

    QPointer<FinanceCategoriesViewModel> model_;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ActionButton* create_ = nullptr;
    QWidget* content_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QList<Row> rows_;
    std::optional<FinanceCategoryTree> tree_;
    // Of tree_, so a re-sync of every row does no search of the tree per row.
    QSet<DomainId> parents_;
    QHash<DomainId, QString> labels_;
    QSet<DomainId> expanded_;
    QPointer<CategoryDrawer> drawer_;
};

} // namespace finance
