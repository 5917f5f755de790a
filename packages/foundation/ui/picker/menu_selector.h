#pragma once

// The kit's drop-down selector for a short list of (value, label) pairs: a
// trigger with a caller-given label and a chevron, and a menu of entries that
// opens from it. Three looks:
//   - list: a menu surface in the app's menu style, 4 pixels below the trigger;
//   - table: a flat trigger and cell-like entries inside a table cell;
//   - panel (given a PageMenuPanel): a white panel over the trigger that repeats
//     the current value as its header, with fixed rows; optionally fitted
//     (compact, sized to its texts).
// The selector never changes its value itself: a pick calls onSelected and the
// screen re-syncs it with the new `selected` and `label`.
//
// Keyboard: Space, Enter, Down or F4 on the trigger opens the menu; in the menu
// Up/Down/Home/End move, Enter or Space picks, Esc or Tab closes, and the focus
// goes back to the trigger.

#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/button/button_style.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {

class AppButton;

// The style of the panel look; the app uses one constant of it.
struct PageMenuPanel {
    QMargins padding{15, 15, 5, 15};
    int spacing = 15;
    QColor background = Qt::white;
    BorderSide border{QColor::fromRgba(0x33444444), 2};
    qreal radius = 5;
    qreal elevation = 0;
    bool operator==(const PageMenuPanel&) const = default;
};

// A 10 × 8 chevron pointing down (or up when turned).
class PageMenuChevron : public QWidget {
    Q_OBJECT
public:
    explicit PageMenuChevron(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setTurned(bool turned);
    bool isTurned() const { return turned_; }
    QSize sizeHint() const override { return QSize(10, 8); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool turned_ = false;
};

// The 7 × 5 filled chevron of the fitted look.
class FittedChevron : public QWidget {
    Q_OBJECT
public:
    explicit FittedChevron(QWidget* parent = nullptr);
    void setTurned(bool turned);
    bool isTurned() const { return turned_; }
    QSize sizeHint() const override { return QSize(7, 5); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool turned_ = false;
};

struct MenuSelectorLook {
    int minWidth = 200;
    std::optional<int> maxVisibleItems;
    bool pinSelected = false;
    bool raised = true;
    bool tableStyle = false;
    bool fitted = false;
    std::optional<PageMenuPanel> panel;
    // objectName of the open menu's column of entries.
    QString menuKey;
    bool operator==(const MenuSelectorLook&) const = default;
};

// The menu's measures, worked out from the look and the labels.
struct MenuSelectorGeometry {
    int width = 0;        // w: the menu is exactly this wide
    int rowHeight = 32;   // h
    QMargins padding;     // P
    int spacing = 0;      // g
    int maxHeight = 360;  // H
    int entryWidth = 0;   // e
    int rows = 0;         // r
    QPoint offset;        // from the anchor
};

class MenuSelectorMenu;

// What MenuSelector<T> is built on; it works with item indexes.
class MenuSelectorBase : public QWidget {
    Q_OBJECT
public:
    explicit MenuSelectorBase(QWidget* parent = nullptr);
    ~MenuSelectorBase() override;

    AppButton* trigger() const { return trigger_; }
    QString label() const { return label_; }
    // true when onSelected is given and there are at least 2 items.
    bool canOpen() const { return canPick_ && labels_.size() >= 2; }
    bool isMenuOpen() const;
    void openMenu();
    void closeMenu();
    // The open menu, or none; its entries are "menu-selector-item-<item index>".
    QWidget* menu() const;
    QWidget* menuContent() const;

    // Indexes into the items, in the order the menu lists them.
    QList<int> entryOrder() const;
    // The item repeated as the panel's header, -1 when there is none.
    int headerItem() const;
    MenuSelectorGeometry geometry() const;
    const MenuSelectorLook& look() const { return look_; }

    static QFont fittedStyle(const QWidget* context);
    // Measured regular and bold, so an entry keeps its size when it turns bold.
    static QSize measureLabel(const QString& text, const QFont& style);
    // Colour and font of a panel label or entry.
    static QColor panelColor(bool fitted, bool selected);
    static QFont panelFont(bool fitted, bool selected, const QFont& style, const QWidget* context);
    static ButtonStyle panelItemStyle(bool fitted, bool selected, const QSize& size, const QFont& style,
                                      const QWidget* context);
    // The base text style b of the entries.
    QFont baseTextStyle() const;

protected:
    // Re-syncs in place; closes an open menu after the frame when the items,
    // the selection, pinning, the row count or canOpen changed.
    void setBase(const QString& label, const QStringList& labels, const QList<bool>& selected, bool canPick,
                 const MenuSelectorLook& look);
    virtual void picked(int item) = 0;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MenuSelectorMenu;
    void syncTrigger();
    void toggle();
    void pick(int item);
    void menuClosed();

    QString label_;
    QStringList labels_;
    QList<bool> selected_;
    bool canPick_ = false;
    MenuSelectorLook look_;
    AppButton* trigger_;
    QLabel* triggerLabel_;
    PageMenuChevron* chevron_;
    FittedChevron* fittedChevron_;
    QWidget* tableGap_;
    QPointer<MenuSelectorMenu> menu_;
    bool closePending_ = false;
};

template <class T>
struct MenuSelectorItem {
    MenuSelectorItem(T value, QString label) : value(std::move(value)), label(std::move(label)) {}
    T value;
    QString label;
    bool operator==(const MenuSelectorItem&) const = default;
};

template <class T>
struct MenuSelectorParams {
    QString label;
    QList<MenuSelectorItem<T>> items;
    T selected{};
    // None disables the trigger.
    std::function<void(const T&)> onSelected;
    MenuSelectorLook look;
};

template <class T>
class MenuSelector : public MenuSelectorBase {
public:
    using Item = MenuSelectorItem<T>;
    using Params = MenuSelectorParams<T>;

    explicit MenuSelector(QWidget* parent = nullptr) : MenuSelectorBase(parent) {}
    explicit MenuSelector(const Params& params, QWidget* parent = nullptr) : MenuSelectorBase(parent)
    {
        setParams(params);
    }

    void setParams(const Params& params)
    {
        params_ = params;
        QStringList labels;
        QList<bool> selected;
        for (const Item& item : params.items) {
            labels.append(item.label);
            selected.append(item.value == params.selected);
        }
        setBase(params.label, labels, selected, static_cast<bool>(params.onSelected), params.look);
    }
    const Params& params() const { return params_; }

protected:
    void picked(int item) override
    {
        if (item >= 0 && item < params_.items.size() && params_.onSelected) {
            const auto onSelected = params_.onSelected;
            const T value = params_.items[item].value;
            onSelected(value);
        }
    }

private:
    Params params_;
};

} // namespace foundation
