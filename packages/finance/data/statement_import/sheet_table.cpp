/*
 * Finds a cell by binary search, which relies on the row's indexes rising; an index in a gap gives
 * null.
 */
#include "finance/data/statement_import/sheet_table.h"

#include <algorithm>

namespace finance {

const SheetCell* SheetRow::cell(int index) const
{
    const auto found = std::lower_bound(cells.begin(), cells.end(), index,
                                        [](const auto& entry, int i) { return entry.first < i; });
    return found != cells.end() && found->first == index ? &found->second : nullptr;
}

} // namespace finance
