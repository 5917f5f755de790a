#include "app/feature_library.h"

#include "foundation/core/loadable_library.h"

#include <QLibrary>
#include <QtGlobal>

namespace app {

namespace {

// One of the feature library's entries; the library stays loaded for the
// life of the process, as the registry and the workspace hold its code.
QFunctionPointer libraryEntry(const char* name)
{
    static QLibrary* const library = [] {
        auto* loaded = new QLibrary(foundation::loadableLibraryPath(QStringLiteral("corvane_features")));
        loaded->setLoadHints(QLibrary::PreventUnloadHint);
        return loaded;
    }();
    const QFunctionPointer entry = library->fileName().isEmpty() ? nullptr : library->resolve(name);
    if (entry == nullptr) {
        qWarning("The feature library %s gave no %s: %s", qUtf8Printable(library->fileName()), name,
                 qUtf8Printable(library->errorString()));
    }
    return entry;
}

} // namespace

void registerFeaturesFromLibrary(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    if (const auto entry = reinterpret_cast<FeatureLibraryEntry>(libraryEntry(kFeatureLibraryEntry))) {
        entry(&registry, &services);
    }
}

MadeWorkspace makeWorkspaceFromLibrary(WorkspacePage::Inputs inputs)
{
    MadeWorkspace made;
    if (const auto entry = reinterpret_cast<WorkspaceLibraryEntry>(libraryEntry(kWorkspaceLibraryEntry))) {
        entry(&inputs, &made);
    }
    return made;
}

} // namespace app
