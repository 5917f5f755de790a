/*
 * Turns module codes into page descriptions and keeps the badges and per-tenant objects that pages
 * share. A description is only a key and a callback; the page is built when the callback runs,
 * from a registered factory or as a placeholder. syncBadges() adds and drops badges to match a
 * snapshot, and menuBadges() sums their counts for the sidebar. Objects replaced by tenantObject()
 * pass through retire(), which releases them on a later turn of the event loop. dispose() ends it
 * all, and the destructor calls it too.
 */
#include "workspace/ui/workspace_module_pages.h"

#include "workspace/workspace_session.h"

#include "authorization/workspace_modules.h"

namespace workspace {

WorkspaceModulePages::WorkspaceModulePages(const ModuleRegistry& registry, WorkspaceSession* session,
                                           foundation::PickFile pickTenantLogo, QWidget* context, QObject* parent)
    : QObject(parent), registry_(registry), session_(session), pickTenantLogo_(std::move(pickTenantLogo)),
      context_(context)
{
}

WorkspaceModulePages::~WorkspaceModulePages()
{
    // Does nothing if the owner has already called dispose(), which returns early the second time.
    dispose();
}

ModulePageDescription WorkspaceModulePages::modulePage(const authorization::AccessSnapshot& snapshot,
                                                       const QString& code, const WorkspacePageKey& key,
                                                       int refreshGeneration, std::function<void()> onChangePassword)
{
    const QString resource = authorization::workspaceResourceCode(code);
    if (const ModuleRegistry::PageRegistration* registration = registry_.page(resource)) {
        // The page is made later, when the slot needs it; it sees the snapshot of that moment's build.
        auto snapshotNow = std::make_shared<authorization::AccessSnapshot>(snapshot);
        // The callback may run after this object is gone, so it holds a guarded pointer and its
        // own copies of the factory and minimum height.
        QPointer<WorkspaceModulePages> self(this);
        return ModulePageDescription{
            key, [self, snapshotNow, code, resource, factory = registration->create,
                  minimumHeight = registration->traits.minimumHeight,
                  onChangePassword = std::move(onChangePassword)](QWidget* header) -> ModuleHostPage* {
                if (self == nullptr) {
                    // The callback has taken the header, so it must delete it when there is no
                    // page to hand it to.
                    delete header;
                    return nullptr;
                }
                const ModulePageContext context{*snapshotNow, code, resource, self->session_, *self, onChangePassword};
                ModuleHostPage* page = factory(context);
                if (page == nullptr) {
                    throw std::logic_error("module page factory made nothing: " + resource.toStdString());
                }
                // The wrapper takes the place of the page from here on, both for the header and
                // for the slot. A minimum of 0 leaves the page unwrapped.
                if (minimumHeight > 0) {
                    page = new MinimumHeightPage(page, minimumHeight);
                }
                page->setHeader(header);
                return page;
            }};
    }
    WorkspacePageKey placeholderKey;
    // A kept placeholder's key leaves out the refresh counter, so a refresh does not remake it.
    // For code "stock", going from refresh 3 to 4 keeps the key "module-stock", while the other
    // form changes from ("module", "stock", "3") to ("module", "stock", "4"). Neither key holds
    // capabilities, so a change of rights alone keeps the placeholder.
    if (registry_.traits(resource).unregistered == ModuleTraits::Unregistered::keptPlaceholder) {
        placeholderKey.values = {QStringLiteral("module-") + code};
    } else {
        placeholderKey.values = {QStringLiteral("module"), code, QString::number(refreshGeneration)};
    }
    return ModulePageDescription{placeholderKey,
                                 [](QWidget* header) -> ModuleHostPage* { return new ModulePlaceholderPage(header); }};
}

ModulePageDescription WorkspaceModulePages::settingsPage(int refreshGeneration,
                                                         std::function<void()> onChangePassword)
{
    // Without capabilities in the key, a change of rights alone does not replace the settings page
    // and lose what it holds.
    const WorkspacePageKey key{std::nullopt, {QStringLiteral("settings"), QString::number(refreshGeneration)}};
    QPointer<WorkspaceModulePages> self(this);
    return ModulePageDescription{
        key, [self, onChangePassword = std::move(onChangePassword)](QWidget* header) -> ModuleHostPage* {
            delete header;  // the settings page has no navigation above it
            if (self == nullptr) {
                return nullptr;
            }
            // Read from the session when the page is made, unlike modulePage(), which copies the
            // snapshot it was given. Without a session or snapshot the placeholder is shown, even
            // if a settings page is registered, and its nickname is empty.
            const WorkspaceSession::Snapshot snapshot =
                self->session_ != nullptr ? self->session_->snapshot() : nullptr;
            if (const ModuleRegistry::PageRegistration* registration = self->registry_.page(kSettingsPage);
                registration != nullptr && snapshot != nullptr) {
                const ModulePageContext context{*snapshot,      kSettingsPage, kSettingsPage, self->session_,
                                                *self.data(), onChangePassword};
                ModuleHostPage* page = registration->create(context);
                if (page == nullptr) {
                    throw std::logic_error("settings page factory made nothing");
                }
                return page;
            }
            return new SettingsPlaceholderPage(self->signedInNickname(), onChangePassword);
        }};
}

// The pointer leads into objects_ and is valid only until that list changes; tenantObject() moves
// the entry out before removing it.
WorkspaceModulePages::KeptObject* WorkspaceModulePages::findObject(const QString& name)
{
    for (KeptObject& object : objects_) {
        if (object.name == name) {
            return &object;
        }
    }
    return nullptr;
}

void WorkspaceModulePages::retire(KeptObject object)
{
    // The frame being built may still hand the old object to a page that is
    // about to go; it is disposed once that frame is done.
    auto release = std::make_shared<std::function<void()>>(
        [object = std::move(object)]() mutable {
            if (object.dispose) {
                object.dispose();
            }
            object.object.reset();
        });
    // The list lets dispose() run a release that is still waiting for its timer. Whichever comes
    // first takes the entry out of the list, so removeOne() fails for the other and the object is
    // disposed once.
    retiring_.append(release);
    QTimer::singleShot(0, this, [this, release] {
        if (retiring_.removeOne(release)) {
            (*release)();
        }
    });
}

void WorkspaceModulePages::syncBadges(const authorization::AccessSnapshot& snapshot)
{
    if (disposed_) {
        return;
    }
    bool changed = false;
    for (const WorkspaceBadgeRegistration& registration : registry_.badges()) {
        // A badge needs both its own permission and a readable module; losing either one drops it.
        const bool wanted = snapshot.allows(registration.permission) &&
                            authorization::readableWorkspaceModule(snapshot, registration.resourceCode).has_value();
        auto kept = std::find_if(badges_.begin(), badges_.end(), [&registration](const KeptBadge& badge) {
            return badge.resourceCode == registration.resourceCode;
        });
        if (wanted && kept == badges_.end()) {
            std::unique_ptr<WorkspaceBadge> made = registration.create(WorkspaceBadgeContext{session_});
            // Nothing is kept for this code, so the next sync asks the factory again.
            if (made == nullptr) {
                continue;
            }
            QPointer<WorkspaceBadge> badge(made.get());
            connect(badge, &WorkspaceBadge::countChanged, this, &WorkspaceModulePages::badgesChanged);
            badges_.push_back(KeptBadge{registration.resourceCode, std::move(made)});
            // Started after this frame, and only while it is still the badge kept.
            const QString code = registration.resourceCode;
            QTimer::singleShot(0, this, [this, badge, code] {
                // Before the timer fires, the badge may have been dropped, or dropped and replaced
                // by another of the same code. Comparing with the one kept now stops a retired
                // badge from starting.
                if (badge != nullptr && !disposed_ && this->badge(code) == badge.data()) {
                    badge->start();
                }
            });
        } else if (!wanted && kept != badges_.end()) {
            // Ownership is taken before the erase, which would otherwise destroy the badge at once
            // and leave kept invalid.
            std::unique_ptr<WorkspaceBadge> gone = std::move(kept->badge);
            badges_.erase(kept);
            // Disconnected first, so that a count change during dispose() cannot emit
            // badgesChanged() in the middle of this loop.
            gone->disconnect(this);
            gone->dispose();
            // Dropping a badge that counts 0 leaves every menu sum as it was, so it needs no
            // signal. A new badge does not set the flag either; it reports through countChanged.
            changed = changed || gone->count() != 0;
            // A build may run inside the badge's own notification.
            gone.release()->deleteLater();
        }
    }
    // Emitted once after the loop, because a listener may call back into this object while badges_
    // is being changed.
    if (changed) {
        emit badgesChanged();
    }
}

WorkspaceBadge* WorkspaceModulePages::badge(const QString& resourceCode) const
{
    for (const KeptBadge& kept : badges_) {
        if (kept.resourceCode == resourceCode) {
            return kept.badge.get();
        }
    }
    return nullptr;
}

std::function<void()> WorkspaceModulePages::badgeRefresh(const QString& resourceCode)
{
    QPointer<WorkspaceModulePages> self(this);
    return [self, resourceCode] {
        if (self == nullptr) {
            return;
        }
        // Looked up by code at each call, so a callback made for an earlier badge reaches its
        // replacement.
        if (WorkspaceBadge* badge = self->badge(resourceCode)) {
            badge->refresh();
        }
    };
}

QMap<QString, int> WorkspaceModulePages::menuBadges(const QList<foundation::WorkspaceMenu>& menus) const
{
    QHash<QString, int> byResource;
    for (const KeptBadge& kept : badges_) {
        byResource.insert(kept.resourceCode, kept.badge->count());
    }
    QMap<QString, int> counts;
    for (const foundation::WorkspaceMenu& menu : menus) {
        int sum = 0;
        for (const foundation::WorkspaceMenu& child : menu.children) {
            // Children with badge counts 2 and 3 and one without a badge give 5. Only children are
            // added, so a badge for the group's own code does not count.
            sum += byResource.value(authorization::workspaceResourceCode(child.code), 0);
        }
        counts.insert(menu.code, sum);
    }
    return counts;
}

bool WorkspaceModulePages::mounted() const
{
    return context_ != nullptr && !disposed_;
}

void WorkspaceModulePages::setUploading(bool uploading)
{
    if (uploadingLogo_ == uploading) {
        return;
    }
    uploadingLogo_ = uploading;
    emit uploadingLogoChanged();
}

void WorkspaceModulePages::dispose()
{
    if (disposed_) {
        return;
    }
    // Set before anything is released, so that code called back from a release finds syncBadges()
    // inactive, mounted() false and tenantObject() refusing to make new objects.
    disposed_ = true;
    // Tenant objects first (the icon catalogue), including one still waiting
    // for its deferred release, then the badges in their registered order.
    const auto retiring = std::exchange(retiring_, {});
    // The member list is already empty here, so timers still pending find no entry and do not
    // release these again.
    for (const auto& release : retiring) {
        (*release)();
    }
    for (KeptObject& object : objects_) {
        if (object.dispose) {
            object.dispose();
        }
    }
    objects_.clear();
    for (KeptBadge& kept : badges_) {
        // No badgesChanged() comes from this teardown, and deletion is deferred in case a badge's
        // own signal led here.
        kept.badge->disconnect(this);
        kept.badge->dispose();
        kept.badge.release()->deleteLater();
    }
    badges_.clear();
}

} // namespace workspace

#include "moc_workspace_module_pages.cpp"
