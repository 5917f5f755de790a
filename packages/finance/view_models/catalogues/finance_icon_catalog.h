#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_icon.h"
#include "foundation/core/dispose_guard.h"
#include "foundation/core/file_pickers.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace finance {

using FinanceIconEntry = FinanceIcon;

// The tenant's icon library, loaded once and shared by every screen that
// shows or picks category icons. Changes are announced through changed().
class FinanceIconCatalog : public foundation::DisposeGuard {
    Q_OBJECT
public:
    explicit FinanceIconCatalog(RemoteFinanceRepository& repository, QObject* parent = nullptr);
    ~FinanceIconCatalog() override;

    const QList<FinanceIconEntry>& icons() const noexcept { return icons_; }
    const QHash<DomainId, QString>& urls() const noexcept { return urls_; }
    // Every entry has a url; an empty library counts as loaded.
    bool loaded() const noexcept { return loaded_; }

    // Without refresh a loaded catalogue answers at once. Overlapping calls,
    // a refresh included, share the load that is running.
    QCoro::Task<QList<FinanceIconEntry>> load(bool refresh = false);
    void replace(const QList<FinanceIconEntry>& list);
    std::optional<QString> url(const DomainId& id) const;
    // The new entry goes first, without a duplicate of its id.
    QCoro::Task<FinanceIconEntry> upload(foundation::PickedFile file);
    // Shows the new order at once; the old one comes back on failure.
    QCoro::Task<void> reorder(QList<FinanceIconEntry> list);
    QCoro::Task<void> remove(DomainId id);

    void dispose() override;

private:
    struct SharedLoad;
    static QCoro::Task<void> runLoad(QPointer<FinanceIconCatalog> self, RemoteFinanceRepository* repository,
                                     std::shared_ptr<SharedLoad> load);

    RemoteFinanceRepository* repository_;
    QList<FinanceIconEntry> icons_;
    QHash<DomainId, QString> urls_;
    bool loaded_ = false;
    std::shared_ptr<SharedLoad> inFlight_;
};

// One icon picker's state over the catalogue: the chosen icon, the armed
// delete candidate, the busy flags and the last errors. Its actions never
// throw; every failure ends in actionError or loadError.
class FinanceIconSelection : public foundation::DisposeGuard {
    Q_OBJECT
public:
    struct Options {
        std::function<bool()> canManage;
        std::function<bool(const DomainId&)> isInUse;
        std::function<void(std::optional<DomainId>)> onSelected;
        foundation::PickFile pickIcon;
        std::optional<DomainId> selectedId;
    };

    static constexpr const char* inUseMessage = "该图标正在被收支分类使用，不能删除";

    FinanceIconSelection(FinanceIconCatalog* catalog, Options options, QObject* parent = nullptr);
    ~FinanceIconSelection() override;

    FinanceIconCatalog* catalog() const noexcept { return catalog_; }
    QList<FinanceIconEntry> icons() const;
    std::optional<FinanceIconEntry> selected() const;
    QString selectedUrl() const;
    const std::optional<DomainId>& selectedId() const noexcept { return selectedId_; }
    const std::optional<QByteArray>& pickedBytes() const noexcept { return pickedBytes_; }
    const std::optional<QString>& loadError() const noexcept { return loadError_; }
    const std::optional<QString>& actionError() const noexcept { return actionError_; }
    // Grows each time actionError is set, so the same message set twice is two announcements.
    quint64 actionErrorSerial() const noexcept { return actionErrorSerial_; }
    const std::optional<DomainId>& deleteCandidate() const noexcept { return deleteCandidate_; }
    bool canUpload() const { return static_cast<bool>(options_.pickIcon); }
    bool loading() const noexcept { return loading_; }
    bool reordering() const noexcept { return reordering_; }
    bool uploading() const noexcept { return uploading_; }
    bool deleting() const noexcept { return deleting_; }
    bool busy() const noexcept { return loading_ || reordering_ || uploading_ || deleting_; }

    QCoro::Task<void> load(bool refresh = false);
    void select(const std::optional<DomainId>& id);
    QCoro::Task<void> upload();
    QCoro::Task<void> reorder(DomainId dragged, DomainId target);
    void toggleDeleteCandidate(const DomainId& id);
    void cancelDelete();
    QCoro::Task<void> remove(DomainId id);

    // For a cell re-synced to the stored icon: takes the id and drops the
    // picked bytes without telling anyone.
    void resetSelection(const std::optional<DomainId>& id);

    void dispose() override;

private:
    bool canManage() const { return options_.canManage && options_.canManage(); }
    void setActionError(std::optional<QString> error);

    QPointer<FinanceIconCatalog> catalog_;
    Options options_;
    std::optional<DomainId> selectedId_;
    std::optional<QByteArray> pickedBytes_;
    std::optional<QString> loadError_;
    std::optional<QString> actionError_;
    quint64 actionErrorSerial_ = 0;
    std::optional<DomainId> deleteCandidate_;
    bool loading_ = false;
    bool reordering_ = false;
    bool uploading_ = false;
    bool deleting_ = false;
};

} // namespace finance
