#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>

namespace tenancy {

// The first letter of a name's pinyin reading, upper-cased: 'A' to 'Z', or
// '~' for anything else (a digit, an empty name, Han the converter cannot read).
QChar moduleNameInitial(const QString& name);

// The items ordered by the initial of their names ('~' after 'Z'); items
// with the same initial keep their order, whatever follows the first letter.
template <typename T>
QList<T> orderModulesByName(const QList<T>& items, const std::function<QString(const T&)>& nameOf)
{
    QList<std::pair<QChar, qsizetype>> keys;
    keys.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        keys.append({moduleNameInitial(nameOf(items[i])), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<T> ordered;
    ordered.reserve(items.size());
    for (const auto& key : keys) {
        ordered.append(items[key.second]);
    }
    return ordered;
}

} // namespace tenancy
