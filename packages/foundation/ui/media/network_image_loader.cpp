/*
 * Fetches pictures over HTTP or HTTPS, decodes them and keeps the results in a cost-limited memory
 * cache keyed by the fully encoded address. A load answers from the cache first; otherwise it
 * downloads, checks size and status, decodes, stores and returns the image, throwing
 * std::runtime_error when a step fails. One process-wide loader pointer is shared by the accessor
 * and its setter at the end.
 */
#include "foundation/ui/media/network_image_loader.h"

#include "foundation/core/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>
#include <stdexcept>

namespace foundation {

namespace {
NetworkImageLoader* installedLoader = nullptr;

// Decoded pictures are counted in kilobytes; 64 MB keeps a page of avatars.
constexpr int kCacheCostLimitKb = 64 * 1024;

// Disconnects before aborting, because abort() emits finished and no handler should run during
// teardown. Deletion is deferred since the reply may still be emitting a signal.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply != nullptr) {
            reply->disconnect();
            if (reply->isRunning()) {
                reply->abort();
            }
            reply->deleteLater();
        }
    }
};
} // namespace

HttpImageLoader::HttpImageLoader(QNetworkAccessManager* network, QObject* parent, qint64 maxBytes)
    : QObject(parent), network_(network), cache_(kCacheCostLimitKb), maxBytes_(maxBytes)
{
}

QCoro::Task<QImage> HttpImageLoader::load(QUrl url)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (const QImage* cached = cache_.object(key)) {
        co_return *cached;
    }
    if (network_.isNull() || !url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        throw std::runtime_error("picture address unusable");
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(20'000);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network_->get(request));
    // The loader may be destroyed while the download is awaited, so the limit is copied beforehand
    // and the cache is touched only if this pointer still holds.
    QPointer<HttpImageLoader> self(this);
    auto tooLarge = std::make_shared<bool>(false);
    QNetworkReply* raw = reply.get();
    const qint64 limit = maxBytes_;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge, limit](qint64 received, qint64 total) {
        // total is -1 when the server sends no length, so the received count is checked too.
        if (received > limit || total > limit) {
            *tooLarge = true;
            raw->abort();
        }
    });
    co_await qCoro(raw).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*tooLarge || reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        throw std::runtime_error("picture load failed");
    }
    const QByteArray bytes = reply->readAll();
    QImage image;
    if (bytes.size() > limit || !image.loadFromData(bytes)) {
        throw std::runtime_error("picture unreadable");
    }
    if (self) {
        // At least 1, so tiny pictures still count. A 256x256 picture at 4 bytes per pixel costs
        // 256, so 256 of them fill the cache.
        const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        cache_.insert(key, new QImage(image), cost);
    }
    co_return image;
}

void HttpImageLoader::evict(const QUrl& url)
{
    cache_.remove(url.toString(QUrl::FullyEncoded));
}

NetworkImageLoader& defaultImageLoader()
{
    if (installedLoader == nullptr) {
        installedLoader = new HttpImageLoader(&processNetwork(), QCoreApplication::instance());
    }
    return *installedLoader;
}

// Ownership stays with the caller. Passing null makes the next defaultImageLoader() call create a
// new HttpImageLoader.
void setDefaultImageLoader(NetworkImageLoader* loader)
{
    installedLoader = loader;
}

} // namespace foundation

#include "moc_network_image_loader.cpp"
