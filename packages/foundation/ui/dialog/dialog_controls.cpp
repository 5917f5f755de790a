/*
 * Builds the title bar and buttons that dialogs, toolbars and table rows share, by configuring
 * AppButton and plain Qt layouts. Callbacks are moved into the buttons, so a press runs the
 * caller's code and nothing here closes a dialog itself. Object names and the confirm mark set
 * here are read by openingFocus when it picks a dialog's first focus.
 */
#include "foundation/ui/dialog/dialog_controls.h"

#include "foundation/ui/dialog/keyboard_focus.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>

namespace foundation {

AppDialogHeader::AppDialogHeader(QWidget* title, QWidget* leading, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("app-dialog-header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (leading != nullptr) {
        row->addWidget(leading);
    }
    // One item must stretch, the title or an empty stretch; otherwise the close button would not
    // stay at the right edge.
    if (title != nullptr) {
        row->addWidget(title, 1);
    } else {
        row->addStretch(1);
    }
    row->addSpacing(12);
    close_ = AppButton::iconButton(kitGlyphIcon(KitGlyph::Close), QStringLiteral("关闭"));
    // openingFocus skips this exact name, so a dialog whose only stop is the close button opens
    // with no control focused.
    close_->setObjectName(QStringLiteral("app-dialog-close"));
    close_->setToolTip(QStringLiteral("关闭"));
    close_->setAccessibleName(QStringLiteral("关闭"));
    close_->setPadding(QMargins(6, 6, 6, 6));
    close_->setConstraints(QSize(32, 32), QSize(32, 32));
    close_->setFixedSize(32, 32);
    close_->setOnPressed(std::move(onClose));
    row->addWidget(close_);
}

QLabel* AppDialogHeader::titleText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("app-dialog-title"));
    // QLabel's default would render text that looks like HTML as markup; this shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::current().dialogTitleFont());
    return label;
}

DialogActionButton::DialogActionButton(const QString& label, std::function<void()> onPressed, const QString& type,
                                       bool filled, bool busy, QWidget* parent)
    : AppButton(label, parent)
{
    setType(type);
    // Also matters to focus: with no input field or marked confirm button, openingFocus takes the
    // first button that is not plain.
    setPlain(!filled);
    setRound(true);
    setLoading(busy);
    ButtonStyle style;
    style.textStyle = [](InteractionStates) { return AppTheme::font(14, 500); };
    // 64 by 32, wider when the label needs it: a label of four characters
    // would otherwise touch the rounded ends.
    style.minimumSize = QSize(64, 32);
    style.maximumSize = QSize(QWIDGETSIZE_MAX, 32);
    style.padding = QMargins(12, 0, 12, 0);
    style.shape = ButtonShape{ButtonShape::Stadium, 0};
    setStyleOverride(style);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    setOnPressed(std::move(onPressed));
}

ActionButton::ActionButton(const QString& label, std::function<void()> onPressed, Options options, QWidget* parent)
    : AppButton(label, parent)
{
    ButtonStyle style;
    style.textStyle = [](InteractionStates) { return AppTheme::font(12, 500); };
    style.minimumSize = QSize(54, 30);
    style.padding = QMargins(10, 8, 10, 8);
    setStyleOverride(style);
    setButtonIconSize(16);
    setOptions(options);
    setOnPressed(std::move(onPressed));
}

// Sets every option each time, so a repeated call leaves nothing of the former look: default
// options drop an earlier icon, and a loading state ends. With type "default" and danger true, the
// type becomes "danger".
void ActionButton::setOptions(const Options& options)
{
    setType(options.danger ? QStringLiteral("danger") : options.type);
    setPlain(!options.solid);
    setRound(false);
    setLoading(false);
    setIcon(options.icon);
    updateGeometry();
}

QList<QWidget*> dialogActions(std::function<void()> onConfirm, bool busy, const QString& type)
{
    // Made without a parent, so the caller has to place it in a layout or own it.
    auto* confirm = new DialogActionButton(QStringLiteral("确认"), std::move(onConfirm), type, true, busy);
    confirm->setObjectName(QStringLiteral("dialog-confirm"));
    markConfirmButton(confirm);
    return {confirm};
}

} // namespace foundation

#include "moc_dialog_controls.cpp"
