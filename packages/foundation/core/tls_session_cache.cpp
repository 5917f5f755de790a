#include "foundation/core/tls_session_cache.h"

#include <QByteArray>
#include <QSslSocket>

#if defined(Q_OS_LINUX)
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <dlfcn.h>
#endif

namespace foundation {

#if defined(Q_OS_LINUX)

namespace {

// Qt loads OpenSSL itself (as a plugin's libraries); the functions are taken
// from the copy it loaded, so this never loads a second one.
using ExNewIndex = int (*)(int, long, void*, CRYPTO_EX_new*, CRYPTO_EX_dup*, CRYPTO_EX_free*);
using ContextControl = long (*)(SSL_CTX*, int, long, void*);
using ContextMethod = const SSL_METHOD* (*)(const SSL_CTX*);
using ClientMethod = const SSL_METHOD* (*)();

ContextControl contextControl = nullptr;
ContextMethod contextMethod = nullptr;
const SSL_METHOD* clientMethod = nullptr;

// Called by OpenSSL for every new context, once its defaults are set and
// before Qt sets the cache mode; the size is left alone by Qt.
void onNewContext(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*)
{
    auto* context = static_cast<SSL_CTX*>(parent);
    if (context != nullptr && contextMethod(context) == clientMethod) {
        contextControl(context, SSL_CTRL_SET_SESS_CACHE_SIZE, 1, nullptr);
    }
}

void* loaded(const char* stem)
{
    const QByteArray name = QByteArray(stem) + ".so." + QByteArray::number(OPENSSL_SHLIB_VERSION);
    return dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD);
}

bool install()
{
    if (!QSslSocket::supportsSsl() || QSslSocket::activeBackend() != QStringLiteral("openssl")) {
        return false;
    }
    void* ssl = loaded("libssl");
    void* crypto = loaded("libcrypto");
    if (ssl == nullptr || crypto == nullptr) {
        return false;
    }
    const auto newIndex = reinterpret_cast<ExNewIndex>(dlsym(crypto, "CRYPTO_get_ex_new_index"));
    const auto client = reinterpret_cast<ClientMethod>(dlsym(ssl, "TLS_client_method"));
    contextControl = reinterpret_cast<ContextControl>(dlsym(ssl, "SSL_CTX_ctrl"));
    contextMethod = reinterpret_cast<ContextMethod>(dlsym(ssl, "SSL_CTX_get_ssl_method"));
    if (newIndex == nullptr || client == nullptr || contextControl == nullptr || contextMethod == nullptr) {
        return false;
    }
    clientMethod = client();
    return newIndex(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, onNewContext, nullptr, nullptr) >= 0;
}

} // namespace

bool boundTlsSessionCaches()
{
    static const bool bound = install();
    return bound;
}

#else

bool boundTlsSessionCaches()
{
    return false;
}

#endif

} // namespace foundation
