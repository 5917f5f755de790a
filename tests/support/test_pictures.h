#pragma once

// Where UI tests leave the pictures they take: a folder of the build tree, so
// two checkouts or two runs never overwrite each other's pictures in the
// shared temporary folder.

#include <QDir>
#include <QString>

namespace testsupport {

// The path of picture `name` under the build tree's test-pictures folder,
// which is made on first use.
inline QString picturePath(const QString& name)
{
    const QString dir = QStringLiteral(CORVANE_TEST_PICTURES_DIR);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace testsupport
