#pragma once

// Menu overlays in the app's menu look: AppMenuSurface is the surface of any
// custom menu overlay; AppMenu is the kit's drop-down menu of entries, a popup
// that opens below its anchor. Keyboard: Up/Down move, Enter picks, Esc closes.

#include "foundation/ui/menu/app_menu_style.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace foundation {

class AppButton;

class AppMenuSurface : public QWidget {
    Q_OBJECT
public:
    explicit AppMenuSurface(QWidget* parent = nullptr);
    // The content of the overlay; the surface keeps its padding around it.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_ = nullptr;
};

struct AppMenuEntry {
    QString label;
    QIcon icon;
    bool enabled = true;
    bool selected = false;
    // Overrides the menu style's entry look when given.
    std::optional<ButtonStyle> style;
    // objectName of the entry; "app-menu-item-<index>" when empty.
    QString key;
    // Shown in the entry instead of the label when given (made anew on every sync).
    std::function<QWidget*(QWidget* parent)> content = {};
    // False: the icon is a picture in its own colours (a logo), not a mask to tint.
    bool tintIcon = true;
};

class AppMenu : public QWidget {
    Q_OBJECT
public:
    explicit AppMenu(QWidget* anchor);

    // Re-syncs the entries in place: existing entry widgets are kept.
    void setEntries(const QList<AppMenuEntry>& entries);
    int count() const { return static_cast<int>(items_.size()); }
    AppButton* item(int index) const;
    void setMinimumMenuWidth(int width) { minimumWidth_ = width; }

    // Opens below the anchor, `gap` pixels under its bottom-left corner (above
    // it when only there is room), and focuses the selected entry (else the
    // first enabled one), scrolled into view. A menu taller than the room on
    // the screen takes the larger side and scrolls.
    void popup(int gap = 0);
    bool isOpen() const { return isVisible(); }

    // Space kept around the surface for its shadow.
    static constexpr int shadowMargin = 10;

signals:
    void triggered(int index);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void moveFocus(int from, int step);

    QWidget* anchor_;
    AppMenuSurface* surface_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QList<AppButton*> items_;
    QList<AppMenuEntry> entries_;
    int minimumWidth_ = 0;
};

} // namespace foundation
