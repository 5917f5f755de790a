#pragma once

#include "authorization/access_snapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace authorization {

// The resource code of a module code: a few system and Plimo modules have
// their own; every other module code is its own resource code.
QString workspaceResourceCode(const QString& moduleCode);

// The snapshot's modules whose resource code + ".READ" is granted, in order.
QList<ProductModule> readableWorkspaceModules(const AccessSnapshot& snapshot);

// The first readable module whose module code or resource code is `code`.
std::optional<ProductModule> readableWorkspaceModule(const AccessSnapshot& snapshot, const QString& code);

// Whether `codes` holds the code itself or its resource code.
bool workspaceMenuContains(const QSet<QString>& codes, const QString& code);

} // namespace authorization
