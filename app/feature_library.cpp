/*
 * Looks up exported functions of the feature library by name and calls them through pointers,
 * passing arguments by address.
 */
#include "app/feature_library.h"

#include "foundation/core/loadable_library.h"

namespace app {

namespace {

QFunctionPointer libraryEntry(const char* name)
{
    return foundation::loadableEntry(QStringLiteral("corvane_features"), name);
}

} // namespace

void registerFeaturesFromLibrary(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    // The cast is unchecked, so `FeatureLibraryEntry` must match the exported function's signature
    // exactly.
    if (const auto entry = reinterpret_cast<FeatureLibraryEntry>(libraryEntry(kFeatureLibraryEntry))) {
        entry(&registry, &services);
    }
}

MadeWorkspace makeWorkspaceFromLibrary(WorkspacePage::Inputs inputs)
{
    MadeWorkspace made;
    if (const auto entry = reinterpret_cast<WorkspaceLibraryEntry>(libraryEntry(kWorkspaceLibraryEntry))) {
        // The entry moves out of `inputs`, a local copy, and fills `made`.
        entry(&inputs, &made);
    }
    return made;
}

} // namespace app
