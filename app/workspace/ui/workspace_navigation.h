#pragma once

// The sidebar's module navigation: one entry per top-level menu, keyed
// "menu-<code>", with the pending count of the menu as a badge over the entry
// ("menu-badge-<code>"). The shell re-syncs it on every rebuild; entries are
// kept by menu code, so focus and hover survive.

#include "foundation/core/module_catalogue.h"

#include <QAbstractButton>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QVBoxLayout;

namespace foundation {
class AppCountBadge;
class ModuleIcon;
} // namespace foundation

namespace app {

// One menu entry: a 40-pixel rounded row of icon and label. It never selects
// itself; a click only calls back with its code.
class NavigationDestination : public QAbstractButton {
    Q_OBJECT
public:
    explicit NavigationDestination(QWidget* parent = nullptr);

    void sync(const foundation::WorkspaceMenu& menu, bool selected, bool light, bool reserveBadge,
              std::function<void(const QString&)> onSelect);

    const QString& code() const noexcept { return code_; }
    bool selected() const noexcept { return isChecked(); }
    bool light() const noexcept { return light_; }
    bool reservesBadge() const noexcept { return reserveBadge_; }
    QColor foreground() const;
    QColor background() const;
    // The bottom border's colour; none when the entry draws no border.
    std::optional<QColor> border() const;
    qreal opacity() const;
    // The label as drawn (elided when it does not fit).
    QString shownLabel() const;
    QRect labelRect() const;
    foundation::ModuleIcon* icon() const noexcept { return icon_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    QString code_;
    QString label_;
    std::optional<QColor> menuColor_;
    bool light_ = true;
    bool reserveBadge_ = false;
    bool hovered_ = false;
    bool keyboardFocus_ = false;
    std::function<void(const QString&)> onSelect_;
    foundation::ModuleIcon* icon_;
    QGraphicsOpacityEffect* opacity_;
    // The ink ripple: where it started and how far it has spread (0..1), and its fade.
    QPointF rippleCentre_;
    qreal rippleSpread_ = 0;
    qreal rippleAlpha_ = 0;
    QVariantAnimation* spread_;
    QVariantAnimation* fade_;
};

class WorkspaceNavigation : public QWidget {
    Q_OBJECT
public:
    static constexpr int entryGap = 15;
    static constexpr qreal badgeHeight = 14;

    explicit WorkspaceNavigation(QWidget* parent = nullptr);

    void sync(const QList<foundation::WorkspaceMenu>& menus, const std::optional<QString>& selectedCode,
              std::function<void(const QString& menuCode)> onSelectMenu, bool light, const QMap<QString, int>& badges);

    // The entry of a menu code, or null.
    NavigationDestination* destination(const QString& code) const { return entries_.value(code); }
    // The badge over a menu's entry, or null when it shows none.
    foundation::AppCountBadge* badge(const QString& code) const;
    QStringList codes() const { return order_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBadges();

    QVBoxLayout* column_;
    QStringList order_;
    QHash<QString, NavigationDestination*> entries_;
    QHash<QString, QPointer<foundation::AppCountBadge>> badges_;
};

} // namespace app
