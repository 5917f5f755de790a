#include "app/module_features.h"

#include "app/module_pages.h"

#include "projects/data/plimo_configuration_repository.h"
#include "projects/ui/plimo_management_page.h"

#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

// The workspace's page for the Plimo configuration module.
class PlimoManagementHostPage : public ModuleHostPage {
public:
    PlimoManagementHostPage(projects::PlimoConfigurationRepository& repository, bool canRead, bool canWrite)
    {
        setObjectName(QStringLiteral("module-DEVELOP_MANAGEMENT_PLIMO"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new projects::PlimoManagementPage(repository, canRead, canWrite, headerSlot()));
    }
};

void registerPlimoConfigurationFeature(ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    if (services.api == nullptr) {
        return;
    }
    // One repository for as long as the registry lives; it holds nothing but the client.
    auto repository = std::make_shared<projects::RemotePlimoConfigurationRepository>(*services.api);
    registry.registerPage({QStringLiteral("DEVELOP_MANAGEMENT_PLIMO")}, [repository](const ModulePageContext& context) {
        return new PlimoManagementHostPage(*repository,
                                           context.snapshot.allows(QStringLiteral("DEVELOP_MANAGEMENT_PLIMO.READ")),
                                           context.snapshot.allows(QStringLiteral("DEVELOP_MANAGEMENT_PLIMO.WRITE")));
    });
}

} // namespace

void registerModuleFeatures(ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    // Each feature joins with one call, which makes its repositories over
    // services.api and registers its pages and badges.
    registerPlimoConfigurationFeature(registry, services);
}

} // namespace app
