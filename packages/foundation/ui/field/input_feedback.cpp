#include "foundation/ui/field/input_feedback.h"

#include <algorithm>

#include "foundation/ui/layout/live_children.h"
#include "foundation/ui/theme/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <cmath>

namespace foundation {

InputErrorText::InputErrorText(const QString& text, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("input-error-text"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    syncLook();
    setErrorText(text);
}

void InputErrorText::setErrorText(const QString& text)
{
    const bool changed = text != this->text();
    setText(text);
    setAccessibleName(text);
    if (changed && !text.isEmpty()) {
        // Announced like a live region: every new error text is read out.
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void InputErrorText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        syncLook();
    }
}

void InputErrorText::setColor(std::optional<QColor> color)
{
    color_ = color;
    syncLook();
}

void InputErrorText::syncLook()
{
    QFont font = AppTheme::font(12, 400);
    setFont(font);
    setMinimumHeight(static_cast<int>(std::ceil(12 * 1.4)));
    const QColor error = color_.value_or(AppTheme::forWidget(this).colors().error);
    // The colour goes on the palette, not in a style sheet of its own: every
    // field has an error line, and a sheet per line costs a style pass per
    // field. A look's palette put over it comes back here as a PaletteChange.
    setContentsMargins(0, 4, 0, 0);
    QPalette palette = this->palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (palette.color(group, QPalette::WindowText) != error) {
            palette.setColor(group, QPalette::WindowText, error);
            changed = true;
        }
    }
    if (changed) {
        setPalette(palette);
    }
}

InputFeedback::InputFeedback(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("input-label"));
    label_->setContentsMargins(0, 0, 0, 6);
    label_->hide();
    layout_->addWidget(label_);
    errorLine_ = new InputErrorText(QString(), this);
    errorLine_->hide();
    layout_->addWidget(errorLine_);
    // The frame itself never takes the focus: Tab goes straight to the input.
    setFocusPolicy(Qt::NoFocus);
}

void InputFeedback::setInput(QWidget* input)
{
    input_ = input;
    layout_->insertWidget(1, input);
    input->installEventFilter(this);
    setFocusProxy(input);
    labelNamed_.clear();
    syncLabelName();
}

void InputFeedback::setLabelText(const QString& label)
{
    label_->setText(label);
    label_->setVisible(!label.isEmpty());
    syncLabelName();
}

void InputFeedback::syncLabelName()
{
    if (input_ == nullptr) {
        return;
    }
    label_->setBuddy(input_);
    // The caption a sighted user reads is the input's name; the hint stays
    // its description. A name the screen gave the input itself wins.
    const QString caption = Qt::mightBeRichText(label_->text())
                                ? QTextDocumentFragment::fromHtml(label_->text()).toPlainText().trimmed()
                                : label_->text().trimmed();
    const QString name = caption.isEmpty() ? uncaptionedName_ : caption;
    const QString current = input_->accessibleName();
    if (current.isEmpty() || current == labelNamed_) {
        input_->setAccessibleName(name);
        labelNamed_ = name;
    }
}

void InputFeedback::setUncaptionedName(const QString& name)
{
    if (uncaptionedName_ != name) {
        uncaptionedName_ = name;
        syncLabelName();
    }
}

void InputFeedback::setLabelStyle(const FieldTextStyle& style)
{
    if (style == labelStyle_) {
        return;
    }
    // A new look changes the colour only: the label keeps the font it shows.
    if (style.font != labelStyle_.font) {
        label_->setFont(style.font.value_or(font()));
    }
    labelStyle_ = style;
    label_->setStyleSheet(style.color ? QStringLiteral("QLabel { color: %1; }").arg(style.color->name(QColor::HexArgb))
                                      : QString());
}

void InputFeedback::setErrorText(const std::optional<QString>& errorText)
{
    if (errorText == givenError_) {
        return;
    }
    givenError_ = errorText;
    showError(errorText);
}

void InputFeedback::showError(const std::optional<QString>& error)
{
    const std::optional<QString> shown = error && !error->isEmpty() ? error : std::nullopt;
    if (shown == shownError_) {
        return;
    }
    shownError_ = shown;
    errorLine_->setErrorText(shown.value_or(QString()));
    errorLine_->setVisible(shown.has_value());
    errorChanged();
    if (shown) {
        emit errorShown();
    }
}

void InputFeedback::clearError()
{
    if (shownError_) {
        showError(std::nullopt);
    }
    if (onClearError_) {
        // Copied: the handler may replace the callback while it runs.
        const std::function<void()> onClearError = onClearError_;
        onClearError();
    }
}

bool InputFeedback::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            clearError();
            break;
        case QEvent::MouseButtonPress:
            if (pressClears()) {
                clearError();
            }
            break;

        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool holdsUserChanges(const QWidget* form)
{
    if (form == nullptr) {
        return false;
    }
    const QList<InputFeedback*> fields = form->findChildren<InputFeedback*>();
    return std::any_of(fields.cbegin(), fields.cend(), [](const InputFeedback* f) { return f->changedByUser(); });
}

bool validateForm(QWidget* form)
{
    // Every field is validated, so that all errors show at once; the focus
    // stays where it is (focusing a field clears its error).
    bool valid = true;
    // A field's error can make its form re-sync, so the walk is guarded.
    forEachLiveChild<InputFeedback>(form, [&](InputFeedback* field) {
        if (field->isVisibleTo(form) && !field->validate()) {
            valid = false;
        }
    });
    return valid;
}

} // namespace foundation

#include "moc_input_feedback.cpp"
