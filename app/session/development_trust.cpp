#include "app/session/development_trust.h"

#include "development_trust_pem.h"

#include "foundation/core/network_backend.h"

#include <QByteArray>

namespace app {

bool installDevelopmentTrust()
{
    const QByteArray pem(kDevelopmentTrustPem);
    if (pem.trimmed().isEmpty()) {
        return false;
    }
    return foundation::networkBackend().trustCertificates(pem);
}

} // namespace app
