#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace foundation {

enum class ZipCompression { store, deflate };

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// A zip archive in memory with the entries in this order, names in UTF-8.
// Fails with std::runtime_error only when libzip itself fails. Entries moved
// in are let go once written, before the archive is copied out.
QByteArray writeZip(ZipEntries entries, ZipCompression compression);

// A zip archive of stored members written straight into one buffer, the last
// member's bytes appended by the caller in place: a payload of several
// megabytes is then never held twice. Up to 65,535 members and 4 GiB in all;
// past that finish() fails with std::length_error.
class StoredZipWriter {
public:
    explicit StoredZipWriter(qsizetype expectedSize = 0);

    void add(const QString& name, const QByteArray& bytes);
    // Starts a member whose bytes the caller appends to the buffer returned,
    // until the next member or finish().
    QByteArray& begin(const QString& name);
    QByteArray finish();

private:
    struct Member {
        QByteArray name;
        quint32 crc = 0;
        qint64 size = 0;
        qint64 offset = 0;
    };
    void close();

    QByteArray out_;
    std::vector<Member> members_;
    qint64 openData_ = -1; // where the open member's bytes start
};

} // namespace foundation
