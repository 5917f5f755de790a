/*
 * Collects page factories, badges and two single-use hooks, and finds pages by resource code.
 * Empty page and badge factories, and repeated registrations, are refused with exceptions before
 * anything is stored.
 */
#include "app/module_registry.h"

#include <stdexcept>

namespace app {

void ModuleRegistry::registerPage(const QStringList& resourceCodes, ModulePageFactory factory, int minimumHeight)
{
    if (!factory) {
        throw std::invalid_argument("a module page needs a factory");
    }
    // All codes are checked before the first insert, so a clash on the last one leaves `pages_` as
    // it was.
    for (const QString& code : resourceCodes) {
        if (pages_.contains(code)) {
            throw std::logic_error("module page registered twice: " + code.toStdString());
        }
    }
    for (const QString& code : resourceCodes) {
        pages_.insert(code, PageRegistration{factory, minimumHeight});
    }
}

void ModuleRegistry::registerBadge(WorkspaceBadgeRegistration registration)
{
    if (!registration.create) {
        throw std::invalid_argument("a workspace badge needs a factory");
    }
    // A resource code can have one badge, whatever permission it names.
    for (const WorkspaceBadgeRegistration& badge : badges_) {
        if (badge.resourceCode == registration.resourceCode) {
            throw std::logic_error("workspace badge registered twice: " + registration.resourceCode.toStdString());
        }
    }
    badges_.append(std::move(registration));
}

void ModuleRegistry::setTenantLogoUpload(TenantLogoUpload upload)
{
    // Tests for a stored callable, so passing an empty function leaves the slot open for a later
    // call.
    if (tenantLogoUpload_) {
        throw std::logic_error("the company-logo upload is set once");
    }
    tenantLogoUpload_ = std::move(upload);
}

void ModuleRegistry::setSettingsPage(SettingsPageFactory factory)
{
    if (settingsPage_) {
        throw std::logic_error("the personal settings page is set once");
    }
    settingsPage_ = std::move(factory);
}

const ModuleRegistry::PageRegistration* ModuleRegistry::page(const QString& resourceCode) const
{
    const auto found = pages_.constFind(resourceCode);
    // The pointer refers to the hash's own entry; don't keep it across a later `registerPage`,
    // which may move entries.
    return found == pages_.constEnd() ? nullptr : &found.value();
}

} // namespace app
