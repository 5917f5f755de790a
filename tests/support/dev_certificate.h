#pragma once

// The development backend's own certificate, trusted the way a "test" build
// of the client trusts it, for tests and programs that reach it over HTTPS.

#include "foundation/core/network_access.h"

#include <QFile>
#include <QList>
#include <QSslCertificate>

namespace testsupport {

// The certificates of the build's development certificate file; none when it
// cannot be read.
inline QList<QSslCertificate> devCertificates()
{
    QFile file(QStringLiteral(CORVANE_DEV_TLS_CERT));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QSslCertificate::fromData(file.readAll());
}

// Adds it to the authorities every later connection trusts. False when the
// file held no certificate.
inline bool trustDevCertificate()
{
    const QList<QSslCertificate> certificates = devCertificates();
    if (certificates.isEmpty()) {
        return false;
    }
    foundation::addTrustedCertificates(certificates);
    return true;
}

} // namespace testsupport
