/*
 * Parses the built-in PEM text and adds its certificates to the app's network access.
 */
#include "app/session/development_trust.h"

#include "development_trust_pem.h"

#include "foundation/core/network_access.h"

#include <QSslCertificate>

namespace app {

bool installDevelopmentTrust()
{
    const QByteArray pem(kDevelopmentTrustPem);
    if (pem.trimmed().isEmpty()) {
        return false;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    // Text that holds no readable certificate is reported as false, like blank text.
    if (certificates.isEmpty()) {
        return false;
    }
    foundation::addTrustedCertificates(certificates);
    return true;
}

} // namespace app
