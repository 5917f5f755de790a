#pragma once

#include <QByteArray>
#include <QString>

namespace foundation {

// A file held whole in memory: picked, downloaded, zipped or uploaded.
struct PickedFile {
    QString name;  // with its extension
    QByteArray bytes;

    friend bool operator==(const PickedFile&, const PickedFile&) = default;
};

} // namespace foundation
