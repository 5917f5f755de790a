#include "authentication/client_configuration.h"

#include "authentication/state_error.h"

#include <QUrl>

#include <algorithm>

namespace authentication {

QString ClientConfiguration::resolveBaseUrl() const
{
    if (environment != QLatin1String("test") && environment != QLatin1String("prod")) {
        throw StateError(QStringLiteral("未知客户端环境：") + environment);
    }
    const StateError refused(QStringLiteral("API_BASE_URL 必须是 HTTPS 服务根地址"));
    // The generic URI grammar's split (scheme, authority, path, query,
    // fragment), so an empty query or fragment still counts as present. Split
    // by hand: a regular expression would load and compile its engine before
    // the first frame, for one string.
    const QString& text = apiBaseUrl;
    const qsizetype colon = text.indexOf(u':');
    const auto endOfAny = [&text](qsizetype from, QStringView stops) {
        qsizetype at = from;
        while (at < text.size() && !stops.contains(text.at(at))) {
            ++at;
        }
        return at;
    };
    if (colon <= 0 || endOfAny(0, u"/?#") < colon) {
        throw refused;
    }
    const QString scheme = text.left(colon);
    qsizetype at = colon + 1;
    const bool hasAuthority = QStringView(text).mid(at).startsWith(u"//");
    QString authority;
    if (hasAuthority) {
        const qsizetype end = endOfAny(at + 2, u"/?#");
        authority = text.mid(at + 2, end - at - 2);
        at = end;
    }
    const qsizetype pathEnd = endOfAny(at, u"?#");
    const QString path = text.mid(at, pathEnd - at);
    const bool hasQuery = pathEnd < text.size() && text.at(pathEnd) == u'?';
    const bool hasFragment = text.indexOf(u'#', pathEnd) >= 0;
    if (scheme != QLatin1String("https") || !hasAuthority || authority.contains(u'@') || hasQuery || hasFragment ||
        !(path.isEmpty() || path == QLatin1String("/"))) {
        throw refused;
    }
    // The port as written: 1 to 65535 without leading zeros, so the origin
    // talked to is the one configured (QUrl reads ":0" as a port and
    // ":00443" as 443).
    const qsizetype hostEnd = authority.startsWith(u'[') ? authority.indexOf(u']') + 1 : 0;
    const qsizetype portColon = authority.indexOf(u':', std::max<qsizetype>(hostEnd, 0));
    if (portColon >= 0) {
        const QStringView port = QStringView(authority).mid(portColon + 1);
        bool digits = !port.isEmpty() && port.front() != u'0';
        for (const QChar c : port) {
            digits = digits && c >= u'0' && c <= u'9';
        }
        if (!digits || port.size() > 5 || port.toInt() > 65535) {
            throw refused;
        }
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
