/*
 * Offers a drop-down of suggestions under a text field, and a dialog for adding accounts to the
 * saved list. Typing waits out a debounce and focusing the field searches at once; runSearch then
 * stores the options, and the panel redraws its rows from the core's state. The rows hold no
 * decisions of their own: clicks go back to the core by index, and keys come in through an event
 * filter on the field's input. A generation counter, raised by each new search and each hide,
 * discards answers that arrive late. The panel is parented to the dialog layer or the window, so
 * the core moves, hides and deletes it itself.
 */
#include "finance/ui/ledger/flow_autocomplete.h"

#include "foundation/ui/layout/see_through_scroll.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/layout/elided_label.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/line_icons.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "finance/ui/ledger/ledger_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace finance {

using foundation::AppMenuStyle;
using foundation::AppTheme;
using foundation::DomainId;

namespace {

QColor mutedText(const QWidget* context) { return AppTheme::forWidget(context).colors().onSurfaceVariant; }

// HexArgb keeps the alpha, which Qt style sheets read in the same order: 0xFF222222 becomes
// "#ff222222".
QString colorCss(const QColor& color) { return color.name(QColor::HexArgb); }

// The red bin of an armed row.
QPixmap redBin(bool light, qreal ratio)
{
    const QColor red = QColor::fromRgba(light ? 0xFFD32F2F : 0xFFFF5252);
    QPixmap pixmap = foundation::deleteIcon().pixmap(QSize(20, 20), ratio);
    QPainter p(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colour, so the fill below tints the drawn
    // strokes and leaves the transparent parts clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), red);
    return pixmap;
}

// The cover of an armed or deleting row: the menu surface at 0.82 over the texts.
class RowCover : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor surface = AppMenuStyle::of(this).menuSurface();
        surface.setAlphaF(0.82);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(box, surface);
    }
};

} // namespace

// One option: title over detail, a hover and a highlight background, and the
// cover of an armed or deleting row.
class FlowOptionRow : public QWidget {
public:
    FlowOptionRow(FlowAutocompleteCore* owner, int index, const FlowOptionDescription& description, QWidget* parent)
        : QWidget(parent), owner_(owner), index_(index)
    {
        // The name joins the field's prefix and the option's id, so it follows the option and not
        // its position in the list.
        setObjectName(owner->keyPrefix_ + QLatin1Char('-') + description.id.value());
        // A row that took the focus would send FocusOut to the field, and that hides the panel
        // before the click is handled.
        setFocusPolicy(Qt::NoFocus);
        // Hover tracking repaints the row when the pointer enters or leaves; paintEvent relies on
        // this because it reads underMouse().
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 6, 10, 6);
        column->setSpacing(2);
        title_ = new foundation::ElidedLabel(this);
        title_->setFullText(description.title);
        detail_ = new foundation::ElidedLabel(this);
        detail_->setFullText(description.detail);
        for (QLabel* label : {static_cast<QLabel*>(title_), static_cast<QLabel*>(detail_)}) {
            label->setFocusPolicy(Qt::NoFocus);
            // The labels let the mouse through, so press and release both land on the row itself.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        cover_ = new RowCover(this);
        // The cover lies over the whole row but must not catch the mouse: the confirming click on
        // an armed row still has to reach mouseReleaseEvent.
        cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* coverRow = new QHBoxLayout(cover_);
        coverRow->setContentsMargins(0, 0, 0, 0);
        bin_ = new QLabel(cover_);
        bin_->setAccessibleName(QStringLiteral("删除常用账号"));
        bin_->setObjectName(objectName() + QStringLiteral("-delete"));
        spinner_ = new foundation::AppSpinner(cover_);
        spinner_->setFixedSize(18, 18);
        spinner_->setStrokeWidth(2);
        coverRow->addWidget(bin_, 0, Qt::AlignCenter);
        coverRow->addWidget(spinner_, 0, Qt::AlignCenter);
        cover_->hide();
        sync(false, false, false);
    }

    // Applies the state that the panel passes in and re-reads the theme's colours. Deleting wins
    // over armed: an armed row shows the cover with the bin, a deleting one the cover with the
    // spinner, and any other row no cover.
    void sync(bool highlighted, bool armed, bool deleting)
    {
        highlighted_ = highlighted;
        const AppMenuStyle style = AppMenuStyle::of(this);
        const bool light = style.light();
        QFont title = style.naturalTextStyle();
        title_->setFont(title);
        title_->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(QColor::fromRgba(light ? 0xFF222222
                                                                                               : 0xFFFFFFFF))));
        detail_->setFont(AppTheme::font(12));
        detail_->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(mutedText(this))));
        cover_->setVisible(armed || deleting);
        bin_->setVisible(armed && !deleting);
        bin_->setPixmap(redBin(light, devicePixelRatioF()));
        spinner_->setVisible(deleting);
        update();
    }

    bool highlighted() const { return highlighted_; }

protected:
    // The cover is in no layout, so it has to follow the row's size by hand.
    void resizeEvent(QResizeEvent*) override { cover_->setGeometry(rect()); }

    void paintEvent(QPaintEvent*) override
    {
        const AppMenuStyle style = AppMenuStyle::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 6, 6);
        // The highlight wins over the hover, so the row that Enter would take stays recognisable
        // under the pointer.
        if (highlighted_) {
            p.fillPath(box, style.selectedBackground());
        } else if (underMouse()) {
            p.fillPath(box, style.hoverBackground());
        }
    }

    // Accepting the press makes this row the receiver of the matching release, where the click is
    // decided.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the row before letting go cancels the click.
        if (!rect().contains(event->position().toPoint())) {
            return;
        }
        if (event->button() == Qt::LeftButton) {
            owner_->rowClicked(index_);
        } else if (event->button() == Qt::RightButton) {
            owner_->rowRightClicked(index_);
        }
    }

private:
    FlowAutocompleteCore* owner_;
    // Position in the owner's options_. It stays right because the panel rebuilds its rows
    // whenever the ids or their order change.
    int index_;
    bool highlighted_ = false;
    foundation::ElidedLabel* title_;
    foundation::ElidedLabel* detail_;
    QWidget* cover_;
    QLabel* bin_;
    foundation::AppSpinner* spinner_;
};

// The panel under the field: the empty text, or a header and the rows.
class FlowAutocompletePanel : public QWidget {
public:
    explicit FlowAutocompletePanel(FlowAutocompleteCore* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        setObjectName(owner->keyPrefix_ + QStringLiteral("-options"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(4);
        caption_ = new QLabel(this);
        caption_->setObjectName(objectName() + QStringLiteral("-caption"));
        caption_->setContentsMargins(4, 2, 4, 2);
        column->addWidget(caption_);
        scroll_ = new QScrollArea(this);
        scroll_->setFocusPolicy(Qt::NoFocus);
        scroll_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
        scroll_->setFrameShape(QFrame::NoFrame);
        // The list takes the viewport's width, so long texts are elided in their labels instead of
        // scrolling sideways.
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        foundation::seeThroughScroll(scroll_);
        column->addWidget(scroll_);
    }

    // Brings the panel in line with the owner's options, highlight, armed and deleting ids. Call
    // it after changing any of these; the panel does not watch them.
    void sync()
    {
        const auto& options = owner_->options_;
        caption_->setFont(AppTheme::font(12));
        caption_->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(mutedText(this))));
        if (options.isEmpty()) {
            caption_->setText(owner_->emptyText());
        } else {
            caption_->setText(owner_->manualEntry_ ? QStringLiteral("选择关联记录，或按回车手动添加交易号")
                                                   : QStringLiteral("常用账号 · 右键删除"));
        }
        // Rows are rebuilt only when the list itself changed.
        QList<QString> ids;
        for (const std::any& option : options) {
            ids.append(owner_->describe_(option).id.value());
        }
        // Compares ids in order. Moving the highlight or arming a row therefore keeps the same
        // widgets, along with the scroll position and the mouse press in progress.
        if (ids != shownIds_ || rows_.size() != options.size()) {
            shownIds_ = ids;
            // The row pointers go first, since deleting the old list widget below destroys the
            // rows they point to.
            rows_.clear();
            auto* list = new QWidget;
            auto* column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            for (int i = 0; i < options.size(); ++i) {
                auto* row = new FlowOptionRow(owner_, i, owner_->describe_(options[i]), list);
                column->addWidget(row);
                rows_.append(row);
            }
            // The stretch takes up spare height, so the rows stay packed at the top.
            column->addStretch(1);
            delete scroll_->takeWidget();
            scroll_->setWidget(list);
            foundation::seeThroughScroll(scroll_);
        }
        scroll_->setVisible(!options.isEmpty());
        for (int i = 0; i < rows_.size(); ++i) {
            // shownIds_, rows_ and the owner's options_ run in parallel here, so one index serves
            // all three.
            const QString id = shownIds_[i];
            rows_[i]->sync(i == owner_->highlighted_, owner_->armed_ && owner_->armed_->value() == id,
                           owner_->deleting_ && owner_->deleting_->value() == id);
        }
        fit();
    }

    // Sizes the panel to its content up to maxPanelHeight; beyond that the rows scroll. The 12 is
    // the column's top and bottom margins and the 4 its spacing, which counts only with rows
    // shown. With a caption of 20 and rows of 120, chrome is 36 and the panel 156 if the maximum
    // allows; without rows it is 32 and the scroll area gets 0.
    void fit()
    {
        const int rowsHeight = scroll_->widget() && !rows_.isEmpty() ? scroll_->widget()->sizeHint().height() : 0;
        const int chrome = 12 + caption_->sizeHint().height() + (rows_.isEmpty() ? 0 : 4);
        const int height = std::min(FlowAutocompleteCore::maxPanelHeight, chrome + rowsHeight);
        scroll_->setFixedHeight(std::max(0, height - chrome));
        setFixedHeight(height);
    }

    void scrollToHighlight()
    {
        if (owner_->highlighted_ >= 0 && owner_->highlighted_ < rows_.size()) {
            QWidget* row = rows_[owner_->highlighted_];
            // Half the spare viewport height as margin centres the row: a viewport of 200 and a
            // row of 40 give 80 above and 80 below. The maximum with 0 covers a row taller than
            // the viewport.
            const int margin = std::max(0, (scroll_->viewport()->height() - row->height()) / 2);
            scroll_->ensureWidgetVisible(row, 0, margin);
        }
    }

    // Gives null for an index outside the list.
    FlowOptionRow* row(int index) const { return rows_.value(index); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppMenuStyle style = AppMenuStyle::of(this);
        const foundation::MenuShape shape = style.shape();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel inset puts a one-pixel border on whole pixels and keeps it inside the
        // widget.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), shape.radius, shape.radius);
        p.fillPath(box, style.menuSurface());
        p.setPen(QPen(shape.border.color, std::max<qreal>(1, shape.border.width)));
        p.drawPath(box);
    }

    // Nothing here takes the focus: a click leaves the caret in the field.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    FlowAutocompleteCore* owner_;
    QLabel* caption_;
    QScrollArea* scroll_;
    QList<FlowOptionRow*> rows_;
    QList<QString> shownIds_;
};

// Builds the field through fieldBuilder, then filters its input's events. The controller comes
// last because binding it needs field_. Without a timer passed in, a Qt one-shot timer is used.
FlowAutocompleteCore::FlowAutocompleteCore(QString keyPrefix, foundation::TextController* controller, Search search,
                                           Select onSelected, Describe describe, Delete onDelete, bool manualEntry,
                                           const FieldBuilder& fieldBuilder,
                                           std::unique_ptr<foundation::OneShotTimer> timer, QWidget* parent)
    : QWidget(parent), keyPrefix_(std::move(keyPrefix)), search_(std::move(search)),
      onSelected_(std::move(onSelected)), describe_(std::move(describe)), onDelete_(std::move(onDelete)),
      manualEntry_(manualEntry),
      timer_(timer ? std::move(timer) : std::make_unique<foundation::QtOneShotTimer>())
{
    setObjectName(keyPrefix_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    field_ = fieldBuilder(this);
    layout->addWidget(field_);
    setFocusProxy(field_);
    field_->input()->installEventFilter(this);
    setController(controller);
}

// Cancels the pending search and deletes the panel, which the field's own child clean-up would not
// reach.
FlowAutocompleteCore::~FlowAutocompleteCore()
{
    timer_->cancel();
    // The panel lives under the window, not under the field.
    delete panel_;
}

// Swaps the text source; null is allowed and leaves the field's own text in use. The old
// controller is disconnected first, so its later changes no longer start searches here.
void FlowAutocompleteCore::setController(foundation::TextController* controller)
{
    if (controller_) {
        disconnect(controller_, nullptr, this, nullptr);
    }
    controller_ = controller;
    // Starting from the present text keeps a change signal without a real edit from counting as
    // typing.
    lastText_ = controller ? controller->text() : QString();
    if (controller) {
        // Binding twice (the builder may have bound it already) changes nothing.
        foundation::bindTextController(field_, controller);
        connect(controller, &foundation::TextController::changed, this, &FlowAutocompleteCore::textChanged);
    }
}

QWidget* FlowAutocompleteCore::panel() const { return panelShown() ? panel_.data() : nullptr; }

bool FlowAutocompleteCore::panelShown() const { return panel_ && panel_->isVisible(); }

// Turns an edit into a delayed search. lastText_ is updated even when no search follows, so the
// same text is not taken for a new edit later.
void FlowAutocompleteCore::textChanged()
{
    if (!controller_ || controller_->text() == lastText_) {
        return;
    }
    lastText_ = controller_->text();
    // choose() is running and its callback is filling in the field; searching for that text would
    // reopen the panel.
    if (selecting_) {
        return;
    }
    // Text written by code while the field lacks the focus starts no search.
    if (field_->input()->hasFocus()) {
        // Hiding also cancels the waiting timer and outdates a running search, so of several quick
        // keystrokes just the last one searches.
        hidePanel();
        const QPointer<FlowAutocompleteCore> self(this);
        timer_->start(std::chrono::milliseconds(debounceMs), [self] {
            if (self) {
                static_cast<void>(self->runSearch());
            }
        });
    }
}

// Searches for the current text and shows the result. keepOpen is the refresh after a deletion: a
// failure then leaves the present list alone, and an empty result shows the empty text instead of
// closing the panel.
QCoro::Task<void> FlowAutocompleteCore::runSearch(bool keepOpen)
{
    timer_->cancel();
    const QString text = (controller_ ? controller_->text() : field_->text()).trimmed();
    // With manual entry there is nothing to look up for an empty field, so focusing it opens no
    // panel.
    if (manualEntry_ && text.isEmpty()) {
        co_return;
    }
    // The number identifies this search. If it takes 5, a hide makes the counter 6 and the next
    // search takes 7, so the answer to 5 is dropped whenever it arrives.
    const int generation = ++generation_;
    const QPointer<FlowAutocompleteCore> self(this);
    Options found;
    bool failed = false;
    try {
        found = co_await search_(text);
    } catch (...) {
        if (!self || keepOpen) {
            co_return;
        }
        failed = true;
    }
    // The wait may have outlived the widget, a newer search, the field's visibility or its focus.
    // self must be tested first, as the other checks read members.
    if (!self || generation != generation_ || !isVisible() || !field_->input()->hasFocus()) {
        co_return;
    }
    options_ = std::move(found);
    failed_ = failed;
    // With manual entry no row is preselected, so Enter stays with the field and its typed number.
    // Otherwise the first row is ready for Enter.
    highlighted_ = manualEntry_ ? -1 : 0;
    // Outside manual entry a failed search also ends here, since its option list is empty: the
    // panel closes without a message.
    if (options_.isEmpty() && !keepOpen && !manualEntry_) {
        hidePanel();
    } else {
        showPanel();
    }
}

// Besides hiding, this cancels the delayed search, outdates a running one and disarms the row.
// deleting_ is left alone because remove() still waits on that deletion and clears it itself.
void FlowAutocompleteCore::hidePanel()
{
    timer_->cancel();
    ++generation_;
    armed_.reset();
    if (panelShown()) {
        panel_->hide();
    }
}

void FlowAutocompleteCore::showPanel()
{
    if (!panel_) {
        // Over the dialog that holds the field, or over the window's page.
        QWidget* host = foundation::OverlayLayer::containing(this);
        // Created on first use and then kept. The field's window is the parent when no overlay
        // layer holds the field.
        panel_ = new FlowAutocompletePanel(this, host ? host : window());
        watchAncestors();
    }
    // Contents and height are set before the panel is placed and shown, so it does not appear with
    // old rows; raising puts it above its siblings.
    panel_->sync();
    place();
    panel_->show();
    panel_->raise();
}

// Puts the panel two pixels below the field, in the host's coordinates, at least minPanelWidth
// wide. mapTo needs the host to be an ancestor of the field.
void FlowAutocompleteCore::place()
{
    if (!panel_) {
        return;
    }
    QWidget* host = panel_->parentWidget();
    const QPoint corner = field_->mapTo(host, QPoint(0, field_->height() + 2));
    panel_->setFixedWidth(std::max(minPanelWidth, field_->width()));
    panel_->move(corner);
}

// Listens for moves and sizes from the field up to, but not including, the panel's host. When a
// container between them moves, say the content of a scroll area, the field's own position in its
// parent is unchanged and it gets no event. The walk passes through this widget too, which is how
// eventFilter learns of its hiding.
void FlowAutocompleteCore::watchAncestors()
{
    for (const QPointer<QWidget>& widget : watched_) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    watched_.clear();
    QWidget* host = panel_ ? panel_->parentWidget() : nullptr;
    for (QWidget* w = field_; w != nullptr && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
}

void FlowAutocompleteCore::rowClicked(int index)
{
    if (index < 0 || index >= options_.size()) {
        return;
    }
    const DomainId id = describe_(options_[index]).id;
    // An empty optional equals no id, so this stops clicks just on the row whose deletion is
    // running.
    if (deleting_ == id) {
        return;
    }
    // A right click arms a row and a left click then confirms. On a row that is not armed the same
    // left click chooses it.
    if (armed_ == id) {
        static_cast<void>(remove(index));
        return;
    }
    choose(index);
}

void FlowAutocompleteCore::rowRightClicked(int index)
{
    // Arming needs a delete callback and waits until a running deletion has ended.
    if (!onDelete_ || deleting_ || index < 0 || index >= options_.size()) {
        return;
    }
    const DomainId id = describe_(options_[index]).id;
    // A second right click disarms the row. As armed_ holds one id, arming another row disarms the
    // first.
    if (armed_ == id) {
        armed_.reset();
    } else {
        armed_ = id;
    }
    if (panel_) {
        panel_->sync();
    }
}

// Hands the option to onSelected_ and closes the panel once that succeeds. The index must be
// valid; both callers check it.
void FlowAutocompleteCore::choose(int index)
{
    // A copy, so the option survives if the callback causes options_ to be replaced.
    const std::any option = options_.at(index);
    selecting_ = true;
    try {
        onSelected_(option);
    } catch (...) {
        // Called from key and mouse handlers: the failure ends here, shown, and the panel stays.
        selecting_ = false;
        lastText_ = controller_ ? controller_->text() : lastText_;
        foundation::AppToast::error(this, foundation::failureMessage(std::current_exception()));
        return;
    }
    selecting_ = false;
    // Takes over whatever text the callback wrote, so a later signal with that text is not seen as
    // an edit.
    lastText_ = controller_ ? controller_->text() : lastText_;
    hidePanel();
}

// Deletes an armed option, one at a time. The row shows its spinner during the wait; afterwards it
// leaves the list, or on failure stays, disarmed, with the error in a toast.
QCoro::Task<void> FlowAutocompleteCore::remove(int index)
{
    if (!onDelete_ || deleting_ || index < 0 || index >= options_.size()) {
        co_return;
    }
    const std::any option = options_.at(index);
    const DomainId id = describe_(option).id;
    if (armed_ != id) {
        co_return;
    }
    armed_.reset();
    deleting_ = id;
    panel_->sync();
    const QPointer<FlowAutocompleteCore> self(this);
    std::exception_ptr failure;
    try {
        co_await onDelete_(option);
    } catch (...) {
        // The exception is kept rather than handled here, because the widget's survival must be
        // checked before any member is touched.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        Options kept;
        for (const std::any& other : options_) {
            // Filters by id and not by index: a search finished during the wait may have replaced
            // or reordered options_.
            if (!(describe_(other).id == id)) {
                kept.append(other);
            }
        }
        options_ = kept;
        // Keeps the highlight on a row: with three options and 2 highlighted, removing one leaves
        // two and moves it to 1. An emptied list gives 0, and -1 stays -1.
        if (highlighted_ > options_.size() - 1) {
            highlighted_ = std::max(0, static_cast<int>(options_.size()) - 1);
        }
        if (panelShown()) {
            // The local removal shows at once; this search then fetches the list again without
            // closing the panel.
            static_cast<void>(runSearch(true));
        }
    }
    deleting_.reset();
    if (panel_) {
        panel_->sync();
    }
    if (failure) {
        foundation::AppToast::error(this, foundation::failureMessage(failure));
    }
}

// Handles keys while the panel is shown. True means the key is used up; false lets it go on to the
// field.
bool FlowAutocompleteCore::handleKey(QKeyEvent* event)
{
    if (!panelShown()) {
        return false;
    }
    const bool repeat = event->isAutoRepeat();
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (repeat) {
            return false;
        }
        hidePanel();
        return true;
    }
    if (options_.isEmpty()) {
        return false;
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // Moving the highlight withdraws a pending deletion, so the next click on that row chooses
        // it again.
        armed_.reset();
        const int count = static_cast<int>(options_.size());
        // Up with no highlight goes to the last row. The formula below would give 1 for three
        // rows, as -2 wraps to 1.
        if (highlighted_ < 0 && key == Qt::Key_Up) {
            highlighted_ = count - 1;
        } else {
            // Wraps at both ends; adding count makes a negative remainder positive. With three
            // rows, Down from 2 gives 0, Up from 0 gives 2 and Down from -1 gives 0.
            highlighted_ = ((highlighted_ + (key == Qt::Key_Down ? 1 : -1)) % count + count) % count;
        }
        panel_->sync();
        const QPointer<FlowAutocompletePanel> panel = panel_;
        // Runs once control is back in the event loop, when rows just built can have their
        // geometry; nothing happens if the panel is gone by then.
        QTimer::singleShot(0, panel, [panel] { panel->scrollToHighlight(); });
        return true;
    }
    // Without a highlighted row Enter passes to the field, which manual entry depends on. A held
    // key does not choose repeatedly.
    if (highlighted_ < 0 || highlighted_ >= options_.size() || repeat) {
        return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is swallowed while any row is armed or the highlighted one is being deleted, so it
        // neither chooses nor confirms a deletion.
        if (armed_ || deleting_ == describe_(options_[highlighted_]).id) {
            return true;
        }
        choose(highlighted_);
        return true;
    }
    return false;
}

bool FlowAutocompleteCore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_->input()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (handleKey(static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::ShortcutOverride: {
            // Escape closes the panel before any shortcut of the page sees it.
            auto* key = static_cast<QKeyEvent*>(event);
            // Accepting the override makes Qt deliver Escape as an ordinary key press, and
            // handleKey then closes the panel.
            if (panelShown() && key->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // Focusing searches without the debounce, so the suggestions for the present text come
            // up at once.
            static_cast<void>(runSearch());
            break;
        case QEvent::FocusOut:
            hidePanel();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // A watched ancestor or the field moved or changed size, so the panel has to follow.
        if (panelShown()) {
            place();
        }
    } else if (event->type() == QEvent::Hide && watched == this) {
        // The panel is not a child of this widget and would otherwise stay on screen after the
        // field is hidden.
        hidePanel();
    }
    return QWidget::eventFilter(watched, event);
}

// The caption for an empty list. With manual entry it tells a failed search from one without
// matches; for saved accounts it tells an empty field from text that matches nothing.
QString FlowAutocompleteCore::emptyText() const
{
    if (manualEntry_) {
        return failed_ ? QStringLiteral("搜索失败，仍可手填交易号后回车") : QStringLiteral("没有匹配的流水，可手填交易号后回车");
    }
    const QString text = controller_ ? controller_->text() : field_->text();
    return text.trimmed().isEmpty() ? QStringLiteral("暂无常用账号") : QStringLiteral("没有匹配的常用账号");
}

FlowAutocomplete<FinanceFlowAccount>* flowAccountField(FinanceViewModel& finance, const QString& textKey,
                                                       foundation::TextController* controller,
                                                       std::function<void(const FinanceFlowAccount&)> onSelected,
                                                       FlowAutocompleteCore::FieldBuilder fieldBuilder,
                                                       QWidget* parent)
{
    // The closures below may run after the model is gone, so they hold a guarded pointer and test
    // it on each call.
    const QPointer<FinanceViewModel> model(&finance);
    FlowAutocomplete<FinanceFlowAccount>::Params params;
    params.keyPrefix = QStringLiteral("finance-flow-account-") + textKey;
    params.controller = controller;
    // coroutine-closure: kept alive by keepClosure
    params.search = foundation::keepClosure([model](QString text) -> QCoro::Task<QList<FinanceFlowAccount>> {
        if (!model) {
            // During a search runSearch catches this and shows no accounts; the same failure from
            // a deletion ends in a toast.
            throw foundation::ApiFailure(FinanceViewModel::writeRefusal);
        }
        co_return co_await model->flowAccounts(std::move(text));
    });
    params.onSelected = std::move(onSelected);
    // An account without a number gets a placeholder, so its row still has text in that place.
    params.describe = [](const FinanceFlowAccount& account) {
        return FlowOptionDescription{account.account.isEmpty() ? QStringLiteral("无账号") : account.account, account.id,
                                     account.name};
    };
    // coroutine-closure: kept alive by keepClosure
    params.onDelete = foundation::keepClosure([model](FinanceFlowAccount account) -> QCoro::Task<void> {
        if (!model) {
            throw foundation::ApiFailure(FinanceViewModel::writeRefusal);
        }
        co_await model->deleteFlowAccount(std::move(account));
    });
    params.fieldBuilder = std::move(fieldBuilder);
    return new FlowAutocomplete<FinanceFlowAccount>(std::move(params), parent);
}

// ---- FlowAccountOfferDialog ----

namespace {

// A check row: the box before the name and its account (or "无账号").
class OfferRow : public QCheckBox {
public:
    OfferRow(const FinanceFlowAccountPair& pair, QWidget* parent) : QCheckBox(parent)
    {
        // The checkbox itself has no text, as labels show it, so screen readers need the name set
        // here.
        setAccessibleName(pair.name);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        // The left margin of 30 clears the painted box, which spans 6 to 24.
        row->setContentsMargins(30, 6, 8, 6);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        name_ = new foundation::ElidedLabel(this);
        name_->setFullText(pair.name);
        account_ = new foundation::ElidedLabel(this);
        account_->setFullText(pair.account.isEmpty() ? QStringLiteral("无账号") : pair.account);
        account_->setFont(AppTheme::font(12));
        for (QLabel* label : {static_cast<QLabel*>(name_), static_cast<QLabel*>(account_)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        row->addLayout(column);
        setMinimumHeight(48);
    }

protected:
    // The whole row toggles, not just the area where the style expects its indicator and text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    QSize sizeHint() const override { return QSize(300, 48); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::forWidget(this);
        account_->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(theme.colors().onSurfaceVariant)));
        // Centres the 18-pixel box vertically: in a row of 48 it spans 15 to 33. The tick then
        // runs from (10, 24) through (13.5, 28) to (20, 20).
        const QRectF box(6, height() / 2.0 - 9, 18, 18);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(foundation::StatusColors::primary));
            p.drawRoundedRect(box, 3, 3);
            QPainterPath tick;
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7.5, box.bottom() - 5);
            tick.lineTo(box.right() - 4, box.top() + 5);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.setPen(QPen(theme.colors().onSurfaceVariant, 1.5));
            p.setBrush(Qt::NoBrush);
            // Half the pen's 1.5 width as inset keeps the outline within the same 18 pixels as the
            // filled box.
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
    }

private:
    foundation::ElidedLabel* name_;
    foundation::ElidedLabel* account_;
};

} // namespace

// Lists the pairs with every one chosen at first; chosen_ holds indices into entries_ in ascending
// order. The dialog's result is the chosen pairs on save, an empty list on skip, and no value when
// the close button is used.
FlowAccountOfferDialog::FlowAccountOfferDialog(QList<FinanceFlowAccountPair> entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries))
{
    setObjectName(QStringLiteral("finance-flow-account-offer"));
    setAccessibleName(QStringLiteral("加入常用账号"));
    setProperty("appDialogOwnSurface", true);
    setFixedWidth(dialogWidth);
    for (int i = 0; i < entries_.size(); ++i) {
        chosen_.append(i);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    auto* header = new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(QStringLiteral("加入常用账号？")),
                                                   nullptr, [this] { foundation::closeAppDialog(this); }, this);
    header->closeButton()->setObjectName(QStringLiteral("finance-flow-account-offer-close"));
    column->addWidget(header);
    auto* note = new QLabel(QStringLiteral("收支已保存。以下名称和账号尚未缓存，加入后可在输入时一键带入。"), this);
    note->setWordWrap(true);
    note->setFont(AppTheme::font(12));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(mutedText(this))));
    column->addWidget(note);
    for (int i = 0; i < entries_.size(); ++i) {
        auto* row = new OfferRow(entries_[i], this);
        row->setObjectName(QStringLiteral("finance-flow-account-offer-%1").arg(i));
        // Checked before the connection is made: toggled would otherwise run sync() while save_
        // has not been created yet.
        row->setChecked(true);
        connect(row, &QCheckBox::toggled, this, [this, i](bool on) {
            // Removing before appending rules out duplicates, and sorting restores the entry
            // order: unchecking 0 of 0, 1, 2 leaves 1, 2, and checking it again gives 1, 2, 0,
            // sorted to 0, 1, 2.
            chosen_.removeAll(i);
            if (on) {
                chosen_.append(i);
                std::sort(chosen_.begin(), chosen_.end());
            }
            sync();
        });
        column->addWidget(row);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* skip = foundation::AppButton::textButton(QStringLiteral("不加入"), this);
    skip->setObjectName(QStringLiteral("finance-flow-account-offer-skip"));
    skip->setOnPressed([this] { foundation::closeAppDialog(this, QList<FinanceFlowAccountPair>{}); });
    actions->addWidget(skip);
    auto* save = new foundation::DialogActionButton(QStringLiteral("加入"),
                                                    [this] { foundation::closeAppDialog(this, chosen()); },
                                                    QStringLiteral("primary"), true, false, this);
    save->setObjectName(QStringLiteral("finance-flow-account-offer-save"));
    // sync() casts save_ back to DialogActionButton, so nothing of another type may be stored
    // here.
    save_ = save;
    actions->addWidget(save);
    column->addLayout(actions);
    sync();
}

QList<FinanceFlowAccountPair> FlowAccountOfferDialog::chosen() const
{
    QList<FinanceFlowAccountPair> pairs;
    for (int index : chosen_) {
        pairs.append(entries_[index]);
    }
    return pairs;
}

void FlowAccountOfferDialog::sync()
{
    auto* save = static_cast<foundation::DialogActionButton*>(save_);
    // With nothing chosen the button gets an empty function and so has no action. Otherwise
    // chosen() is evaluated at the press, so it returns the boxes as they stand then.
    save->setOnPressed(chosen_.isEmpty() ? std::function<void()>()
                                         : std::function<void()>([this] { foundation::closeAppDialog(this, chosen()); }));
}

// Draws the rounded surface itself, matching the appDialogOwnSurface property set in the
// constructor.
void FlowAccountOfferDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(surface, AppTheme::forWidget(this).dialogBackground());
}

} // namespace finance
