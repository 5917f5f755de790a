#pragma once

#include "tenancy/models/ordered_set.h"

#include "foundation/core/resource_view_model.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace tenancy {

// One permission that can be ticked, offered under the menu node `group`.
struct SelectionItem {
    QString id;  // the permission code
    QString label;
    QString group;

    friend bool operator==(const SelectionItem&, const SelectionItem&) = default;
};

// What the picker offers, over the module menu tree. Read-only once built.
struct SelectionData {
    QList<SelectionItem> items;
    OrderedSet<QString> held;
    QList<QString> roots;
    QHash<QString, QString> labels;
    QHash<QString, QList<QString>> children;

    // `modules`: module code to module name, in order. Items of one module
    // stand together, modules in that order, then groups the map lacks.
    static SelectionData permissions(const QList<SelectionItem>& items, const OrderedSet<QString>& held,
                                     const QList<QPair<QString, QString>>& modules);
    // The items under the node and every node below it, in `items` order.
    QList<SelectionItem> itemsInGroup(const QString& key) const;
    QString labelOf(const QString& key) const { return labels.value(key, key); }

    friend bool operator==(const SelectionData&, const SelectionData&) = default;
};

// The working selection of the permission picker. It knows nothing of roles:
// the caller hands it the load and the save.
class SelectionViewModel : public foundation::ResourceViewModel<SelectionData> {
public:
    using Load = std::function<QCoro::Task<SelectionData>()>;
    using Save = std::function<QCoro::Task<void>(OrderedSet<QString>)>;

    SelectionViewModel(Load load, Save save, QObject* parent = nullptr);

    // Loads, and when this is still the latest refresh, resets the selection to
    // the held codes that are still offered.
    QCoro::Task<void> refresh() override;

    const OrderedSet<QString>& selected() const noexcept { return selection_; }
    // Held codes that nothing offers any more: a save drops them.
    OrderedSet<QString> removed() const;
    bool acknowledged() const noexcept { return acknowledged_; }
    bool canSave() const;
    void acknowledge(bool value);

    bool canToggle(const SelectionItem&) const { return true; }
    void toggle(const QString& code, bool wanted);
    // true all, false none, none mixed.
    std::optional<bool> groupSelection(const QString& key) const;
    bool canToggleGroup(const QString& key) const;
    void toggleGroup(const QString& key);

    // False at once when saving is not allowed now or another save runs.
    QCoro::Task<bool> saveSelection();

protected:
    QCoro::Task<SelectionData> fetch() override;

private:
    Load load_;
    Save save_;
    OrderedSet<QString> selection_;
    bool acknowledged_ = false;
    std::uint64_t refreshGeneration_ = 0;
};

} // namespace tenancy
