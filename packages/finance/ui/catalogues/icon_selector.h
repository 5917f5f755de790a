#pragma once

#include "finance/view_models/catalogues/finance_icon_catalog.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace foundation {
class AppButton;
class AppSpinner;
} // namespace foundation

namespace finance {

class FlowIcon;
class IconSelector;

// The red veil over an icon armed for deletion, with its confirm button.
class DeleteIconMask : public QWidget {
    Q_OBJECT
public:
    DeleteIconMask(FinanceIconSelection* selection, DomainId id, QWidget* parent = nullptr);
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<FinanceIconSelection> selection_;
    DomainId id_;
    foundation::AppButton* confirm_;
    foundation::AppSpinner* spinner_;
};

namespace icon_selector_detail {

// One 64 × 64 entry of the menu: an icon, the retry tile or the upload tile.
class IconTile : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Icon, Retry, Upload };
    IconTile(Kind kind, QWidget* parent = nullptr);
    Kind kind() const noexcept { return kind_; }
    FlowIcon* icon() const noexcept { return icon_; }
    DeleteIconMask* mask() const noexcept { return mask_; }
    void setMask(DeleteIconMask* mask);
    void setEnabledLook(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    FlowIcon* icon_ = nullptr;
    DeleteIconMask* mask_ = nullptr;
    bool enabledLook_ = true;
};

// The drop area holding the wrap of tiles; takes every pointer event of the menu.
class IconOptionsBlock : public QWidget {
    Q_OBJECT
public:
    explicit IconOptionsBlock(IconSelector* selector, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    IconSelector* selector_;
};

// The popup that holds the block; it closes itself on a click outside.
class IconMenu : public QWidget {
    Q_OBJECT
public:
    explicit IconMenu(IconSelector* selector);
    QScrollArea* scroll() const noexcept { return scroll_; }
    IconOptionsBlock* block() const noexcept { return block_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    IconSelector* selector_;
    QScrollArea* scroll_;
    IconOptionsBlock* block_;
};

} // namespace icon_selector_detail

// The drop-down through which a category icon is chosen, uploaded, dragged
// into another order or deleted (armed with a right click). All rules live in
// the selection; this turns gestures into its operations.
class IconSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int tile = 64;
    static constexpr int gap = 8;
    static constexpr int maxMenuHeight = 320;
    static constexpr int slideMilliseconds = 180;

    struct Params {
        FinanceIconSelection* selection = nullptr;
        bool enabled = true;
        QString buttonKey;
        std::optional<QString> placeholder;
        qreal size = 32;
    };

    explicit IconSelector(Params params, QWidget* parent = nullptr);
    ~IconSelector() override;

    void sync(Params params);

    QAbstractButton* trigger() const noexcept { return trigger_; }
    // The open menu, or null.
    icon_selector_detail::IconMenu* menu() const noexcept { return menu_; }
    bool canOpen() const;
    void openMenu();
    void closeMenu();

    // The width of the block of n entries: min(n, 6) × 72 − 8.
    static int blockWidth(int entries);

    // Drag state, for the menu's block.
    std::optional<int> dragIndex() const noexcept { return dragIndex_; }
    std::optional<int> targetSlot() const noexcept { return targetSlot_; }
    // The slot under a point of the block (its wrap), grown squares of the captured positions.
    std::optional<int> slotAt(QPointF blockPoint) const;

private:
    friend class icon_selector_detail::IconOptionsBlock;
    friend class icon_selector_detail::IconMenu;

    void onSelectionChanged();
    void reportError();
    void syncTrigger();
    void syncMenu();
    void layoutTiles(bool animate);
    QPoint slotPosition(int index) const;
    int displaySlot(int index) const;
    int iconTileAt(QPointF blockPoint) const;  // -1 when none

    void pressAt(QPointF blockPoint, Qt::MouseButton button, QPointF global);
    void moveTo(QPointF blockPoint, QPointF global);
    void releaseAt(QPointF blockPoint);
    void startDrag(int index, QPointF global);
    void scrollAtPointer();
    void autoScrollTick();
    void endDrag();
    void menuHidden();

    Params params_;
    QPointer<FinanceIconSelection> subscribed_;
    QAbstractButton* trigger_;
    FlowIcon* triggerIcon_;
    QWidget* triggerPlaceholder_;
    QPointer<icon_selector_detail::IconMenu> menu_;
    QHash<DomainId, icon_selector_detail::IconTile*> iconTiles_;
    QList<DomainId> order_;
    icon_selector_detail::IconTile* retryTile_ = nullptr;
    icon_selector_detail::IconTile* uploadTile_ = nullptr;
    QHash<QWidget*, QVariantAnimation*> slides_;

    // Pointer and drag state.
    std::optional<int> pressedIndex_;
    QPointF pressGlobal_;
    QPointF grabOffset_;
    std::optional<int> dragIndex_;
    std::optional<int> targetSlot_;
    QList<QPoint> tileOffsets_;
    bool pointerInside_ = false;
    std::optional<QPointF> dragPointer_;  // global
    FlowIcon* dragImage_ = nullptr;
    QTimer autoScroll_;
    quint64 lastErrorSerial_ = 0;
};

} // namespace finance
