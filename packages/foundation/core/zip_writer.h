#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace foundation {

enum class ZipCompression { store, deflate };

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// A zip archive in memory with the entries in this order, names in UTF-8.
// Fails with std::runtime_error only when libzip itself fails.
QByteArray writeZip(const ZipEntries& entries, ZipCompression compression);

} // namespace foundation
