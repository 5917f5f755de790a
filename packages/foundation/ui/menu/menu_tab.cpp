/*
 * Draws a row of equally sized tab buttons on a rounded surface and tracks which one is current.
 * setTabs() brings the buttons in line with a list of titles, and a click on one runs through
 * tapped() to setCurrentIndex() and then to the optional callback. The buttons hold no selection
 * of their own: they read the strip's current index when they paint, so a change of index has to
 * repaint them. Colours are also read at paint time, which lets a palette change take effect with
 * a plain repaint.
 */
#include "foundation/ui/menu/menu_tab.h"

#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace foundation {

namespace {

// One tab, tied to a fixed position in the strip. It has no Q_OBJECT because it adds no signals or
// slots; the strip connects to the inherited clicked signal.
class TabButton : public QAbstractButton {
public:
    TabButton(MenuTab* strip, int index) : QAbstractButton(strip), strip_(strip), index_(index)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Requests a repaint when the pointer enters or leaves, which the underMouse() branch of
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        setFixedSize(MenuTab::tabWidth, MenuTab::tabHeight);
        setAccessibleRole(this, QAccessible::PageTab);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forWidget(this);
        const bool selected = strip_->currentIndex() == index_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors().secondary);
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        } else if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(theme.text(), isDown() ? 0.12 : 0.06));
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        if (hasFocus()) {
            // The half-pixel inset centres the one-pixel pen inside the widget, so the focus ring
            // is not cut off at the edges.
            p.setPen(QPen(withAlpha(theme.text(), 0.6), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
        QColor ink = QColor::fromRgba(0xFF222222);
        if (!selected) {
            ink = theme.isLight() ? QColor::fromRgba(0xFF666666) : theme.colors().onSurfaceVariant;
        }
        p.setPen(ink);
        p.setFont(AppTheme::font(16, selected ? 600 : 400));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // click() emits clicked, so the keyboard takes the same path through tapped() as the
            // mouse.
            click();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int step = event->key() == Qt::Key_Left ? -1 : 1;
            // Arrows move the focus and leave the selection alone until the tab is pressed. At
            // either end tab() returns null and the key is swallowed without effect.
            if (QAbstractButton* next = strip_->tab(index_ + step)) {
                next->setFocus(Qt::TabFocusReason);
            }
            return;
        }
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

private:
    MenuTab* strip_;
    int index_;
};

} // namespace

MenuTab::MenuTab(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::PageTabList);
}

void MenuTab::setTabs(const QStringList& tabs)
{
    tabs_ = tabs;
    // Buttons go from the end, so those that stay keep the index they captured when they were
    // created.
    while (buttons_.size() > tabs.size()) {
        delete buttons_.takeLast();
    }
    for (int i = 0; i < tabs.size(); ++i) {
        if (i == buttons_.size()) {
            auto* button = new TabButton(this, i);
            button->setObjectName(QStringLiteral("menu-tab-%1").arg(i));
            // Tabs sit inside a margin of 5: the tab at index 2 starts at 5 + 2 * 138 = 281.
            button->move(5 + i * tabWidth, 5);
            connect(button, &QAbstractButton::clicked, this, [this, i] { tapped(i); });
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            button->show();
            buttons_.append(button);
        }
        buttons_[i]->setText(tabs[i]);
        buttons_[i]->setAccessibleName(tabs[i]);
        setAccessibleSelected(buttons_[i], i == current_);
    }
    setFixedSize(sizeHint());
    update();
}

void MenuTab::setCurrentIndex(int index)
{
    // Setting the current index again or passing one outside the titles does nothing, so
    // currentChanged reports real changes only.
    if (index == current_ || index < 0 || index >= tabs_.size()) {
        return;
    }
    current_ = index;
    for (int i = 0; i < buttons_.size(); ++i) {
        setAccessibleSelected(buttons_[i], i == current_);
        buttons_[i]->update();
    }
    emit currentChanged(index);
}

QAbstractButton* MenuTab::tab(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void MenuTab::tapped(int index)
{
    // The index changes first, so the callback already sees the new currentIndex(). The callback
    // also runs for a tap on the tab that is already current, where currentChanged stays silent.
    setCurrentIndex(index);
    if (onTap_) {
        onTap_(index);
    }
}

// The extra 10 is the margin of 5 on both sides: three tabs give 3 * 138 + 10 = 424 by 44.
QSize MenuTab::sizeHint() const { return QSize(static_cast<int>(tabs_.size()) * tabWidth + 10, tabHeight + 10); }

void MenuTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::forWidget(this).colors().surface);
    p.drawRoundedRect(QRectF(rect()), 5, 5);
}

void MenuTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace foundation

#include "moc_menu_tab.cpp"
