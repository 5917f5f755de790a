/*
 * Keeps what features register: modules in a map by resource code, badges in a list, uploads by
 * target. The register methods make their checks before they touch a store, so a refused call
 * leaves the registry as it was. Pages and bare traits share one map, so a code can have one or
 * the other but not both.
 */
#include "workspace/module_registry.h"

#include "authorization/workspace_modules.h"

#include <stdexcept>

namespace workspace {

void ModuleRegistry::claim(const QStringList& resourceCodes) const
{
    for (const QString& code : resourceCodes) {
        if (modules_.contains(code)) {
            throw std::logic_error("module page registered twice: " + code.toStdString());
        }
    }
}

void ModuleRegistry::registerPage(const QStringList& resourceCodes, ModulePageFactory factory, ModuleTraits traits)
{
    if (!factory) {
        throw std::invalid_argument("a module page needs a factory");
    }
    // The whole list is checked before the first insert: with A-1 taken, a call for A-2 and A-1
    // throws and leaves A-2 free.
    claim(resourceCodes);
    for (const QString& code : resourceCodes) {
        modules_.insert(code, Entry{traits, PageRegistration{factory, traits}});
    }
}

void ModuleRegistry::registerModule(const QStringList& resourceCodes, ModuleTraits traits)
{
    claim(resourceCodes);
    for (const QString& code : resourceCodes) {
        // Without a page the entry still answers traits(), while page() gives null for it.
        modules_.insert(code, Entry{traits, std::nullopt});
    }
}

void ModuleRegistry::registerBadge(WorkspaceBadgeRegistration registration)
{
    if (!registration.create) {
        throw std::invalid_argument("a workspace badge needs a factory");
    }
    for (const WorkspaceBadgeRegistration& badge : badges_) {
        if (badge.resourceCode == registration.resourceCode) {
            throw std::logic_error("workspace badge registered twice: " + registration.resourceCode.toStdString());
        }
    }
    badges_.append(std::move(registration));
}

void ModuleRegistry::registerUpload(const QString& target, WorkspaceUpload upload)
{
    if (!upload) {
        throw std::invalid_argument("an upload needs a function");
    }
    if (uploads_.contains(target)) {
        throw std::logic_error("upload registered twice: " + target.toStdString());
    }
    uploads_.insert(target, std::move(upload));
}

const ModuleRegistry::PageRegistration* ModuleRegistry::page(const QString& resourceCode) const
{
    const auto found = modules_.constFind(resourceCode);
    // The pointer leads into the map's own entry, so it must not be kept across a later
    // registration.
    return found == modules_.constEnd() || !found->page ? nullptr : &*found->page;
}

ModuleTraits ModuleRegistry::traits(const QString& code) const
{
    auto found = modules_.constFind(code);
    if (found == modules_.constEnd()) {
        // Only a miss is retried as a module code, so an exact entry wins over a translated one.
        found = modules_.constFind(authorization::workspaceResourceCode(code));
    }
    return found == modules_.constEnd() ? ModuleTraits{} : found->traits;
}

QSet<QString> ModuleRegistry::hiddenModules() const
{
    QSet<QString> hidden;
    for (auto it = modules_.constBegin(); it != modules_.constEnd(); ++it) {
        if (it->traits.hiddenFromSidebar) {
            hidden.insert(it.key());
        }
    }
    return hidden;
}

} // namespace workspace

#include "moc_module_registry.cpp"
