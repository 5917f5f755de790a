#pragma once

// The feature packages live in a library of their own, next to the app's, so
// that nothing of them is loaded or run before the first sign-in.

#include "workspace/module_registry.h"

namespace app {

// The one entry the feature library exports.
inline constexpr const char* kFeatureLibraryEntry = "corvaneRegisterModuleFeatures";
using FeatureLibraryEntry = void (*)(workspace::ModuleRegistry*, const workspace::ModuleFeatureServices*);

// Loads the feature library from the app library's folder and registers its
// features. A library that is missing or lacks the entry registers nothing,
// so every module shows its placeholder, and the reason is logged.
void registerFeaturesFromLibrary(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace app
