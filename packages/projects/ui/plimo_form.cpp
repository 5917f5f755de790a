/*
 * Supplies the building blocks of the Plimo forms: a titled section that stacks rows on a painted
 * card, a row that pairs a label with a control, a read-only value, and two functions that bring
 * dropdown and text fields in line with given state. Colours are worked out from the widget's
 * current light or dark look. Sections and values renew their text colour on palette changes,
 * while the painted fills ask for theirs when they paint. The sync functions can be called
 * repeatedly on the same field.
 */
#include "projects/ui/plimo_form.h"

#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace projects {

using foundation::AppTheme;
using foundation::withAlpha;

namespace {

bool isLight(const QWidget* context)
{
    return foundation::WorkspaceAppearance::isLight(context);
}

// Writes the alpha as an integer from 0 to 255, the way QColor holds it: black at alpha 128
// becomes rgba(0,0,0,128).
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Painted rather than styled: a style sheet here would restyle every control
// inside the card, which costs a full style pass per control.
class RoundedFill : public QWidget {
public:
    using Color = QColor (*)(const QWidget*);
    RoundedFill(Color color, qreal radius, QWidget* parent = nullptr) : QWidget(parent), color_(color), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour function runs at paint time, so a change of theme needs just a repaint and no
        // stored colour to update.
        painter.setBrush(color_(this));
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    Color color_;
    qreal radius_;
};

QColor dividerColor(const QWidget* context)
{
    return withAlpha(AppTheme::of(isLight(context)).colors().onSurface, 0.10);
}

} // namespace

QWidget* plimoRoundedFill(QColor (*color)(const QWidget*), qreal radius, QWidget* parent)
{
    return new RoundedFill(color, radius, parent);
}

QColor plimoCardColor(const QWidget* context)
{
    return isLight(context) ? QColor(Qt::white) : QColor::fromRgba(0xFF2C2C2E);
}

QColor plimoSecondaryText(const QWidget* context)
{
    return withAlpha(AppTheme::of(isLight(context)).colors().onSurface, 0.55);
}

QColor plimoGroupedBackground(const QWidget* context)
{
    return isLight(context) ? QColor::fromRgba(0xFFF5F5F7) : QColor::fromRgba(0xFF1C1C1E);
}

// The error and footnote labels start hidden and take their place under the card once
// setErrorText() or setFootnote() gets a value. setRows() runs after the card's layout is set up,
// because it fills that layout.
PlimoFormSection::PlimoFormSection(const QString& title, QList<QWidget*> rows, QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(title, this)),
      card_(new RoundedFill(plimoCardColor, 14, this)),
      cardLayout_(new QVBoxLayout(card_)),
      error_(new foundation::InputErrorText(QString(), this)),
      footnote_(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    QFont titleFont = AppTheme::font(13, 600);
    title_->setFont(titleFont);
    column->addWidget(title_);
    card_->setObjectName(QStringLiteral("plimo-form-card"));
    cardLayout_->setContentsMargins(16, 0, 16, 0);
    cardLayout_->setSpacing(0);
    column->addWidget(card_);
    error_->hide();
    column->addWidget(error_);
    footnote_->setFont(AppTheme::font(12));
    footnote_->setWordWrap(true);
    footnote_->hide();
    column->addWidget(footnote_);
    setRows(std::move(rows));
    applyLook();
}

// Rebuilds the card's content from scratch, with a divider before each row except the first: three
// rows give five layout items. Rows are reparented to the card, so it destroys them along with
// itself, including those a later call leaves out.
void PlimoFormSection::setRows(QList<QWidget*> rows)
{
    for (QWidget* divider : dividers_) {
        divider->deleteLater();
    }
    dividers_.clear();
    // takeAt() hands over the layout item, not the widget, so this delete removes the placement
    // and leaves the row itself alive.
    while (cardLayout_->count() > 0) {
        delete cardLayout_->takeAt(0);
    }
    // Rows left out stay with the card, hidden: their owner may list them again.
    for (QWidget* old : rows_) {
        if (!rows.contains(old)) {
            old->hide();
        }
    }
    // Replaced after the loop above, which needs the old list and the new one side by side.
    rows_ = std::move(rows);
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (i > 0) {
            auto* divider = new RoundedFill(dividerColor, 0, card_);
            divider->setFixedHeight(1);
            divider->setObjectName(QStringLiteral("plimo-form-divider"));
            dividers_.append(divider);
            cardLayout_->addWidget(divider);
        }
        rows_[i]->setParent(card_);
        cardLayout_->addWidget(rows_[i]);
        // Needed for rows hidden by an earlier call, and because setParent() hides a widget when
        // it moves to a new parent.
        rows_[i]->show();
    }
    // Without rows the card would remain as an empty rounded shape.
    card_->setVisible(!rows_.isEmpty());
    applyLook();
}

// Visibility depends on whether a value is present, not on its length: nullopt hides the label,
// while an empty string leaves it visible.
void PlimoFormSection::setErrorText(const std::optional<QString>& text)
{
    error_->setErrorText(text.value_or(QString()));
    error_->setVisible(text.has_value());
}

void PlimoFormSection::setFootnote(const std::optional<QString>& text)
{
    footnote_->setText(text.value_or(QString()));
    footnote_->setVisible(text.has_value());
}

// The base class handles the event first, so applyLook() reads the state that results from it.
bool PlimoFormSection::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        const bool handled = QWidget::event(event);
        applyLook();
        return handled;
    }
    return QWidget::event(event);
}

// The title's style sheet serves as the record of the last look applied. If the colour is the
// same, nothing is restyled; so the constructor's own call, coming after the one in setRows(), has
// nothing left to do.
void PlimoFormSection::applyLook()
{
    const QString sheet = QStringLiteral("color:%1;").arg(rgba(plimoSecondaryText(this)));
    if (sheet == title_->styleSheet()) {
        return;
    }
    title_->setStyleSheet(sheet);
    footnote_->setStyleSheet(sheet);
    card_->update();
}

// The control must not be null; it becomes a child of the row. Its size policy is read once, here,
// so set it before building the row.
PlimoFormRow::PlimoFormRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), control_(control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    label_->setFixedWidth(136);
    label_->setWordWrap(true);
    row->addWidget(label_);
    control_->setParent(this);
    // The flag is part of Expanding and MinimumExpanding, so such controls fill the row. A
    // Preferred or Fixed one keeps its size and is pushed to the right edge by the stretch.
    if (control_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
        // A text field takes the whole remaining width, so a long value shows whole.
        row->addWidget(control_, 1, Qt::AlignVCenter);
    } else {
        row->addStretch(1);
        row->addWidget(control_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    setMinimumHeight(48);
}

PlimoFormValue::PlimoFormValue(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("color:%1;").arg(rgba(plimoSecondaryText(this))));
}

// The colour depends on the surroundings, so it is worked out again when the label moves to a new
// parent as well as when the palette changes.
bool PlimoFormValue::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) {
        // Only on a real change: a new sheet makes another palette change.
        const QString sheet = QStringLiteral("color:%1;").arg(rgba(plimoSecondaryText(this)));
        if (sheet != styleSheet()) {
            setStyleSheet(sheet);
        }
    }
    return handled;
}

// Refills a dropdown only when something visible or the tag has changed. Callbacks cannot be
// compared, so if they capture something new, the caller must pass a different tag; with an equal
// tag and equal data the field keeps its old callbacks.
void syncSelect(foundation::AppDropdownField<QString>* field, const QString& label, const QString& value, const PlimoOptions& options,
                std::function<void(QString)> onChange, std::optional<QString> error, std::function<void()> onClear,
                bool enabled, const QString& tag)
{
    typename foundation::AppDropdownField<QString>::Params params;
    bool known = false;
    for (const auto& [v, l] : options) {
        params.entries.append({v, l});
        known = known || v == value;
    }
    // A value that is not among the options is left unset instead of being shown as a choice.
    if (known) {
        params.value = value;
    }
    if (enabled) {
        // onChange must be callable when enabled is true. An empty choice is dropped and does not
        // reach it.
        params.onSelected = [onChange = std::move(onChange)](std::optional<QString> chosen) {
            if (chosen) {
                onChange(*chosen);
            }
        };
    }
    params.errorText = std::move(error);
    params.onClearError = std::move(onClear);
    params.decoration.labelText = label;
    params.decoration.hintText = QStringLiteral("请选择");
    bool sameEntries = field->params().entries.size() == params.entries.size();
    // Entries are compared in order, value and label both, so a reordered or renamed list counts
    // as changed.
    for (qsizetype i = 0; sameEntries && i < params.entries.size(); ++i) {
        sameEntries = field->params().entries[i].value == params.entries[i].value &&
                      field->params().entries[i].label == params.entries[i].label;
    }
    // The tag names what the callbacks were made for (a node's index).
    const bool sameTag = field->property("plimoTag").toString() == tag;
    field->setProperty("plimoTag", tag);
    if (!sameTag || !sameEntries || field->params().value != params.value ||
        static_cast<bool>(field->params().onSelected) != enabled || field->params().errorText != params.errorText ||
        field->params().decoration.labelText != label) {
        field->setParams(params);
    }
}

// Starts from the field's present params, so settings not named here survive. Unlike syncSelect(),
// it sets the params on each call, so the callbacks are always the latest and no tag is needed.
// borderless is applied when true but not undone by a later call with false.
void syncText(foundation::AppTextField* field, const QString& label, const QString& text, std::function<void(QString)> onChange,
              std::optional<QString> error, std::function<void()> onClear, bool enabled, QString hint,
              bool borderless)
{
    foundation::AppTextFieldParams params = field->params();
    params.enabled = enabled;
    params.decoration.labelText = label;
    params.decoration.hintText = std::move(hint);
    if (borderless) {
        params.decoration.border = false;
        params.decoration.filled = false;
        params.textAlign = Qt::AlignRight;
    }
    params.errorText = std::move(error);
    params.onChanged = [onChange = std::move(onChange)](const QString& t) { onChange(t); };
    params.onClearError = std::move(onClear);
    field->setParams(params);
    // While the user types, the text usually comes back equal to what the field holds; skipping
    // setText() then leaves the input undisturbed.
    if (field->text() != text) {
        field->setText(text);
    }
}

} // namespace projects
