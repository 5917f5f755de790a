/*
 * Runs the retrying image widget, the avatar and the HTTP image loader against a loopback server,
 * and checks clipping separately on an off-screen canvas. A fixture test scripts the server's
 * answers, hands an address to a widget and then spins the event loop through waitUntil, because
 * replies and retry waits finish asynchronously. Server, network manager and loader belong to the
 * fixture, while the widgets that point at the loader are locals of the test bodies and so are
 * gone before it. Attempts count from zero, so a picture that arrives with the second request
 * reports attempt 1.
 */
#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/media/retrying_network_image.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QPainter>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::Answer;
using testsupport::LoopbackServer;
using testsupport::waitUntil;

namespace {

std::string pngBytes(QColor colour)
{
    // Encodes a real PNG in memory so that the client has something it can decode. The byte array
    // is declared before the buffer that writes into it, and the conversion to std::string goes by
    // size, so zero bytes inside the PNG survive.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

Answer png(QColor colour = Qt::red)
{
    return Answer::text(200, pngBytes(colour), "image/png");
}

class RetryingImageTest : public ::testing::Test {
protected:
    LoopbackServer server;
    QNetworkAccessManager network;
    // Takes the address of the network manager, so it has to stay declared after it; it is also
    // destroyed first.
    HttpImageLoader loader{&network};

    QString url(const std::string& path) const { return QString::fromStdString(server.origin() + path); }

    std::unique_ptr<RetryingNetworkImage> image()
    {
        auto widget = std::make_unique<RetryingNetworkImage>(nullptr, &loader);
        // Short waits keep the retry tests quick. A test that has to observe a waiting retry sets
        // a longer unit itself.
        widget->setRetryUnit(std::chrono::milliseconds(20));
        widget->resize(16, 16);
        return widget;
    }
};

} // namespace

TEST_F(RetryingImageTest, FailingOnceThenLoadingShowsThePictureWithoutError)
{
    // The first request gets the 503 and the second the picture, hence two requests and attempt 1
    // below.
    server.onSequence("GET", "/a.png", {Answer::text(503, "busy"), png()});
    auto widget = image();
    bool errorShown = false;
    QObject::connect(widget.get(), &RetryingNetworkImage::errorShown, [&] { errorShown = true; });
    widget->setSource(url("/a.png"));
    ASSERT_TRUE(waitUntil([&] { return widget->hasImage(); }));
    EXPECT_EQ(widget->attempt(), 1);
    EXPECT_FALSE(errorShown);
    EXPECT_EQ(server.requestsTo("/a.png").size(), 2u);
    // Object storage addresses never carry the session token.
    EXPECT_FALSE(server.requests().front().header("Authorization").has_value());
}

TEST_F(RetryingImageTest, AlwaysFailingShowsTheErrorAfterTheThirdAttempt)
{
    server.on("GET", "/broken.png", Answer::text(404, "gone"));
    auto widget = image();
    bool errored = false;
    widget->setErrorPainter([&](QPainter&, const QRect&) { errored = true; });
    widget->setSource(url("/broken.png"));
    ASSERT_TRUE(waitUntil([&] { return widget->failed(); }));
    // Attempts 0, 1 and 2 have failed, which makes three requests.
    EXPECT_EQ(widget->attempt(), 2);
    EXPECT_EQ(server.requestsTo("/broken.png").size(), 3u);
    // The error painter runs during painting and the widget was never shown, so grab() is what
    // forces the paint that sets the flag.
    widget->grab();
    EXPECT_TRUE(errored);
}

TEST_F(RetryingImageTest, RetriesUseTheSecondAddress)
{
    server.on("GET", "/thumb.png", Answer::text(500, "no"));
    server.on("GET", "/full.png", png(Qt::blue));
    auto widget = image();
    // Attempt 0 asks for the thumbnail and gets the 500; attempt 1 goes to the second address, so
    // the thumbnail is requested just once.
    widget->setSource(url("/thumb.png"), url("/full.png"));
    ASSERT_TRUE(waitUntil([&] { return widget->hasImage(); }));
    EXPECT_EQ(widget->attempt(), 1);
    EXPECT_EQ(widget->addressInUse(), url("/full.png"));
    EXPECT_EQ(server.requestsTo("/thumb.png").size(), 1u);
}

TEST_F(RetryingImageTest, AnotherAddressCancelsTheWaitingRetry)
{
    server.on("GET", "/first.png", Answer::text(500, "no"));
    server.on("GET", "/second.png", png());
    auto widget = image();
    // Thirty seconds leaves the retry waiting long enough to be caught in that state and
    // cancelled.
    widget->setRetryUnit(std::chrono::seconds(30));
    widget->setSource(url("/first.png"));
    ASSERT_TRUE(waitUntil([&] { return widget->retryPending(); }));
    widget->setSource(url("/second.png"));
    // No events run between the new address and these two checks, so setSource() itself has to
    // drop the retry and reset the attempt.
    EXPECT_FALSE(widget->retryPending());
    EXPECT_EQ(widget->attempt(), 0);
    ASSERT_TRUE(waitUntil([&] { return widget->hasImage(); }));
    EXPECT_EQ(server.requestsTo("/first.png").size(), 1u);
}

TEST_F(RetryingImageTest, AvatarWithoutAddressShowsTheFallbackWithoutRequests)
{
    UserAvatar avatar(nullptr, &loader);
    avatar.setAvatar(QString(), std::nullopt, 32);
    EXPECT_TRUE(avatar.showsFallback());
    EXPECT_EQ(avatar.size(), QSize(32, 32));
    // Gives a request started by mistake the chance to reach the server before the count is read.
    testsupport::drainEvents();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(packagedPicture(QString::fromLatin1(UserAvatar::kDefaultFallback), QSize(32, 32)).isNull());
}

TEST_F(RetryingImageTest, BrokenAvatarFallsBackToThePackagedPicture)
{
    server.on("GET", "/avatar.png", Answer::text(500, "no"));
    UserAvatar avatar(nullptr, &loader);
    avatar.image()->setRetryUnit(std::chrono::milliseconds(10));
    avatar.setAvatar(url("/avatar.png"), std::nullopt, 64, 2.5);
    // The failures can only arrive through the event loop, so right after the call the avatar
    // still counts on its address.
    EXPECT_FALSE(avatar.showsFallback());
    ASSERT_TRUE(waitUntil([&] { return avatar.showsFallback(); }));
}

TEST(ImageClipping, CircleAndRoundedCorners)
{
    QImage source(32, 32, QImage::Format_ARGB32);
    source.fill(Qt::black);
    auto render = [&](const ImageClip& clip) {
        QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency, the alpha of a pixel tells how much of it the clip let
        // through.
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintImage(painter, QRectF(0, 0, 32, 32), source, ImageFit::Cover, clip);
        return canvas;
    };
    const QImage round = render(ImageClip::circle());
    const QImage almostSquare = render(ImageClip::rounded(2.5));
    // The circle has radius 16 around (16, 16). The middle of pixel (2, 2) is about 19 away and
    // stays empty, whereas with a radius of 2.5 the same point is the centre of the corner's arc
    // and is covered. Pixel (0, 0) lies about 2.8 from that centre, so it is covered in part at
    // most.
    EXPECT_EQ(qAlpha(round.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(round.pixel(16, 16)), 255);
    EXPECT_GT(qAlpha(almostSquare.pixel(2, 2)), 200);
    EXPECT_LT(qAlpha(almostSquare.pixel(0, 0)), 200);
}

TEST_F(RetryingImageTest, LoaderRefusesPicturesOverItsByteCap)
{
    server.on("GET", "/small.png", png());
    // The padding alone exceeds the cap of 2048, whatever size the PNG is encoded to, and the
    // picture in front of it is intact.
    const std::string large = pngBytes(Qt::blue) + std::string(4096, '\0');
    server.on("GET", "/large.png", Answer::text(200, large, "image/png"));
    HttpImageLoader capped(&network, nullptr, 2048);
    const auto outcome = [&](const char* path) {
        std::optional<bool> loaded;
        // The coroutine lambda captures nothing and takes what it needs as parameters, which are
        // kept in the coroutine frame. Captures would belong to the temporary closure, which is
        // gone while the load is still suspended.
        auto task = [](HttpImageLoader& l, QUrl url, std::optional<bool>* out) -> QCoro::Task<void> {
            try {
                co_await l.load(url);
                *out = true;
            } catch (const std::runtime_error&) {
                *out = false;
            }
        }(capped, QUrl(url(path)), &loaded);
        EXPECT_TRUE(waitUntil([&] { return loaded.has_value(); }));
        return loaded.value_or(false);
    };
    EXPECT_TRUE(outcome("/small.png"));
    EXPECT_FALSE(outcome("/large.png"));
}
