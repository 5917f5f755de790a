#include "app/feature_library.h"

#include "foundation/core/loadable_library.h"

#include <QLibrary>
#include <QtGlobal>

namespace app {

void registerFeaturesFromLibrary(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    const QString path = foundation::loadableLibraryPath(QStringLiteral("corvane_features"));
    // Kept for the life of the process: the registry holds its code.
    static QLibrary library;
    library.setFileName(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const auto entry =
        path.isEmpty() ? nullptr : reinterpret_cast<FeatureLibraryEntry>(library.resolve(kFeatureLibraryEntry));
    if (entry == nullptr) {
        qWarning("The feature library %s did not load: %s", qUtf8Printable(path), qUtf8Printable(library.errorString()));
        return;
    }
    entry(&registry, &services);
}

} // namespace app
