/*
 * Turns column limits and measured text widths into final column widths for the space available.
 * It first gives each column a base width, then shrinks or grows the columns to fit. With no
 * usable width, or one below the sum of the minimums, the base widths are returned as they are.
 */
#include "foundation/ui/table/management_table.h"

#include <algorithm>
#include <cmath>

namespace foundation {


std::vector<double> resolveTableColumnWidths(const std::vector<TableColumn>& columns,
                                             const std::vector<double>& naturalWidths, double availableWidth)
{
    const size_t n = columns.size();
    std::vector<double> widths(n);
    double baseTotal = 0;
    for (size_t i = 0; i < n; ++i) {
        const TableColumn& c = columns[i];
        const double natural = i < naturalWidths.size() ? naturalWidths[i] : 0;
        // A column with flex 0 ignores its measured text. std::clamp needs minWidth to be no
        // greater than maxWidth.
        widths[i] = c.flex == 0 ? c.minWidth : std::clamp(natural, c.minWidth, c.maxWidth);
        baseTotal += widths[i];
    }
    if (n == 0 || !(availableWidth > 0)) {
        return widths;
    }
    if (availableWidth < baseTotal) {
        // Narrower than the measured texts but not than the minimums: what the
        // texts ask beyond each flexible column's minimum gives way, by its
        // size, so that the whole row (its actions at the end) is in view.
        // Below the minimums the table scrolls sideways with its texts whole.
        double excess = 0;
        for (size_t i = 0; i < n; ++i) {
            excess += widths[i] - columns[i].minWidth;
        }
        const double cut = baseTotal - availableWidth;
        // cut is above zero here, so excess can't be zero in the division. Widths 150 and 250 with
        // minimums of 100, in 350, have cut 50 and excess 200 and become 137.5 and 212.5.
        if (cut <= excess) {
            for (size_t i = 0; i < n; ++i) {
                widths[i] -= (widths[i] - columns[i].minWidth) * cut / excess;
            }
        }
        return widths;
    }
    if (!(availableWidth > baseTotal)) {
        return widths;
    }
    std::vector<double> weight(n, 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
        if (columns[i].flex != 0) {
            weight[i] = widths[i] * columns[i].flex;
            if (widths[i] < columns[i].maxWidth) {
                open.push_back(i);
            }
        }
    }
    double rest = availableWidth - baseTotal;
    // Columns that reach their maximum drop out and their surplus is shared again. Two columns of
    // 100 with flex 1 and maximums 120 and 1000, in 300, first get 120 and 150, then the surplus
    // 30 makes the second 180.
    while (rest > 1e-9 && !open.empty()) {
        double s = 0;
        for (size_t i : open) {
            s += weight[i];
        }
        if (s <= 0) {
            break;
        }
        double collected = 0;
        std::vector<size_t> stillOpen;
        for (size_t i : open) {
            const double grown = widths[i] + weight[i] * rest / s;
            if (grown >= columns[i].maxWidth) {
                collected += grown - columns[i].maxWidth;
                widths[i] = columns[i].maxWidth;
            } else {
                widths[i] = grown;
                stillOpen.push_back(i);
            }
        }
        open = std::move(stillOpen);
        rest = collected;
    }
    // With no open column left, the remainder is spread over all columns by width, even past their
    // maximums: fixed widths 100 and 300 in 500 become 125 and 375.
    if (rest > 1e-9) {
        double total = 0;
        for (double w : widths) {
            total += w;
        }
        if (total > 0) {
            for (double& w : widths) {
                w += rest * w / total;
            }
        }
    }
    double sum = 0;
    for (double w : widths) {
        sum += w;
    }
    // The last column absorbs the rounding error of the divisions.
    widths.back() += availableWidth - sum;
    return widths;
}

} // namespace foundation
