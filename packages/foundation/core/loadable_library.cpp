/*
 * Finds the folder of the binary that holds this code and resolves named entries in libraries
 * lying there. loadableEntry builds the path through loadableLibraryPath and caches one QLibrary
 * per stem under a mutex, unless CORVANE_ENTRIES_IN_PROGRAM is defined; then it asks the running
 * program's own exports and loads nothing. Callers must check for a null entry.
 */
#include "foundation/core/loadable_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QtGlobal>

#include <iterator>
#include <map>
#include <memory>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace foundation {

namespace {

// The folder of the shared object (or program) that holds this function.
QString ownFolder()
{
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    // The address of this very function picks the module. The reference count is left unchanged,
    // so there is no handle to release.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ownFolder), &module) == 0) {
        return {};
    }
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    // A path that does not fit is cut off and reported with the full buffer size, so equality
    // means failure too.
    if (length == 0 || length >= std::size(path)) {
        return {};
    }
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

} // namespace

QString loadableLibraryPath(const QString& stem)
{
#if defined(Q_OS_WIN)
    const QString name = stem + QStringLiteral(".dll");
#else
    const QString name = QStringLiteral("lib") + stem + QStringLiteral(".so");
#endif
    const QString folder = ownFolder();
    // A bare file name here would send the loader to its search path, so an unknown folder gives
    // an empty path.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

QFunctionPointer loadableEntry(const QString& stem, const char* name)
{
#if defined(CORVANE_ENTRIES_IN_PROGRAM)
    // The Windows program carries these libraries' code itself (one binary,
    // so each class has one copy): the entries are the program's own exports.
    if (const FARPROC own = GetProcAddress(GetModuleHandleW(nullptr), name)) {
        return reinterpret_cast<QFunctionPointer>(reinterpret_cast<void*>(own));
    }
    qWarning("The program gave no %s for %s", name, qUtf8Printable(stem));
    return nullptr;
#else
    static QMutex guard;
    // The handles go at exit; the hint keeps the libraries themselves loaded.
    static std::map<QString, std::unique_ptr<QLibrary>> libraries;
    const QMutexLocker locked(&guard);
    std::unique_ptr<QLibrary>& library = libraries[stem];
    if (library == nullptr) {
        library = std::make_unique<QLibrary>(loadableLibraryPath(stem));
        // Must come before resolve below, which loads the library on first use.
        library->setLoadHints(QLibrary::PreventUnloadHint);
    }
    const QFunctionPointer entry = library->fileName().isEmpty() ? nullptr : library->resolve(name);
    if (entry == nullptr) {
        qWarning("The library %s gave no %s: %s", qUtf8Printable(library->fileName()), name,
                 qUtf8Printable(library->errorString()));
    }
    return entry;
#endif
}

} // namespace foundation
