#include "app/session/development_trust.h"

#include "development_trust_pem.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace app {

bool installDevelopmentTrust()
{
    const QByteArray pem(kDevelopmentTrustPem);
    if (pem.trimmed().isEmpty()) {
        return false;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty()) {
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace app
