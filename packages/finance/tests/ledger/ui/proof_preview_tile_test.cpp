/*
 * Puts proof preview tiles into a shown toast host window and checks what they display once a
 * preview load has succeeded or failed. A test scripts a Source, builds a tile from its loader
 * through the fixture, and then runs the event loop until the tile's face reaches the expected
 * state, because loading is asynchronous. Input goes in as Qt events sent to the tile or its retry
 * button. The Source also records its calls, so a test can tell a first load from a retry.
 */
#include "finance/ui/ledger/proof_preview_tile.h"

#include "foundation/core/api_failure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace finance;
using foundation::ApiFailure;
using testsupport::waitUntil;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Encodes a picture whose top left quarter is white and whose rest is `colour`, so it is not one
// flat area.
QByteArray png(QSize size, QColor colour = QColor(0x40, 0x9e, 0xff))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white);
    // Painting ends before the image is encoded, so the painter no longer holds the image as its
    // device.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A scripted preview source: fails while `failures` lasts, then answers `preview`.
struct Source {
    // Counts down by one for each failed load: 1 means the first load fails and the retry
    // succeeds.
    int failures = 0;
    // The second field is the picture's URL and the third its bytes. The default carries bytes
    // only, so no network is needed.
    FinanceProofPreview preview{1, std::nullopt, png(QSize(900, 600))};
    // Page, thumbnail flag and refresh flag of the loads in call order. Failed loads are listed
    // too, as the entry is added before the failure check.
    std::vector<std::tuple<int, bool, bool>> calls;

    // The lambda keeps a pointer to this Source, so the Source must stay where it is and alive
    // while a tile may still load. Its body is a coroutine, so the ApiFailure reaches whoever
    // awaits the task, not the code that calls the lambda.
    ProofPreviewLoader loader()
    {
        return [this](int page, bool thumbnail, bool refresh) -> QCoro::Task<FinanceProofPreview> {
            calls.emplace_back(page, thumbnail, refresh);
            if (failures > 0) {
                --failures;
                throw ApiFailure(u("无法连接服务，请检查网络和后端地址"));
            }
            co_return preview;
        };
    }
};

struct ProofPreviewTileTest : ::testing::Test {
    foundation::AppToastHost window;
    QWidget* page = new QWidget;
    QHBoxLayout* row = new QHBoxLayout(page);

    void SetUp() override
    {
        window.resize(600, 400);
        window.setChild(page);
        window.show();
    }

    // Builds a tile with a single item whose picture comes from `source`. `images` stays null
    // where the preview carries its own bytes; the test with URLs passes a loader.
    ProofPreviewTile* tile(Source& source, bool compact, foundation::NetworkImageLoader* images = nullptr)
    {
        foundation::FilePreviewItem item;
        item.title = u("支付凭证 1");
        item.downloadStem = u("支付凭证-1");
        item.load = []() -> QCoro::Task<foundation::PickedFile> { co_return foundation::PickedFile{u("a.png"), "x"}; };
        item.image = proofPreviewRenderer(source.loader(), images);
        ProofPreviewTile::Options options{u("支付凭证 1"), u("支付凭证-1"), [] { return u("货款"); }, {item}, 0, {},
                                          compact};
        auto* widget = new ProofPreviewTile(std::move(options), page);
        row->addWidget(widget);
        // The page is already on screen here, and Qt starts a child added that late as hidden.
        widget->show();
        return widget;
    }
};

} // namespace

// The width is capped at 448 with the ratio kept: 900 x 600 gives 600 * 448 / 900 = 298.67,
// expected as 298. A picture 200 wide is below the cap and keeps its width.
TEST_F(ProofPreviewTileTest, DecodesAtMost448WideAndNeverEnlarges)
{
    Source large;
    auto* first = tile(large, false);
    ASSERT_TRUE(waitUntil([&] { return first->face() == ProofPreviewTile::Face::Image; }));
    EXPECT_EQ(first->image().width(), 448);
    EXPECT_EQ(first->image().height(), 298);
    // Comparing the whole list also proves that there was exactly one load: page 1, as a
    // thumbnail, without refresh.
    EXPECT_EQ(large.calls, (std::vector<std::tuple<int, bool, bool>>{{1, true, false}}));
    EXPECT_EQ(first->accessibleName(), u("支付凭证 1"));

    Source small;
    small.preview.image = png(QSize(200, 100));
    auto* second = tile(small, true);
    ASSERT_TRUE(waitUntil([&] { return second->face() == ProofPreviewTile::Face::Image; }));
    EXPECT_EQ(second->image().width(), 200);

    Source broken;
    // The load itself succeeds here. The failure comes only from decoding, so the text differs
    // from that of a failed request.
    broken.preview.image = QByteArray("not a picture");
    auto* third = tile(broken, false);
    ASSERT_TRUE(waitUntil([&] { return third->face() == ProofPreviewTile::Face::Failed; }));
    EXPECT_EQ(third->retryFace()->failureText(), u("凭证图像解码失败"));
}

// A compact tile has no reason label, so the button's tooltip must carry the reason followed by
// the hint to click.
TEST_F(ProofPreviewTileTest, CompactRetryIsAnIconWithTheReason)
{
    Source source;
    source.failures = 1;
    auto* compact = tile(source, true);
    ASSERT_TRUE(waitUntil([&] { return compact->face() == ProofPreviewTile::Face::Failed; }));
    auto* button = compact->findChild<foundation::AppButton*>(u("finance-proof-retry-button"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_EQ(button->toolTip(), u("无法连接服务，请检查网络和后端地址，点击重试"));
    EXPECT_EQ(compact->findChild<QLabel*>(u("finance-proof-retry-text")), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return compact->face() == ProofPreviewTile::Face::Image; }));
    EXPECT_EQ(source.calls.back(), std::make_tuple(1, true, true));  // a retry skips the cache
}

TEST_F(ProofPreviewTileTest, DetailRetryShowsTheReasonAndATextButton)
{
    Source source;
    // One failure is enough: the click below triggers the second load, which answers with the
    // picture.
    source.failures = 1;
    auto* detail = tile(source, false);
    ASSERT_TRUE(waitUntil([&] { return detail->face() == ProofPreviewTile::Face::Failed; }));
    auto* label = detail->findChild<QLabel*>(u("finance-proof-retry-text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), u("无法连接服务，请检查网络和后端地址"));
    auto* button = detail->findChild<foundation::AppButton*>(u("finance-proof-retry-button"));
    EXPECT_EQ(button->text(), u("重新加载凭证"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return detail->face() == ProofPreviewTile::Face::Image; }));
}

// Both previews have a URL and no bytes, so the picture has to come through the image loader. The
// 300 wide page is under the 448 cap and stays as it is.
TEST_F(ProofPreviewTileTest, NetworkPagesAndTheirFailure)
{
    testsupport::LoopbackServer server;
    server.on("GET", "/page.png", testsupport::Answer::text(200, png(QSize(300, 200)).toStdString(), "image/png"));
    server.on("GET", "/gone.png", testsupport::Answer::text(404, "gone"));
    QNetworkAccessManager network;
    foundation::HttpImageLoader images(&network);
    Source fetched;
    fetched.preview = FinanceProofPreview{3, QString::fromStdString(server.origin() + "/page.png"), std::nullopt};
    auto* ok = tile(fetched, false, &images);
    ASSERT_TRUE(waitUntil([&] { return ok->face() == ProofPreviewTile::Face::Image; }));
    EXPECT_EQ(ok->image().width(), 300);
    Source missing;
    // The preview answer is fine but its picture is a 404, which has its own failure text,
    // distinct from the decoding one.
    missing.preview = FinanceProofPreview{1, QString::fromStdString(server.origin() + "/gone.png"), std::nullopt};
    auto* failed = tile(missing, false, &images);
    ASSERT_TRUE(waitUntil([&] { return failed->face() == ProofPreviewTile::Face::Failed; }));
    EXPECT_EQ(failed->retryFace()->failureText(), u("凭证图片加载失败"));
}

TEST_F(ProofPreviewTileTest, HoverZoomsCompactTilesOnlyAndAClickOpensTheViewer)
{
    Source one;
    Source two;
    auto* compact = tile(one, true);
    auto* detail = tile(two, false);
    ASSERT_TRUE(waitUntil([&] {
        return compact->face() == ProofPreviewTile::Face::Image && detail->face() == ProofPreviewTile::Face::Image;
    }));
    // Sent directly to both tiles, so the result does not depend on where the real cursor is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(compact, &enter);
    QApplication::sendEvent(detail, &enter);
    // Waiting for the compact tile first gives the detail tile the same time to react, so its
    // scale of 1.0 below means that it ignored the event.
    ASSERT_TRUE(waitUntil([&] { return compact->scale() == ProofPreviewTile::hoverScale; }));
    EXPECT_TRUE(compact->hovered());
    EXPECT_EQ(detail->scale(), 1.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(compact, &leave);
    ASSERT_TRUE(waitUntil([&] { return compact->scale() == 1.0; }));

    QTest::mouseClick(detail, Qt::LeftButton, {}, QPoint(60, 50));
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QWidget*>(u("finance-proof-viewer")) != nullptr; }));
    QTest::keyClick(window.findChild<QWidget*>(u("finance-proof-viewer")), Qt::Key_Escape);
    // Lets the Escape key take effect before the two Sources leave scope.
    testsupport::drainEvents(std::chrono::milliseconds(300));
}

TEST_F(ProofPreviewTileTest, LooksInLightAndDark)
{
    Source image;
    Source failing;
    // More failures than this test has loads, so the tile cannot end up with a picture.
    failing.failures = 100;
    Source failingCompact;
    failingCompact.failures = 100;
    Source imageCompact;
    imageCompact.preview.image = png(QSize(120, 160), QColor(0xec, 0x43, 0x00));
    const std::vector<ProofPreviewTile*> tiles{tile(image, false), tile(failing, false), tile(imageCompact, true),
                                               tile(failingCompact, true)};
    // Image and Failed both count as settled, since the four tiles are meant to end in different
    // faces.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(tiles.begin(), tiles.end(),
                           [](auto* t) { return t->face() != ProofPreviewTile::Face::Loading; });
    }));
    const QString dir = testsupport::picturePath(u("corvane-proof-tiles"));
    QDir().mkpath(dir);
    // The same tiles are restyled for each appearance, and pending events run before the grab so
    // that it shows the new one. Only an empty grab fails the test; the pictures are not compared
    // with anything.
    for (bool light : {true, false}) {
        foundation::WorkspaceAppearance(light).applyTo(page);
        testsupport::drainEvents();
        const QImage shot = page->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save(dir + (light ? u("/light.png") : u("/dark.png")));
    }
}
