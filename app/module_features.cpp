#include "app/module_features.h"

namespace app {

void registerModuleFeatures(ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    // No feature subsystem is part of the app yet, so every module shows the
    // "正在开发中" page. A feature joins with one call, for example:
    //     registerDashboardFeature(registry, services);
    // which registers ModuleRegistry::registerPage({"DATA_ANALYSIS_PLIMO"}, ...)
    // with the dashboard repository that it made over services.api.
    static_cast<void>(registry);
    static_cast<void>(services);
}

} // namespace app
