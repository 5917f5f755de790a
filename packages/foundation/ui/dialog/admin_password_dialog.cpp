/*
 * Builds a six-digit password prompt from one invisible line edit with six painted boxes on top,
 * and returns the digits through the overlay. The line edit holds the text, cursor and selection,
 * and the boxes read them when they paint. User input passes through edited(), which filters it,
 * and then sync(), which updates the confirm button and repaints the boxes. Submitting copies the
 * password, empties the field and closes the overlay with the copy as its result, while hiding or
 * destroying the dialog also empties the field.
 */
#include "foundation/ui/dialog/admin_password_dialog.h"

#include "foundation/ui/dialog/kit_accessibility.h"

#include "foundation/core/admin_password.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/dialog/dialog_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace foundation {

namespace {
constexpr int digitCount = 6;
constexpr int inputHeight = 58;
constexpr QRgb ink = 0xFF222222;

// Compares against ASCII '0' to '9', so digits of other scripts and full-width digits are dropped,
// which QChar::isDigit() would let through. "1a2" becomes "12".
QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    return digits;
}
} // namespace

// One of the six boxes: shows a dot for an entered digit and marks the place
// of the next one while the input has the focus.
class PasswordDigitBox : public QWidget {
public:
    PasswordDigitBox(AdminPasswordDialog* dialog, int index) : QWidget(nullptr), dialog_(dialog), index_(index)
    {
        setObjectName(QStringLiteral("admin-password-digit-%1").arg(index));
        setCursor(Qt::IBeamCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    // With three digits entered, the boxes with index 0, 1 and 2 are filled.
    bool filled() const { return dialog_->field()->text().size() > index_; }
    bool marked() const { return dialog_->field()->hasFocus() && dialog_->currentPosition() == index_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::forWidget(this).colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel of inset puts the 1 wide outline on pixel centres, which keeps it sharp and
        // inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        p.fillPath(path, colors.surface);
        p.setPen(QPen(marked() ? withAlpha(colors.onSurface, 0.65) : colors.outline, 1));
        p.drawPath(path);
        if (filled()) {
            p.setPen(colors.onSurface);
            p.setFont(AppTheme::font(28, 600));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("•"));
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        dialog_->tapBox(index_);
    }

private:
    AdminPasswordDialog* dialog_;
    int index_;
};

AdminPasswordDialog::AdminPasswordDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("admin-password-dialog"));
    setMaximumWidth(520);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("admin-password-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A click anywhere in the dialog must leave the focus in the input.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body takes the width of the viewport, and scrolls vertically when the dialog gets less
    // height than it needs.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 3, 3, 3);  // clear of the rounded border
    outer->addWidget(scroll);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("admin-password-body"));
    body->setAutoFillBackground(false);
    // Watched for LayoutRequest, so that a change in the content's size reaches the dialog's own
    // size hint through the scroll area.
    body->installEventFilter(this);
    column_ = new QVBoxLayout(body);
    column_->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("请输入管理员密码"));
    title->setObjectName(QStringLiteral("app-dialog-title"));
    title->setFont(AppTheme::font(20, 600));
    column_->addWidget(new AppDialogHeader(title, nullptr, [this] { closeAppDialog(this); }));
    column_->addSpacing(28);

    inputArea_ = new QWidget;
    inputArea_->setObjectName(QStringLiteral("admin-password-input"));
    inputArea_->setFixedHeight(inputHeight);
    inputArea_->installEventFilter(this);
    // The input sits under the boxes and covers the same area; only the boxes are seen.
    field_ = new QLineEdit(inputArea_);
    field_->setObjectName(QStringLiteral("admin-password-field"));
    field_->setAccessibleName(QStringLiteral("管理员密码，6位数字"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setFrame(false);
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    field_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                Qt::ImhSensitiveData | Qt::ImhHiddenText);
    field_->setFont(AppTheme::font(28));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: transparent;"
                                         " selection-background-color: transparent; selection-color: transparent; }"));
    field_->installEventFilter(this);
    for (int i = 0; i < digitCount; ++i) {
        auto* box = new PasswordDigitBox(this, i);
        // The hidden input carries the accessible name; the boxes only draw it.
        hideFromAccessibility(box);
        // Parented after the field was created, so the boxes stack above it and receive the
        // clicks.
        box->setParent(inputArea_);
        boxes_.append(box);
    }
    column_->addWidget(inputArea_);
    column_->addSpacing(32);

    submit_ = new AppButton(QStringLiteral("确认"));
    submit_->setObjectName(QStringLiteral("admin-password-submit"));
    submit_->setRound(true);
    {
        const ColorScheme& colors = AppTheme::forWidget(this).colors();
        const QColor secondary = colors.secondary;
        const QColor disabledText = withAlpha(colors.onSurface, 0.38);
        ButtonStyle style;
        style.textStyle = [](InteractionStates) { return AppTheme::font(16, 500); };
        style.padding = QMargins(26, 12, 26, 12);
        style.minimumSize = QSize(84, 44);
        style.side = [](InteractionStates) -> std::optional<BorderSide> { return std::nullopt; };
        style.shape = ButtonShape{ButtonShape::Stadium, 0};
        style.background = [secondary](InteractionStates s) {
            return s.testFlag(InteractionState::Disabled) ? withAlpha(secondary, 0.22) : secondary;
        };
        style.foreground = [disabledText](InteractionStates s) {
            return s.testFlag(InteractionState::Disabled) ? disabledText : QColor::fromRgba(ink);
        };
        // The order of the tests is the priority: disabled hides every tint, and pressed wins over
        // hovered or focused.
        style.overlay = [](InteractionStates s) {
            if (s.testFlag(InteractionState::Disabled)) {
                return QColor(Qt::transparent);
            }
            if (s.testFlag(InteractionState::Pressed)) {
                return withAlpha(QColor::fromRgba(ink), 0.16);
            }
            const bool lit = s.testFlag(InteractionState::Hovered) || s.testFlag(InteractionState::Focused);
            return lit ? withAlpha(QColor::fromRgba(ink), 0.08) : QColor(Qt::transparent);
        };
        submit_->setStyleOverride(style);
    }
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addStretch(1);
    footer->addWidget(submit_);
    column_->addLayout(footer);
    scroll->setWidget(body);

    // textEdited fires for user input only, not for setText(), so the correction made inside
    // edited() does not call it again.
    connect(field_, &QLineEdit::textEdited, this, &AdminPasswordDialog::edited);
    connect(field_, &QLineEdit::returnPressed, this, &AdminPasswordDialog::submit);
    connect(field_, &QLineEdit::cursorPositionChanged, this, &AdminPasswordDialog::sync);
    connect(field_, &QLineEdit::selectionChanged, this, &AdminPasswordDialog::sync);
    // The overlay gives the opening focus to the input, not to the close button.
    setFocusProxy(field_);
    // Sets the first margins. resizeEvent() calls setCompact() only when the mode changes, and
    // compact_ already starts as false, so a wide dialog would otherwise never get its padding.
    setCompact(false);
    sync();
}

// The child widgets still exist here, because QWidget's destructor deletes them after this body
// has run.
AdminPasswordDialog::~AdminPasswordDialog() { forget(); }

QSize AdminPasswordDialog::sizeHint() const
{
    // Measures the scrolled body rather than the scroll area, whose own hint does not follow the
    // full content height. The 6 added below is the outer layout's margin of 3 at top and bottom.
    const QSize inner = static_cast<QScrollArea*>(layout()->itemAt(0)->widget())->widget()->sizeHint();
    return {520, inner.height() + 6};
}

int AdminPasswordDialog::currentPosition() const
{
    // A selection marks the digit about to be replaced, so its start counts rather than the
    // cursor, which may sit at its end. With six digits and the cursor at 6, the clamp keeps the
    // mark on the last box, 5.
    const int at = field_->hasSelectedText() ? field_->selectionStart() : field_->cursorPosition();
    return std::clamp(at, 0, digitCount - 1);
}

void AdminPasswordDialog::edited(const QString& after)
{
    // Digits only, at most six: other characters are dropped, and a digit
    // typed into a full input is refused.
    QString kept = digitsOf(after);
    // Counts only the digits left of the cursor, so dropped characters do not shift it: with
    // "12a3" and the cursor after the "a", the result is 2.
    int cursor = static_cast<int>(digitsOf(after.left(field_->cursorPosition())).size());
    if (kept.size() > digitCount) {
        // If the field was already full, the whole edit is undone: typing 7 after the 3 of
        // "123456" gives "1237456", which goes back to "123456" with the cursor at 4. If it was
        // not full, as when "3456789" is pasted after "12", the first six digits are kept.
        if (accepted_.size() >= digitCount) {
            kept = accepted_;
            cursor = std::min(cursor, digitCount);
        } else {
            kept.truncate(digitCount);
        }
    }
    // setText() moves the cursor to the end, so it is called only when something was dropped, and
    // the cursor is put back afterwards. The limit matters after truncation, when the counted
    // cursor can lie beyond the sixth digit.
    if (kept != after) {
        field_->setText(kept);
        field_->setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
    }
    accepted_ = kept;
    sync();
}

void AdminPasswordDialog::sync()
{
    const bool valid = isAdminPassword(field_->text());
    // The button receives an action only while the text passes the password check, and an empty
    // function otherwise.
    submit_->setOnPressed(valid ? std::function<void()>([this] { submit(); }) : std::function<void()>());
    // The boxes keep no copy of the text or cursor, so a repaint is all they need to catch up.
    for (PasswordDigitBox* box : boxes_) {
        box->update();
    }
}

void AdminPasswordDialog::submit()
{
    // Enter calls this directly whatever the button's state, so the check is repeated here.
    // submitted_ lets only the first valid submission through.
    if (submitted_ || !isAdminPassword(field_->text())) {
        return;
    }
    submitted_ = true;
    // Copied before forget() empties the field. It must travel as a QString, the exact type
    // showAdminPasswordDialog() looks for in the std::any.
    const QString password = field_->text();
    forget();
    closeAppDialog(this, password);
}

void AdminPasswordDialog::tapBox(int index)
{
    field_->setFocus(Qt::MouseFocusReason);
    const int length = static_cast<int>(field_->text().size());
    // With "123" entered, tapping box 1 selects the "2", while tapping box 5 puts the cursor at 3,
    // the next free place, so no gap can arise.
    if (length > index) {
        field_->setSelection(index, 1);  // typing replaces this digit
    } else {
        field_->setCursorPosition(length);
    }
    sync();
}

void AdminPasswordDialog::forget()
{
    // setText, unlike clear(), also drops the undo history that holds the digits.
    if (field_ != nullptr) {
        field_->setText(QString());
    }
    // Holds the same digits as the field, so it has to be emptied with it.
    accepted_.clear();
}

void AdminPasswordDialog::setCompact(bool compact)
{
    compact_ = compact;
    const int padding = compact ? 20 : 32;
    column_->setContentsMargins(padding, padding, padding, padding);
    inputArea_->update();
    // The gap between the boxes depends on compact_, but the input area's size may stay the same
    // and then Qt sends no resize. A resize event made here and passed straight to the filter lays
    // the boxes out again.
    QResizeEvent relayout(inputArea_->size(), inputArea_->size());
    eventFilter(inputArea_, &relayout);
}

void AdminPasswordDialog::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = AppTheme::forWidget(this).colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, colors.surface);
    p.setPen(QPen(colors.outlineVariant, 1));
    p.drawPath(path);
}

void AdminPasswordDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width that counts is the dialog's own, which the overlay may make smaller than the
    // preferred 520.
    const bool compact = width() < 440;
    if (compact != compact_) {
        setCompact(compact);
    }
}

void AdminPasswordDialog::hideEvent(QHideEvent* event)
{
    // Closing by any means forgets the digits.
    forget();
    QWidget::hideEvent(event);
}

bool AdminPasswordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == inputArea_ && event->type() == QEvent::Resize) {
        const int gap = compact_ ? 10 : 20;
        const int width = inputArea_->width();
        field_->setGeometry(inputArea_->rect());
        // Five gaps are taken off before dividing. At the full width of 520 the area is 520 - 6 -
        // 64 = 450, so each box gets (450 - 100) / 6 = 58, matching its height. The max() avoids
        // negative widths in a very narrow area.
        const int each = std::max(0, (width - gap * (digitCount - 1)) / digitCount);
        for (int i = 0; i < digitCount; ++i) {
            boxes_[i]->setGeometry(i * (each + gap), 0, each, inputHeight);
            boxes_[i]->raise();
        }
    } else if (event->type() == QEvent::LayoutRequest && watched->objectName() == QStringLiteral("admin-password-body")) {
        updateGeometry();  // the overlay sizes the dialog to its content again
    } else if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The mark for the next digit shows only while the field has the focus, so gaining or
        // losing it needs a repaint.
        sync();
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> showAdminPasswordDialog(QWidget* context)
{
    // Started in a statement of its own: g++ 12 destroys a braced temporary in a co_await twice.
    auto showing = showAppOverlayAny(
        context, [] { return new AdminPasswordDialog; },
        OverlayOptions{.barrierColor = std::nullopt, .barrierDismissible = true, .bareCard = true, .place = {}});
    // The task can only be moved, hence std::move. This coroutine stays suspended until the
    // overlay has closed.
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null for an empty or differently typed result instead of
    // throwing, so a dialog closed without a password ends up as nullopt.
    if (const QString* password = std::any_cast<QString>(&answer)) {
        co_return *password;
    }
    co_return std::nullopt;
}

} // namespace foundation

#include "moc_admin_password_dialog.cpp"
