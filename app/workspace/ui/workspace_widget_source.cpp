/*
 * Turns the place where a widget was created into a repository-relative "path:line", or none for
 * foreign code. workspaceWidgetSource fetches the recorded location, and sourcePosition sends it
 * through the package or the file branch.
 */
#include "app/workspace/ui/workspace_widget_source.h"

#include "foundation/ui/developer/widget_source.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace app {

namespace {

// A package path needs a folder after "packages/": "packages/kit/a.cpp" passes, "packages/a.cpp"
// does not.
bool isOwnSourcePath(const QString& path)
{
    static const QRegularExpression ownPackage(QStringLiteral("^packages/\\w+/"));
    return path.startsWith(appSourceRoot) || ownPackage.match(path).hasMatch();
}

// Needs at least one segment, which sourcePosition ensures. The bare app name leads to "app/";
// with a suffix such as "_kit" the result starts with "packages/kit/".
std::optional<QString> fromPackageAddress(const QStringList& segments)
{
    const QString package = segments.front();
    const QString inner = segments.mid(1).join(u'/');
    if (package == u"corvane") {
        return appSourceRoot + inner;
    }
    static const QRegularExpression ownPackage(QStringLiteral("^corvane_(\\w+)$"));
    const auto match = ownPackage.match(package);
    if (match.hasMatch()) {
        return packageSourceRoot + match.captured(1) + u'/' + inner;
    }
    return std::nullopt;
}

std::optional<QString> fromFilePath(const QString& path)
{
    // For "/srv/app/work/packages/kit/a.cpp" the search from the end meets "packages" first and
    // gives "packages/kit/a.cpp".
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    // Cut at the last "app" or "packages" segment that starts an own source path,
    // so a checkout that itself lies under such a folder still resolves.
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        if (segments[i] != u"app" && segments[i] != u"packages") {
            continue;
        }
        const QString candidate = segments.mid(i).join(u'/');
        if (isOwnSourcePath(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> sourcePosition(const QString& file, int line)
{
    if (line < 1) {
        return std::nullopt;
    }
    QString text = file;
    text.replace(u'\\', u'/');
    // A Windows drive ("C:/...") is a path, not a URI scheme.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    std::optional<QString> path;
    if (drive.match(text).hasMatch()) {
        path = fromFilePath(text);
    } else {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            return std::nullopt;
        }
        const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
        if (url.scheme() == u"package" && segments.size() >= 2) {
            path = fromPackageAddress(segments);
        } else {
            // Plain paths without a scheme come here too, as do "file:" URLs.
            path = fromFilePath(url.path());
        }
    }
    if (!path.has_value()) {
        return std::nullopt;
    }
    return *path + u':' + QString::number(line);
}

std::optional<QString> workspaceWidgetSource(const QWidget* widget)
{
    const auto location = foundation::widgetSource(widget);
    if (!location.has_value()) {
        return std::nullopt;
    }
    return sourcePosition(location->file, location->line);
}

} // namespace app
