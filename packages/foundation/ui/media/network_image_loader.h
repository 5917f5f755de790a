#pragma once

#include "foundation/core/preview_file.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace foundation {

// Fetches pictures from addresses the server handed out (object storage).
// Such addresses never get the session token.
class NetworkImageLoader {
public:
    virtual ~NetworkImageLoader() = default;
    // The decoded picture; throws std::runtime_error when it cannot be had.
    virtual QCoro::Task<QImage> load(QUrl url) = 0;
    // Drops a cached picture so the next load fetches it anew.
    virtual void evict(const QUrl& url) = 0;
};

// Over the process's network manager, with a small decoded-image cache. A
// picture larger than maxBytes is refused while it downloads, like every
// file the server hands out.
class HttpImageLoader : public QObject, public NetworkImageLoader {
    Q_OBJECT
public:
    explicit HttpImageLoader(QNetworkAccessManager* network, QObject* parent = nullptr,
                             qint64 maxBytes = previewFileMaxBytes);
    QCoro::Task<QImage> load(QUrl url) override;
    void evict(const QUrl& url) override;

private:
    QPointer<QNetworkAccessManager> network_;
    QCache<QString, QImage> cache_;
    qint64 maxBytes_;
};

// The loader image widgets use when none is passed in. The composition root
// installs one over the API client's network manager; until then a loader
// with a network manager of its own is made on first use.
NetworkImageLoader& defaultImageLoader();
void setDefaultImageLoader(NetworkImageLoader* loader);

} // namespace foundation
