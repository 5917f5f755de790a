#pragma once

// The feature packages live in a library of their own, next to the app's, so
// that nothing of them is loaded or run before the first sign-in.

#include "app/workspace/ui/workspace_page.h"
#include "workspace/module_registry.h"

namespace app {

// The entries the feature library exports: the features, and the workspace
// they are shown in, which the sign-in does not need either.
inline constexpr const char* kFeatureLibraryEntry = "corvaneRegisterModuleFeatures";
using FeatureLibraryEntry = void (*)(workspace::ModuleRegistry*, const workspace::ModuleFeatureServices*);
inline constexpr const char* kWorkspaceLibraryEntry = "corvaneMakeWorkspace";
using WorkspaceLibraryEntry = void (*)(WorkspacePage::Inputs*, MadeWorkspace*);

// Loads the feature library from the app library's folder and registers its
// features. A library that is missing or lacks the entry registers nothing,
// so every module shows its placeholder, and the reason is logged.
void registerFeaturesFromLibrary(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

// The workspace made by the feature library; no page when it did not load.
MadeWorkspace makeWorkspaceFromLibrary(WorkspacePage::Inputs inputs);

} // namespace app
