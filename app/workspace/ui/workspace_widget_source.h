#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace app {

// The app's own sources and the packages' sources, relative to the repository.
inline const QString appSourceRoot = QStringLiteral("app/");
inline const QString packageSourceRoot = QStringLiteral("packages/");

// Turns a recorded creation location (file or "package:" address, line) into
// "<repository-relative path>:<line>", only for the app's own code.
std::optional<QString> sourcePosition(const QString& file, int line);

// The source position of a widget created by our own code, or none.
std::optional<QString> workspaceWidgetSource(const QWidget* widget);

} // namespace app
