// The category screen at its largest: 1,000 categories over four levels,
// fully expanded, re-synced after a sibling reorder; and a 300-icon menu
// opening. Each beside a plain kit baseline measured in the same run. Not a
// test: run by hand.

#include "finance/ui/catalogues/finance_categories_view.h"
#include "finance/ui/catalogues/icon_selector.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace finance;

namespace {

// The tree comes from memory; nothing reaches a server.
class MemoryCategories final : public FinanceCategoriesViewModel {
public:
    MemoryCategories(RemoteFinanceRepository& repository, FinanceIconCatalog* catalog, FinanceCategoryTree tree)
        : FinanceCategoriesViewModel(repository, true, catalog), tree_(std::move(tree))
    {
    }

protected:
    // Hands out a copy, so tree_ stays whole and every refresh starts from the same categories.
    QCoro::Task<FinanceCategoryTree> fetch() override { co_return FinanceCategoryTree(tree_); }

private:
    FinanceCategoryTree tree_;
};

// Builds the categories depth first, each parent ahead of its children, and collects in `parents`
// the ids of those that have children: 4 + 24 + 144 = 172 of them.
FinanceCategoryTree bigTree(QSet<DomainId>& parents)
{
    QList<FinanceCategory> all;
    int next = 1;
    // A std::function because the lambda calls itself, which an auto variable could not do while
    // its type is still being deduced.
    std::function<void(std::optional<DomainId>, int, int)> add = [&](std::optional<DomainId> parent, int level,
                                                                     int count) {
        for (int i = 0; i < count; ++i) {
            FinanceCategory c;
            c.id = DomainId(QString::number(next));
            c.parentId = parent;
            c.code = QStringLiteral("CODE_%1").arg(next);
            c.name = QStringLiteral("分类 %1").arg(next);
            c.sort = i + 1;
            // Counts across all levels, so ids and codes stay unique: the first root is 1, its
            // first child 2, that one's first child 3, and the leaves below it 4 to 9.
            ++next;
            all.append(c);
            if (level < 3) {
                parents.insert(c.id);
                add(c.id, level + 1, 6);
            }
        }
    };
    add(std::nullopt, 0, 4);  // 4 + 24 + 144 + 864 = 1,036
    return FinanceCategoryTree(all);
}

// Needs at least one run, as the middle element is read without a check for an empty list. With 9
// runs it is the fifth smallest time. The step receives the run's index, so runs can differ.
template <typename Step>
double medianMs(int runs, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step(i);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. A platform set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    foundation::ApiClient api(QStringLiteral("https://127.0.0.1:1"));
    RemoteFinanceRepository repository(FinanceApiService(api), api);
    FinanceIconCatalog catalog(repository);
    // Starts with no icons; the 300 for the menu are put in after the category screen has been
    // timed.
    catalog.replace({});

    QSet<DomainId> parents;
    const FinanceCategoryTree tree = bigTree(parents);
    MemoryCategories model(repository, &catalog, tree);
    QCoro::connect(model.refresh(), &model, [] {});
    QCoreApplication::processEvents();
    FinanceCategoriesView view(&model, new QLabel(QStringLiteral("分类管理")));
    view.resize(1280, 720);
    view.show();
    QCoreApplication::processEvents();
    // Expanding every category that has children brings the leaves into view too, so the row count
    // read next covers the whole tree.
    view.setExpanded(parents);
    QCoreApplication::processEvents();
    const int rows = static_cast<int>(view.rows().size());

    // A sibling reorder: the pending order shows, the table re-syncs in place.
    // The save itself fails later (no server); only the re-sync is timed.
    const double reorder = medianMs(9, [&](int i) {
        // Read from the view anew in each run, since the order shown may have changed since the
        // last one.
        QList<FinanceCategory> shown;
        for (const auto& [category, depth] : view.rows()) {
            shown.append(category);
        }
        // Moves one of the last three rows up by one. With 1,036 rows these are 1035, 1034 and
        // 1033 in turn, and the last six rows are leaves of one parent, so the move stays among
        // siblings.
        const int from = rows - 1 - (i % 3);
        QCoro::connect(model.reorder(shown, from, from - 1), &model, [](bool) {});
        QCoreApplication::processEvents();
        // Let the refused save settle before the next run.
        while (model.mutating()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    });

    // Baseline: the plain kit table of the same rows re-synced with two rows swapped.
    foundation::ManagementTableParams p;
    p.headers = {QStringLiteral("标题"), QStringLiteral("CODE"), QStringLiteral("图标"), QStringLiteral("上级")};
    p.columns = {foundation::TableColumn::growing(168), foundation::TableColumn::growing(120),
                 foundation::TableColumn::fixed(80), foundation::TableColumn::growing(64, 320)};
    p.rowCount = rows;
    QList<int> order;
    for (int i = 0; i < rows; ++i) {
        order.append(i);
    }
    // Key and cells look the row up in `order`, held by reference: swapping two entries there is
    // all it takes to reorder the table, with `p` left as it is. `order` must therefore outlive
    // the table.
    p.rowKey = [&order](int row) { return QString::number(order[row]); };
    // Passes the cell's earlier widget on for reuse, so the baseline need not create a new one for
    // each cell on every sync.
    p.cellBuilder = [&order](int row, int column, QWidget* previous) -> QWidget* {
        return foundation::TableValue::reuse(previous, QStringLiteral("%1-%2").arg(order[row]).arg(column));
    };
    foundation::ManagementTable plain(p);
    plain.resize(1280, 720);
    plain.show();
    QCoreApplication::processEvents();
    const double plainSync = medianMs(9, [&](int) {
        // Swaps the last two rows, and the next run swaps them back, so each sync has the same
        // amount of change to deal with.
        order.swapItemsAt(rows - 1, rows - 2);
        plain.sync(p);
        QCoreApplication::processEvents();
    });

    // 300 icons in the menu.
    QList<FinanceIconEntry> icons;
    for (int i = 0; i < 300; ++i) {
        icons.append(FinanceIconEntry{DomainId(QString::number(5000 + i)), QString()});
    }
    catalog.replace(icons);
    FinanceIconSelection selection(&catalog, {.canManage = [] { return true; },
                                              .isInUse = [](const DomainId&) { return false; },
                                              .onSelected = {},
                                              .pickIcon = {},
                                              .selectedId = std::nullopt});
    IconSelector selector({.selection = &selection, .enabled = true, .buttonKey = QStringLiteral("b"), .size = 32});
    selector.show();
    QCoreApplication::processEvents();
    const double menu = medianMs(9, [&](int) {
        // The timed step spans opening, painting and closing. The grab renders the menu into a
        // pixmap, so painting is part of the time even on the offscreen platform.
        selector.openMenu();
        QCoreApplication::processEvents();
        selector.menu()->grab();
        selector.closeMenu();
        QCoreApplication::processEvents();
    });

    // Baseline: a popup of 300 plain 64-pixel labels.
    const double labels = medianMs(9, [&](int) {
        // Built inside the step, so creating the 300 labels is timed, and so is destroying them
        // with the popup when the step returns. Six columns give 50 rows: label 299 sits in row
        // 49, column 5.
        QWidget popup(nullptr, Qt::Popup);
        auto* grid = new QGridLayout(&popup);
        for (int i = 0; i < 300; ++i) {
            auto* label = new QLabel(QString::number(i));
            label->setFixedSize(64, 64);
            grid->addWidget(label, i / 6, i % 6);
        }
        popup.show();
        QCoreApplication::processEvents();
        popup.grab();
    });

    std::printf("category rows shown: %d\n", rows);
    std::printf("reorder re-sync: %.2f ms (plain kit table re-sync %.2f ms, ratio %.2f; frame 16 ms)\n", reorder,
                plainSync, reorder / plainSync);
    std::printf("300-icon menu open: %.2f ms (300-label popup %.2f ms, ratio %.2f; frame 16 ms)\n", menu, labels,
                menu / labels);
    // The catalogue goes last, because both the selection and the model were given a pointer to
    // it.
    selection.dispose();
    model.dispose();
    catalog.dispose();
    return 0;
}
