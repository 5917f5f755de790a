/*
 * Wraps an AppTextField with a clear and a search button and forwards text to onSubmitted only on
 * an explicit action. sync() is the hub: it derives button visibility, colours, actions, the inner
 * field's params and the layout from params_ and the field's current text. It therefore runs after
 * each change to either, including edits, which arrive through textEdited. In compact mode the
 * buttons are a layout item after the field; otherwise placeButtons() positions them by hand over
 * the field's end, again on each resize.
 */
#include "foundation/ui/field/app_search_field.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_glyphs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>

namespace foundation {

namespace {

// The 28 px square is repeated in sync(), where the width of the button strip is computed from it;
// change both together.
AppButton* iconButton(KitGlyph glyph, const QString& name, const QString& key)
{
    auto* button = AppButton::iconButton(kitGlyphIcon(glyph, 18), name);
    button->setObjectName(key);
    button->setConstraints(QSize(28, 28), QSize(28, 28));
    button->setPadding(QMargins());
    button->setFixedSize(28, 28);
    return button;
}

constexpr int buttonGap = 6;

} // namespace

AppSearchField::AppSearchField(const AppSearchFieldParams& params, QWidget* parent)
    : QWidget(parent), params_(params), field_(new AppTextField({}, this)), buttons_(new QWidget(this)),
      clear_(iconButton(KitGlyph::Close, QStringLiteral("清空搜索"), QStringLiteral("app-search-clear"))),
      search_(iconButton(KitGlyph::Search, QStringLiteral("搜索"), QStringLiteral("app-search-submit")))
{
    setObjectName(QStringLiteral("app-search-field"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(field_, 1);
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    // The layout reparents both buttons to buttons_, so moving, resizing or raising that one
    // widget carries them along.
    buttonRow->addWidget(clear_);
    buttonRow->addWidget(search_);
    clear_->setToolTip(QStringLiteral("清空搜索"));
    clear_->setAccessibleName(QStringLiteral("清空搜索"));
    setFocusProxy(field_);
    connect(field_, &AppTextField::textEdited, this, [this] { sync(); });
    sync();
}

QString AppSearchField::text() const { return field_->text(); }

void AppSearchField::setText(const QString& text)
{
    field_->setText(text);
    // AppTextField::setText() emits no textEdited, so the clear button would keep its old
    // visibility without this call.
    sync();
}

void AppSearchField::setParams(const AppSearchFieldParams& params)
{
    params_ = params;
    sync();
}

void AppSearchField::submit(const QString& text)
{
    // Copied because the handler may call setParams(), which replaces params_ and would destroy
    // the function while it runs.
    const auto onSubmitted = params_.onSubmitted;
    if (onSubmitted) {
        onSubmitted(text);
    }
}

void AppSearchField::sync()
{
    const bool compact = params_.compact;
    const bool showClear = params_.showClear && !field_->text().isEmpty();
    clear_->setVisible(showClear);
    // The strip is 56 px wide with the clear button and 28 px without it; the field's end padding
    // below must follow the same number.
    const int buttonsWidth = 28 * (showClear ? 2 : 1);

    const std::optional<QColor> iconColor = params_.iconColor;
    for (AppButton* button : {clear_, search_}) {
        if (iconColor) {
            ButtonStyle style;
            style.iconColor = ButtonStyle::all(*iconColor);
            button->setStyleOverride(style);
        } else {
            button->setStyleOverride(std::nullopt);
        }
    }
    clear_->setButtonIconSize(16);
    search_->setButtonIconSize(compact ? 16 : 18);
    search_->setToolTip(params_.searchTooltip);
    search_->setAccessibleName(params_.searchTooltip);
    clear_->setOnPressed(params_.enabled ? std::function<void()>([this] {
        // The field is emptied and synced before the callback, so a handler that reads text()
        // already sees the empty text.
        field_->setText(QString());
        sync();
        submit(QString());
    })
                                         : std::function<void()>());
    search_->setOnPressed(params_.enabled ? std::function<void()>([this] { submit(field_->text()); })
                                          : std::function<void()>());

    // Built from defaults on each pass, so nothing lingers from an earlier decoration or mode.
    // initialValue can stay empty because AppTextField::setParams() does not apply it.
    AppTextFieldParams input;
    input.enabled = params_.enabled;
    input.maxLines = 1;
    input.textAlign = Qt::AlignLeft;
    input.textAlignVertical = Qt::AlignVCenter;
    input.style = params_.style;
    input.textInputAction = TextInputAction::Search;
    input.maxLength = params_.maxLength;
    if (params_.decoration) {
        input.decoration = *params_.decoration;
    } else if (compact) {
        input.decoration.filled = false;
        input.decoration.border = false;
        input.decoration.contentPadding = QMargins(8, 8, 8, 8);
    } else {
        // The buttons sit inside the field at its end, 6 px from the edge.
        input.decoration.contentPadding = QMargins(12, 0, 12 + buttonsWidth + buttonGap, 0);
        input.decoration.minHeight = std::max(height(), 36);  // fills the box the screen gives it
    }
    input.decoration.hintText = params_.placeholder;
    input.onFieldSubmitted = [this](const QString& text) { submit(text); };
    field_->setParams(input);
    if (!params_.fieldKey.isEmpty() && field_->input() != nullptr) {
        field_->input()->setObjectName(params_.fieldKey);
    }
    // Without a caption the box is named for what it does; the hint stays its description.
    if (field_->input() != nullptr &&
        (field_->input()->accessibleName().isEmpty() || field_->input()->accessibleName() == params_.placeholder)) {
        field_->input()->setAccessibleName(!accessibleName().isEmpty()          ? accessibleName()
                                           : !params_.searchTooltip.isEmpty() ? params_.searchTooltip
                                                                               : QStringLiteral("搜索"));
    }

    auto* row = static_cast<QHBoxLayout*>(layout());
    if (compact) {
        if (row->indexOf(buttons_) < 0) {
            row->addWidget(buttons_);
        }
    } else {
        // Leaving the layout does not change the parent: buttons_ stays a child of this widget and
        // floats over the field.
        row->removeWidget(buttons_);
    }
    buttons_->setFixedSize(buttonsWidth, 28);
    buttons_->show();
    placeButtons();
}

void AppSearchField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the built-in non-compact decoration derives its minimum height from height(), so other
    // modes and pure width changes need no full sync.
    if (!params_.compact && !params_.decoration && event->oldSize().height() != height()) {
        sync();
    }
    placeButtons();
}

void AppSearchField::placeButtons()
{
    if (params_.compact) {
        return;
    }
    // Over the end of the field's box, centred on its height.
    QWidget* box = field_->input() != nullptr ? field_->input() : field_;
    const QRect area(box->mapTo(this, QPoint(0, 0)), box->size());
    const int y = area.y() + (area.height() - buttons_->height()) / 2;
    buttons_->move(field_->x() + field_->width() - buttonGap - buttons_->width(), std::max(0, y));
    buttons_->raise();
}

} // namespace foundation

#include "moc_app_search_field.cpp"
