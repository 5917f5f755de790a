/*
 * Builds the data of a permission picker and keeps the ticked codes between load and save. The
 * static builder sorts the items by module and takes roots, labels and children from
 * ModuleMenuTree. The view model loads such data, derives selection_ from the held codes on
 * refresh, changes it by single item or whole group, and hands a copy to save_. Held codes that
 * are no longer offered block saving until they are acknowledged, and each completed refresh that
 * has data withdraws that acknowledgement.
 */
#include "tenancy/view_models/core/selection_view_model.h"

#include "tenancy/models/module_menu_tree.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tenancy {

SelectionData SelectionData::permissions(const QList<SelectionItem>& items, const OrderedSet<QString>& held,
                                         const QList<QPair<QString, QString>>& modules)
{
    // Modules go in first and item groups after them, so with modules A, B and items in groups B,
    // X, A the order is A, B, X.
    OrderedSet<QString> order;
    QHash<QString, QString> names;
    for (const auto& [code, name] : modules) {
        order.insert(code);
        names.insert(code, name);
    }
    for (const SelectionItem& item : items) {
        order.insert(item.group);
    }
    QList<QPair<QString, QString>> named;
    QHash<QString, qsizetype> place;
    for (const QString& key : order) {
        place.insert(key, named.size());
        // A group without a module name is labelled with its own code.
        named.append({key, names.value(key, key)});
    }
    const ModuleMenuTree tree(named);

    SelectionData data;
    data.items = items;
    // The sort must be stable to keep the incoming order of items within one module. Every group
    // was entered in place above, so the lookup never falls back to 0, which would mix strays into
    // the first module.
    std::stable_sort(data.items.begin(), data.items.end(), [&place](const SelectionItem& a, const SelectionItem& b) {
        return place.value(a.group) < place.value(b.group);
    });
    data.held = held;
    data.roots = tree.roots().values();
    data.labels = tree.labels();
    for (auto it = tree.children().cbegin(); it != tree.children().cend(); ++it) {
        // Nodes without children get no entry; readers use value(), which gives an empty list for
        // them.
        if (!it.value().isEmpty()) {
            data.children.insert(it.key(), it.value().values());
        }
    }
    return data;
}

QList<SelectionItem> SelectionData::itemsInGroup(const QString& key) const
{
    QSet<QString> keys;
    QList<QString> pending{key};
    while (!pending.isEmpty()) {
        const QString next = pending.takeLast();
        // Skipping visited keys makes the walk end even if the children map holds a cycle or
        // reaches a node by two paths. The order of the walk does not matter, since the result is
        // filtered from items.
        if (keys.contains(next)) {
            continue;
        }
        keys.insert(next);
        for (const QString& child : children.value(next)) {
            pending.append(child);
        }
    }
    QList<SelectionItem> result;
    for (const SelectionItem& item : items) {
        if (keys.contains(item.group)) {
            result.append(item);
        }
    }
    return result;
}

SelectionViewModel::SelectionViewModel(Load load, Save save, QObject* parent)
    : ResourceViewModel<SelectionData>(parent), load_(std::move(load)), save_(std::move(save))
{
}

QCoro::Task<SelectionData> SelectionViewModel::fetch()
{
    // A copy in this frame: the load may outlive the view model, and with it
    // the closure that load_ holds.
    const Load load = load_;
    co_return co_await load();
}

QCoro::Task<void> SelectionViewModel::refresh()
{
    if (disposed()) {
        co_return;
    }
    // Refreshes can overlap. If one takes number 1 and a later one number 2, the first finds 2
    // after its wait and leaves the selection to the second.
    const std::uint64_t mine = ++refreshGeneration_;
    const QPointer<SelectionViewModel> self(this);
    co_await ResourceViewModel<SelectionData>::refresh();
    if (!self || disposed() || mine != refreshGeneration_) {
        co_return;
    }
    const auto loaded = data();
    // Without data the selection and the acknowledgement stay as they were.
    if (!loaded) {
        co_return;
    }
    QSet<QString> offered;
    for (const SelectionItem& item : loaded->items) {
        offered.insert(item.id);
    }
    OrderedSet<QString> selection;
    // With held codes a, b and offered codes b, c, the selection becomes b, while removed()
    // reports a. Codes that are not offered thus never enter selection_, so a save cannot send
    // them.
    for (const QString& code : loaded->held) {
        if (offered.contains(code)) {
            selection.insert(code);
        }
    }
    selection_ = selection;
    acknowledged_ = false;
    notifyListeners();
}

OrderedSet<QString> SelectionViewModel::removed() const
{
    OrderedSet<QString> result;
    const auto loaded = data();
    if (!loaded) {
        return result;
    }
    QSet<QString> offered;
    for (const SelectionItem& item : loaded->items) {
        offered.insert(item.id);
    }
    for (const QString& code : loaded->held) {
        if (!offered.contains(code)) {
            result.insert(code);
        }
    }
    return result;
}

bool SelectionViewModel::canSave() const
{
    if (!hasData() || loading() || mutating()) {
        return false;
    }
    // The acknowledgement matters only when the save would drop held codes; otherwise saving needs
    // none.
    return removed().isEmpty() || acknowledged_;
}

void SelectionViewModel::acknowledge(bool value)
{
    if (mutating() || disposed()) {
        return;
    }
    acknowledged_ = value;
    notifyListeners();
}

void SelectionViewModel::toggle(const QString& code, bool wanted)
{
    const auto loaded = data();
    if (mutating() || disposed() || !loaded) {
        return;
    }
    const auto item = std::find_if(loaded->items.begin(), loaded->items.end(),
                                   [&code](const SelectionItem& i) { return i.id == code; });
    // Codes that are not offered are ignored, and asking for the state an item already has changes
    // nothing and notifies nobody.
    if (item == loaded->items.end() || selection_.contains(code) == wanted || !canToggle(*item)) {
        return;
    }
    if (wanted) {
        selection_.insert(code);
    } else {
        selection_.remove(code);
    }
    notifyListeners();
}

std::optional<bool> SelectionViewModel::groupSelection(const QString& key) const
{
    const auto loaded = data();
    if (!loaded) {
        return false;
    }
    const QList<SelectionItem> items = loaded->itemsInGroup(key);
    const auto ticked = std::count_if(items.begin(), items.end(),
                                      [this](const SelectionItem& i) { return selection_.contains(i.id); });
    // Tested before the comparison with the size, so an empty group, 0 of 0, reports none ticked
    // and not all.
    if (ticked == 0) {
        return false;
    }
    if (ticked == items.size()) {
        return true;
    }
    return std::nullopt;
}

bool SelectionViewModel::canToggleGroup(const QString& key) const
{
    const auto loaded = data();
    if (loading() || mutating() || disposed() || !loaded) {
        return false;
    }
    // A mixed group counts as not fully ticked, so toggling fills it first: with 1 of 3 ticked,
    // the next toggle adds the other 2 and the one after clears all 3. The group can be toggled
    // only if at least one item would change.
    const bool select = groupSelection(key) != std::optional<bool>(true);
    const QList<SelectionItem> items = loaded->itemsInGroup(key);
    return std::any_of(items.begin(), items.end(), [&](const SelectionItem& i) {
        return selection_.contains(i.id) != select && canToggle(i);
    });
}

void SelectionViewModel::toggleGroup(const QString& key)
{
    // This check also establishes that data is present, which the dereference of data() in the
    // loop relies on.
    if (!canToggleGroup(key)) {
        return;
    }
    // Fixed before the loop, because each change to selection_ alters what groupSelection reports
    // and the direction could flip midway.
    const bool select = groupSelection(key) != std::optional<bool>(true);
    for (const SelectionItem& item : data()->itemsInGroup(key)) {
        if (selection_.contains(item.id) == select || !canToggle(item)) {
            continue;
        }
        if (select) {
            selection_.insert(item.id);
        } else {
            selection_.remove(item.id);
        }
    }
    notifyListeners();
}

QCoro::Task<bool> SelectionViewModel::saveSelection()
{
    if (!canSave()) {
        co_return false;
    }
    // The closure owns copies of the callback and the codes, so ticks changed later do not alter
    // what is being saved and the view model need not outlive the wait. No refresh is requested
    // afterwards, so selection_ is not rebuilt from a new load.
    Save save = save_;
    const OrderedSet<QString> codes = selection_;
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([save, codes]() -> QCoro::Task<void> { co_await save(codes); },
                              foundation::MutateOptions{.refreshAfter = false});
}

} // namespace tenancy
