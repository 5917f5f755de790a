#pragma once

// The first category of a tree that is no parent of another, for a form
// that accepts only leaves.

#include "finance/models/finance_category.h"

#include <QString>

namespace finance::testing {

inline QString leafCategory(const FinanceCategoryTree& tree)
{
    const auto& all = tree.categoriesById();
    for (const FinanceCategory& c : all) {
        bool parent = false;
        for (const FinanceCategory& other : all) {
            parent = parent || other.parentId == c.id;
        }
        if (!parent) {
            return c.id.value();
        }
    }
    return {};
}

} // namespace finance::testing
