// The sign-in logo draws its glow itself; it must look exactly like the
// stock drop-shadow effect it stands in for, at every pixel ratio.
#include "app/session/ui/login_components.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using app::LoginLogo;

namespace {

QImage renderOnWhite(LoginLogo* logo, qreal ratio)
{
    QWidget page;
    page.resize(600, 400);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    logo->setParent(&page);
    logo->move(150, 150);
    QImage image;
    if (ratio == 0) {
        // As the window shows it: through the backing store, not render().
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        image = page.screen()->grabWindow(page.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        image = QImage(QSize(600, 400) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        page.render(&image);
    }
    logo->setParent(nullptr);
    return image;
}

// Over the whole image, or only where the glow is (outside `skip`).
int largestChannelDifference(const QImage& a, const QImage& b, QRect skip = {})
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (skip.contains(x, y)) {
                continue;
            }
            worst = std::max({worst, std::abs(qRed(left[x]) - qRed(right[x])),
                              std::abs(qGreen(left[x]) - qGreen(right[x])),
                              std::abs(qBlue(left[x]) - qBlue(right[x]))});
        }
    }
    return worst;
}

} // namespace

TEST(LoginLogo, GlowMatchesTheStockDropShadowAtEveryRatio)
{
    // 0: shown on screen; otherwise render() at that ratio.
    for (const qreal ratio : {0.0, 1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        LoginLogo ours;
        LoginLogo stock;
        auto* shadow = new QGraphicsDropShadowEffect(&stock);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(100);
        shadow->setColor(QColor::fromRgba(0x80F671FF));
        stock.setGraphicsEffect(shadow);

        const QImage expected = renderOnWhite(&stock, ratio);
        const QImage actual = renderOnWhite(&ours, ratio);
        ASSERT_EQ(actual.size(), expected.size());
        if (ratio <= 1) {
            // The glow reaches outside the logo: the page is not plain white there.
            EXPECT_NE(expected.pixel(145, 200), qRgb(255, 255, 255));
        }
        const qreal scale = std::max(ratio, 1.0);
        const QRect logo = QRectF(150 * scale, 150 * scale, 300 * scale, 100 * scale).toAlignedRect();
        // At other ratios render() draws the stock logo itself from a coarser
        // pixmap, so only the glow is compared there.
        EXPECT_LE(largestChannelDifference(actual, expected, ratio > 1 ? logo : QRect()), 1);
    }
}
