#pragma once

#include <QString>

namespace authentication {

// The settings the client is built with; nothing of it is read at run time.
struct ClientConfiguration {
    QString appName;
    QString environment;  // "test" or "prod"
    QString version;      // with the build number after "+"
    QString apiBaseUrl;   // the server's HTTPS origin

    // The validated origin of apiBaseUrl (scheme, host, explicit port), or a
    // StateError: an unknown environment first, then a URL that is not an
    // HTTPS server root.
    QString resolveBaseUrl() const;

    friend bool operator==(const ClientConfiguration&, const ClientConfiguration&) = default;
};

} // namespace authentication
