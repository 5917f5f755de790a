/*
 * Registers the page for the Plimo configuration resource with the module registry. When the
 * registry calls the factory, it builds a host page whose layout holds one management page,
 * passing in the read and write permissions taken from the context's snapshot. The repository is
 * created on the first such call and shared by later pages through the captured pointer.
 */
#include "projects/ui/plimo_configuration_feature.h"

#include "projects/data/plimo_configuration_repository.h"
#include "projects/ui/plimo_management_page.h"

#include "workspace/ui/module_pages.h"

#include <QVBoxLayout>

#include <memory>

namespace projects {

namespace {

class PlimoManagementModulePage final : public workspace::ModuleHostPage {
public:
    PlimoManagementModulePage(const workspace::ModulePageContext& context, PlimoConfigurationRepository& repository)
    {
        setObjectName(QStringLiteral("module-") + kPlimoConfigurationResource);
        const auto& snapshot = context.snapshot;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PlimoManagementPage(repository,
                                                  snapshot.allows(kPlimoConfigurationResource + QStringLiteral(".READ")),
                                                  snapshot.allows(kPlimoConfigurationResource + QStringLiteral(".WRITE")),
                                                  headerSlot()));
    }
};

} // namespace

void registerPlimoConfigurationFeature(workspace::ModuleRegistry& registry,
                                       const workspace::ModuleFeatureServices& services)
{
    // Made once over the one API client, when first needed; the registration keeps it.
    auto made = std::make_shared<std::unique_ptr<RemotePlimoConfigurationRepository>>();
    // The explicit reference return type makes every page use the one repository held in made. The
    // lambda stores the API pointer, not the client, so the client must outlive the registration.
    auto repository = [made, api = services.api]() -> PlimoConfigurationRepository& {
        if (!*made) {
            *made = std::make_unique<RemotePlimoConfigurationRepository>(*api);
        }
        return **made;
    };
    registry.registerPage({kPlimoConfigurationResource}, [repository](const workspace::ModulePageContext& context) {
        return new PlimoManagementModulePage(context, repository());
    });
}

} // namespace projects
