#pragma once

// Light and dark switch with a 200 ms linear cross-fade: a picture of the old
// look lies over the window and fades out while the new look is already in
// place underneath, so no widget is built twice.

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace app {

class ThemeCrossFade final : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 200;

    // Covers `root` with a picture of how it looks now and fades it out; a
    // fade still running is folded into the new picture.
    static ThemeCrossFade* start(QWidget* root);
    static ThemeCrossFade* running(const QWidget* root);

    QVariantAnimation& animation() { return animation_; }
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeCrossFade(QWidget* root, QPixmap picture);

    QPixmap picture_;
    QVariantAnimation animation_;
    qreal opacity_ = 1;
};

} // namespace app
