/*
 * Reads finance categories from JSON and turns the flat list into lookups, a parent-to-children
 * grouping and path labels for pickers. The tree keeps two lists filled once by its constructor:
 * every category as it came, and one per code. Grouping and labelling start from the per-code list
 * and use the full list only to decide whether a parent is known. optionsById builds on
 * childrenByParent, walks down from the top level and joins labels with a separator.
 */
#include "finance/models/finance_category.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace finance {

QString financeCategoryLabel(const QString& code, const QString& name)
{
    // The fixed labels apply only while code and name are the same text. Code "PLIMO" with name
    // "PLIMO" is translated, but once the name differs the name itself is shown.
    if (code == name) {
        if (code == QStringLiteral("PLIMO")) {
            return QStringLiteral("普丽摩");
        }
        if (code == QStringLiteral("DEVELOP")) {
            return QStringLiteral("公司内部");
        }
    }
    return name;
}

FinanceCategory FinanceCategory::fromJson(const Json& object)
{
    FinanceCategory category;
    category.id = readId(object, "id");
    auto code = readOptionalText(object, "code");
    category.name = readText(object, "name");
    // Without a code the name stands in, which also makes code equal to name and so lets
    // financeCategoryLabel apply its fixed labels.
    category.code = code.value_or(category.name);
    category.parentId = readOptionalId(object, "parent_id");
    category.iconAssetId = readOptionalId(object, "icon_asset_id");
    category.sort = hasKey(object, "sort") ? readInteger(object, "sort") : 0;
    return category;
}

bool FinanceCategory::validCode(const QString& text)
{
    if (text.isEmpty() || text.size() > 120) {
        return false;
    }
    // Digits, lower-case letters and spaces fail: "FOOD_OUT" passes, "Food" does not.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'A' && c <= u'Z') || c == u'_'; });
}

FinanceCategoryTree::FinanceCategoryTree(const QList<FinanceCategory>& categories) : byId_(categories)
{
    // For codes A, B, A the per-code list ends as the third entry followed by B, while byId_ keeps
    // all three. The whole category is replaced, so its id and parent change with it.
    for (const FinanceCategory& category : categories) {
        auto it = std::find_if(byCode_.begin(), byCode_.end(),
                               [&](const FinanceCategory& c) { return c.code == category.code; });
        if (it == byCode_.end()) {
            byCode_.append(category);
        } else {
            *it = category;
        }
    }
}

std::optional<FinanceCategory> FinanceCategoryTree::byCode(const QString& code) const
{
    for (const FinanceCategory& c : byCode_) {
        if (c.code == code) {
            return c;
        }
    }
    return std::nullopt;
}

std::optional<FinanceCategory> FinanceCategoryTree::byId(const DomainId& id) const
{
    for (const FinanceCategory& c : byId_) {
        if (c.id == id) {
            return c;
        }
    }
    return std::nullopt;
}

FinanceCategoryTree::Children FinanceCategoryTree::childrenByParent(const SortOrders& sortOrders) const
{
    // An id given twice in sortOrders takes its last order, since insert overwrites.
    QHash<DomainId, std::int64_t> orders;
    for (const auto& [id, order] : sortOrders) {
        orders.insert(id, order);
    }
    QHash<DomainId, bool> known;
    for (const FinanceCategory& c : byId_) {
        known.insert(c.id, true);
    }
    QList<FinanceCategory> sorted = byCode_;
    // An order passed in wins over the category's own sort. With sorts 5 and 10, passing 0 for the
    // second puts it first. Equal orders fall back to the code, which is unique in this list.
    const auto orderOf = [&](const FinanceCategory& c) { return orders.value(c.id, c.sort); };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const FinanceCategory& a, const FinanceCategory& b) {
        const auto oa = orderOf(a);
        const auto ob = orderOf(b);
        return oa != ob ? oa < ob : a.code < b.code;
    });
    Children children;
    // Holds indexes rather than pointers, because push_back may move the entries of `children`.
    QHash<std::optional<DomainId>, std::size_t> places;  // a parent's entry in `children`
    for (const FinanceCategory& c : sorted) {
        // A category whose parent id is not among the categories moves to the top level instead of
        // vanishing from the view.
        const std::optional<DomainId> parent = c.parentId && known.contains(*c.parentId) ? c.parentId : std::nullopt;
        const auto place = places.constFind(parent);
        if (place == places.constEnd()) {
            places.insert(parent, children.size());
            children.push_back({parent, {c}});
        } else {
            children[*place].second.append(c);
        }
    }
    return children;
}

FinanceCategoryTree::Options FinanceCategoryTree::optionsById(const std::optional<DomainId>& excludeBranch,
                                                              const QString& separator) const
{
    const Children children = childrenByParent();
    const auto childrenOf = [&](const std::optional<DomainId>& parent) -> const QList<FinanceCategory>* {
        for (const auto& [key, list] : children) {
            if (key == parent) {
                return &list;
            }
        }
        return nullptr;
    };
    // Labels are collected first and written out later, because whether a label is repeated is
    // known only after the whole walk.
    std::vector<std::pair<QString, QString>> labels;  // code → label, in visiting order
    QHash<QString, int> counts;
    // Only what hangs under the top level is reached, so a parent cycle ends without labels.
    std::function<void(const std::optional<DomainId>&, const QString&)> visit =
        [&](const std::optional<DomainId>& parent, const QString& prefix) {
            const QList<FinanceCategory>* list = childrenOf(parent);
            if (list == nullptr) {
                return;
            }
            for (const FinanceCategory& child : *list) {
                // Skipping here drops the category and everything below it, and keeps their labels
                // out of the counts.
                if (excludeBranch && child.id == *excludeBranch) {
                    continue;
                }
                const QString label = prefix.isEmpty() ? child.label() : prefix + separator + child.label();
                labels.emplace_back(child.code, label);
                counts[label] += 1;
                visit(child.id, label);
            }
        };
    visit(std::nullopt, QString());
    Options options;
    for (const auto& [code, label] : labels) {
        // Each code came from byCode_, so the lookup finds its category. Two codes A and B that
        // both read "X / Y" come out as "X / Y（A）" and "X / Y（B）"; a label seen once stays bare.
        const auto category = byCode(code);
        const QString shown = counts.value(label) > 1 ? label + QStringLiteral("（") + code + QStringLiteral("）") : label;
        options.emplace_back(category->id.value(), shown);
    }
    return options;
}

} // namespace finance
