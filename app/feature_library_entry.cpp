// The feature library: every feature package, the one call that joins them to
// the workspace, and the workspace itself. The app loads it when a session
// first signs in.

#include "app/feature_library.h"
#include "app/module_features.h"

#if defined(_WIN32)
#define CORVANE_FEATURES_EXPORT __declspec(dllexport)
#else
#define CORVANE_FEATURES_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CORVANE_FEATURES_EXPORT void corvaneRegisterModuleFeatures(
    workspace::ModuleRegistry* registry, const workspace::ModuleFeatureServices* services)
{
    app::registerModuleFeatures(*registry, *services);
}

extern "C" CORVANE_FEATURES_EXPORT void corvaneMakeWorkspace(app::WorkspacePage::Inputs* inputs, app::MadeWorkspace* made)
{
    *made = app::makeWorkspacePage(std::move(*inputs));
}
