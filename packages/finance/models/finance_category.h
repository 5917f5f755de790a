#pragma once

#include "finance/models/finance_reading.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace finance {

// The display label of a category: its name, or the fixed label of a top
// group whose code equals its name.
QString financeCategoryLabel(const QString& code, const QString& name);

struct FinanceCategory {
    DomainId id{QStringLiteral("1")};
    std::optional<DomainId> parentId;
    std::optional<DomainId> iconAssetId;
    QString code;
    QString name;
    std::int64_t sort = 0;

    static FinanceCategory fromJson(const Json& object);
    // 1 to 120 of A-Z and "_".
    static bool validCode(const QString& text);
    QString label() const { return financeCategoryLabel(code, name); }

    friend bool operator==(const FinanceCategory&, const FinanceCategory&) = default;
};

// All categories of one answer; views are computed anew on every call.
class FinanceCategoryTree {
public:
    using Children = std::vector<std::pair<std::optional<DomainId>, QList<FinanceCategory>>>;
    using Options = std::vector<std::pair<QString, QString>>;  // id text → path label
    using SortOrders = std::vector<std::pair<DomainId, std::int64_t>>;

    explicit FinanceCategoryTree(const QList<FinanceCategory>& categories = {});

    // One per code in answer order; a repeated code replaces the earlier one in its place.
    const QList<FinanceCategory>& categoriesByCode() const { return byCode_; }
    // Every category in answer order.
    const QList<FinanceCategory>& categoriesById() const { return byId_; }
    std::optional<FinanceCategory> byCode(const QString& code) const;
    std::optional<FinanceCategory> byId(const DomainId& id) const;

    // Parent (none: top level) → children in display order; keys in order of first meeting.
    Children childrenByParent(const SortOrders& sortOrders = {}) const;
    // Depth first; a path label that occurs twice gets "（code）".
    Options optionsById(const std::optional<DomainId>& excludeBranch = std::nullopt,
                        const QString& separator = QStringLiteral(" / ")) const;

    friend bool operator==(const FinanceCategoryTree&, const FinanceCategoryTree&) = default;

private:
    QList<FinanceCategory> byCode_;
    QList<FinanceCategory> byId_;
};

} // namespace finance
