#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_category.h"
#include "finance/view_models/catalogues/finance_icon_catalog.h"
#include "foundation/core/file_pickers.h"
#include "foundation/core/reorder_controller.h"
#include "foundation/core/resource_view_model.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace finance {

// The category page: the tenant's category tree with the icon catalogue,
// and its changes, each one guarded mutation followed by a reload.
class FinanceCategoriesViewModel : public foundation::ResourceViewModel<FinanceCategoryTree> {
    Q_OBJECT
public:
    FinanceCategoriesViewModel(RemoteFinanceRepository& repository, bool canEdit, FinanceIconCatalog* catalog,
                               foundation::PickFile pickIcon = {}, QObject* parent = nullptr);
    ~FinanceCategoriesViewModel() override;

    bool canEdit() const noexcept { return canEdit_; }
    FinanceIconCatalog* catalog() const noexcept { return catalog_; }

    QString iconUrl(const DomainId& id) const;
    // The caller owns the selection and disposes it.
    std::unique_ptr<FinanceIconSelection> iconSelection(std::optional<DomainId> selectedId,
                                                        std::function<void(std::optional<DomainId>)> onSelected = {});

    QCoro::Task<bool> saveCategory(QString code, QString name, std::optional<DomainId> iconId,
                                   std::optional<DomainId> id, std::optional<DomainId> parentId);
    QCoro::Task<bool> setIcon(FinanceCategory category, std::optional<DomainId> iconId);
    QCoro::Task<bool> deleteCategory(DomainId id);
    // rows as shown (depth first); only siblings move.
    QCoro::Task<bool> reorder(QList<FinanceCategory> rows, qsizetype from, qsizetype to);
    // The pending sibling order, 1-based; empty when none is pending.
    FinanceCategoryTree::SortOrders pendingSortOrders() const;

    void dispose() override;

protected:
    QCoro::Task<FinanceCategoryTree> fetch() override;

private:
    bool isInUse(const DomainId& iconId) const;

    RemoteFinanceRepository* repository_;
    bool canEdit_;
    QPointer<FinanceIconCatalog> catalog_;
    foundation::PickFile pickIcon_;
    foundation::ReorderController<FinanceCategory> reorders_;
};

} // namespace finance
