#include "authentication/client_configuration.h"

#include "authentication/state_error.h"

#include <QRegularExpression>
#include <QUrl>

namespace authentication {

QString ClientConfiguration::resolveBaseUrl() const
{
    if (environment != QLatin1String("test") && environment != QLatin1String("prod")) {
        throw StateError(QStringLiteral("未知客户端环境：") + environment);
    }
    const StateError refused(QStringLiteral("API_BASE_URL 必须是 HTTPS 服务根地址"));
    // The generic URI grammar, so an empty query or fragment still counts as present.
    static const QRegularExpression grammar(
        QStringLiteral("^([^:/?#]+):(//([^/?#]*))?([^?#]*)(\\?[^#]*)?(#.*)?$"));
    const QRegularExpressionMatch parts = grammar.match(apiBaseUrl);
    if (!parts.hasMatch()) {
        throw refused;
    }
    const QString scheme = parts.captured(1);
    const bool hasAuthority = parts.capturedStart(2) >= 0;
    const QString authority = parts.captured(3);
    const QString path = parts.captured(4);
    const bool hasQuery = parts.capturedStart(5) >= 0;
    const bool hasFragment = parts.capturedStart(6) >= 0;
    if (scheme != QLatin1String("https") || !hasAuthority || authority.contains(u'@') || hasQuery || hasFragment ||
        !(path.isEmpty() || path == QLatin1String("/"))) {
        throw refused;
    }
    const QUrl url(apiBaseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw refused;
    }
    QString origin = QStringLiteral("https://") + url.host(QUrl::FullyEncoded);
    if (url.host().contains(u':')) {
        origin = QStringLiteral("https://[") + url.host(QUrl::FullyEncoded) + u']';
    }
    if (url.port() != -1) {
        origin += u':' + QString::number(url.port());
    }
    return origin;
}

} // namespace authentication
