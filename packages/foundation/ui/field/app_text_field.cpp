/*
 * Implements a text entry that holds either a line edit or a plain-text editor and swaps them when
 * maxLines crosses one. User edits from both go through edited(), which filters and limits them
 * against lastText_, writes back what was refused and then validates and notifies. Program changes
 * go through setText(), which bypasses that path; syncing_ marks them because the multi-line
 * editor signals both kinds alike. setParams() reapplies everything but the text and ends in
 * syncLook(), which turns theme, error state and decoration into a style sheet.
 */
#include "foundation/ui/field/app_text_field.h"

#include "foundation/ui/theme/app_theme.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace foundation {

// Refuses the whole edit rather than picking out its digits: pasting "3-4" after "12" leaves "12".
// Only ASCII 0 to 9 pass, and an empty result passes too, so the field can be cleared.
InputFormatter InputFormatters::digitsOnly()
{
    return [](const QString& before, const QString& after) {
        for (const QChar c : after) {
            if (c < u'0' || c > u'9') {
                return before;
            }
        }
        return after;
    };
}

namespace {

// Cuts what an edit inserted so the text keeps to `maxLength` UTF-16 units,
// at a character boundary: a pair that does not fit whole is left out whole.
// An edit that does not grow the text is always kept.
QString limitLength(const QString& before, const QString& after, qsizetype maxLength)
{
    if (after.size() <= maxLength || after.size() <= before.size()) {
        return after;
    }
    // What the two texts share at the start and at the end is untouched; the rest of `after` is
    // the insertion. With "abcd" becoming "abXYcd" and a limit of 5, prefix and suffix are 2 each,
    // room is 1, and the result is "abXcd".
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix)) {
        ++prefix;
    }
    // Two different characters can share their first half. Stepping back moves that half into the
    // inserted part, so the pair is judged as one.
    if (prefix > 0 && after.at(prefix - 1).isHighSurrogate()) {
        --prefix;
    }
    qsizetype suffix = 0;
    // The bound stops the suffix from reusing prefix characters. For "aa" becoming "aaa" the
    // prefix is already 2; counting 2 again from the end would give an insertion of length -1.
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix)) {
        ++suffix;
    }
    // The mirror case: a suffix that starts with a second half gives it back to the insertion,
    // where its first half is.
    if (suffix > 0 && after.at(after.size() - suffix).isLowSurrogate()) {
        --suffix;
    }
    const qsizetype room = maxLength - prefix - suffix;
    // The kept ends already fill the limit, as when typing into a full field, so the edit is
    // dropped.
    if (room <= 0) {
        return before;
    }
    const QStringView inserted = QStringView(after).mid(prefix, after.size() - prefix - suffix);
    qsizetype take = std::min(room, inserted.size());
    // take is at least 1 here: room is positive, and a text that grew has a non-empty insertion.
    // It may drop to 0 when a lone pair does not fit.
    if (take < inserted.size() && inserted.at(take - 1).isHighSurrogate()) {
        --take;
    }
    return after.left(prefix) + inserted.left(take).toString() + after.right(suffix);
}

} // namespace

InputFormatter InputFormatters::lengthLimit(int maxLength)
{
    return [maxLength](const QString& before, const QString& after) { return limitLength(before, after, maxLength); };
}

InputFormatter InputFormatters::singleLine()
{
    return [](const QString&, const QString& after) {
        QString kept = after;
        // Breaks are removed, not replaced by spaces, so pasting "a" and "b" on two lines gives
        // "ab".
        kept.remove(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
        return kept;
    };
}

namespace {

// The #AARRGGBB form keeps the alpha channel, which the transparent fill and the faded selection
// and disabled colours depend on.
QString css(const QColor& color) { return color.name(QColor::HexArgb); }

Qt::InputMethodHints hintsFor(KeyboardType type)
{
    switch (type) {
    case KeyboardType::Number: return Qt::ImhDigitsOnly;
    case KeyboardType::Decimal: return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::Phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardType::Email: return Qt::ImhEmailCharactersOnly;
    case KeyboardType::Url: return Qt::ImhUrlCharactersOnly;
    case KeyboardType::Multiline: return Qt::ImhMultiLine;
    case KeyboardType::Text: return Qt::ImhNone;
    }
    return Qt::ImhNone;
}

// Hides the platform's caret so that a line edit can draw one of its own colour.
class NoCaretStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // With a caret width of 0 the line edit paints no visible caret; all other metrics pass
        // through unchanged.
        return metric == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A line edit whose caret may have a colour of its own; it blinks like the
// platform's and stays lit while the user types.
class CaretLineEdit : public QLineEdit {
public:
    explicit CaretLineEdit(QWidget* parent) : QLineEdit(parent)
    {
        connect(&blink_, &QTimer::timeout, this, [this] {
            lit_ = !lit_;
            update();
        });
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartBlink(); });
        // Needed beside the cursor signal because the Delete key changes the text without moving
        // the caret.
        connect(this, &QLineEdit::textChanged, this, [this] { restartBlink(); });
    }

    void setCaretColor(const std::optional<QColor>& color)
    {
        if (color == color_) {
            return;
        }
        color_ = color;
        if (color_ && !caretStyle_) {
            caretStyle_ = std::make_unique<NoCaretStyle>();
            const QString sheet = styleSheet();
            setStyleSheet(QString());
            // QWidget::setStyle() takes no ownership, so caretStyle_ has to keep the style alive
            // while the editor uses it.
            setStyle(caretStyle_.get());
            setStyleSheet(sheet); // the sheet's style wraps the caret-less one
        }
        restartBlink();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, so the coloured caret lands on top of the text and
        // background.
        QLineEdit::paintEvent(event);
        if (!color_ || !hasFocus() || !lit_ || isReadOnly()) {
            return;
        }
        QPainter p(this);
        const QRect caret = cursorRect();
        p.fillRect(QRect(caret.center().x(), caret.top(), 2, caret.height()), *color_);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        restartBlink();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        blink_.stop();
    }

private:
    void restartBlink()
    {
        lit_ = true;
        // The flash time covers a full on-and-off cycle, so each phase is half of it: 1000 ms
        // gives a toggle every 500 ms. When the platform turns blinking off the period is not
        // positive, the timer stays stopped and the caret remains lit.
        const int period = QApplication::cursorFlashTime() / 2;
        if (color_ && hasFocus() && period > 0) {
            blink_.start(period);
        } else {
            blink_.stop();
        }
        update();
    }

    std::optional<QColor> color_;
    std::unique_ptr<NoCaretStyle> caretStyle_;
    QTimer blink_;
    bool lit_ = true;
};

} // namespace

// The editor must exist before setText() can fill it. This is the only place that reads
// initialValue, and setting it through setText() makes it the baseline for changedByUser().
AppTextField::AppTextField(const AppTextFieldParams& params, QWidget* parent) : InputFeedback(parent), params_(params)
{
    build();
    setText(params.initialValue);
    setParams(params);
}

void AppTextField::build()
{
    const bool multi = params_.maxLines > 1;
    // Does nothing while the existing editor is of the right kind, so setParams() can call it each
    // time without disturbing caret or focus. On the first call both pointers are null and it goes
    // on.
    if (multi == (multi_ != nullptr) && (line_ || multi_)) {
        return;
    }
    // Text and focus are read before the pointers are reset, since text() looks at whichever
    // editor is set.
    const QString text = this->text();
    QWidget* old = line_ ? static_cast<QWidget*>(line_) : multi_;
    const bool hadFocus = old && old->hasFocus();
    line_ = nullptr;
    multi_ = nullptr;
    if (multi) {
        multi_ = new QPlainTextEdit(this);
        multi_->setObjectName(QStringLiteral("app-text-field-input"));
        multi_->setTabChangesFocus(true); // Tab moves on, as in every other field
        connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
            // QPlainTextEdit::textChanged also fires for program changes, hence the guard. The
            // line edit needs none: its textEdited signal comes from user edits only.
            if (!syncing_) {
                edited(multi_->toPlainText());
            }
        });
        setInput(multi_);
    } else {
        line_ = new CaretLineEdit(this);
        line_->setObjectName(QStringLiteral("app-text-field-input"));
        connect(line_, &QLineEdit::textEdited, this, &AppTextField::edited);
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (params_.onFieldSubmitted && params_.enabled) {
                // Copied because the handler may call setParams(), which overwrites params_ and
                // the function being run.
                const auto submitted = params_.onFieldSubmitted;
                submitted(line_->text());
            }
        });
        setInput(line_);
    }
    // Deleted only after setInput() has moved the focus proxy, the label's buddy and the input
    // pointer to the new editor.
    delete old;
    lastText_.clear();
    // setText() below records the carried text as the program's own. Without the restore, a user's
    // "ab" over a given "a" would stop counting as a change once the editor is swapped.
    const QString given = given_;
    setText(text);
    given_ = given;  // a new editor holds the same input, changed or not
    if (hadFocus) {
        input()->setFocus();
    }
}

void AppTextField::setParams(const AppTextFieldParams& params)
{
    // Stored first, because build(), effectiveKeyboardType() and syncLook() all read params_
    // rather than the argument.
    params_ = params;
    build();
    setEnabled(params.enabled);
    input()->setEnabled(params.enabled);
    setOnClearError(params.onClearError);
    setUncaptionedName(params.decoration.hintText);
    setLabelText(params.decoration.labelText);
    setLabelStyle(params.decoration.labelStyle);
    if (params.decoration.width) {
        setFixedWidth(*params.decoration.width);
    } else {
        // Undoes an earlier setFixedWidth(), which pins both the minimum and the maximum.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }

    Qt::InputMethodHints hints = hintsFor(effectiveKeyboardType());
    if (!params.autocorrect || !params.enableSuggestions) {
        hints |= Qt::ImhNoPredictiveText;
    }
    if (params.obscureText) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    }
    input()->setInputMethodHints(hints);

    const Qt::Alignment vertical = params.textAlignVertical.value_or(Qt::AlignVCenter);
    if (line_) {
        // The cast holds because build() creates nothing but a CaretLineEdit for line_.
        static_cast<CaretLineEdit*>(line_)->setCaretColor(params.cursorColor);
        // Each setter only when its value changes: some of them move the caret.
        const QLineEdit::EchoMode echo = params.obscureText ? QLineEdit::Password : QLineEdit::Normal;
        if (line_->echoMode() != echo) {
            line_->setEchoMode(echo);
        }
        // No limit of the line edit's own: it cuts pasted text between the
        // two halves of a character; edited() applies the limit instead.
        const Qt::Alignment align = (params.textAlign & Qt::AlignHorizontal_Mask) | (vertical & Qt::AlignVertical_Mask);
        if (line_->alignment() != align) {
            line_->setAlignment(align);
        }
        if (line_->placeholderText() != params.decoration.hintText) {
            line_->setPlaceholderText(params.decoration.hintText);
        }
        // The icons are rebuilt on each call; without the removal, a second setParams() would show
        // them twice.
        for (QAction* action : line_->actions()) {
            line_->removeAction(action);
            delete action;
        }
        if (!params.decoration.prefixIcon.isNull()) {
            line_->addAction(params.decoration.prefixIcon, QLineEdit::LeadingPosition);
        }
        if (!params.decoration.suffixIcon.isNull()) {
            QAction* suffix = line_->addAction(params.decoration.suffixIcon, QLineEdit::TrailingPosition);
            suffix->setObjectName(QStringLiteral("app-text-field-suffix"));
            if (params.decoration.onSuffixPressed) {
                connect(suffix, &QAction::triggered, this, [this] {
                    // Reads the callback from params_ at press time, so the current one runs, and
                    // copies it since it may replace params_.
                    if (params_.decoration.onSuffixPressed && params_.enabled) {
                        const auto pressed = params_.decoration.onSuffixPressed;
                        pressed();
                    }
                });
            }
        }
    } else {
        multi_->setPlaceholderText(params.decoration.hintText);
        const int lineHeight = QFontMetrics(params.style.font.value_or(AppTheme::font(14))).lineSpacing();
        const QMargins pad = params.decoration.contentPadding.value_or(QMargins(10, 12, 10, 12));
        const int frame = pad.top() + pad.bottom() + 4;
        // With a line height of 20, default padding, no minLines and maxLines 4, frame is 12 + 12
        // + 4 = 28, and the editor may range from 2 * 20 + 28 = 68 to 4 * 20 + 28 = 108 px.
        multi_->setMinimumHeight(params.minLines.value_or(params.maxLines > 1 ? 2 : 1) * lineHeight + frame);
        multi_->setMaximumHeight(params.maxLines * lineHeight + frame);
        QTextOption option = multi_->document()->defaultTextOption();
        option.setAlignment(params.textAlign & Qt::AlignHorizontal_Mask);
        multi_->document()->setDefaultTextOption(option);
    }
    // Acts only when the given error differs from the last one given, so a re-sync with the same
    // errorText does not bring back an error the user has cleared.
    setErrorText(params.errorText);
    // Called even if the error did not change, because colours, padding or font may have.
    syncLook();
}

KeyboardType AppTextField::effectiveKeyboardType() const
{
    if (params_.keyboardType) {
        return *params_.keyboardType;
    }
    return params_.maxLines == 1 ? KeyboardType::Text : KeyboardType::Multiline;
}

QString AppTextField::text() const
{
    if (line_) {
        return line_->text();
    }
    // Before the first build() there is no editor; the empty string lets build() carry over
    // "nothing" without a special case.
    return multi_ ? multi_->toPlainText() : QString();
}

void AppTextField::setText(const QString& text)
{
    // Writing the same text again would reset the caret, so only lastText_ is brought in line.
    if (text == this->text()) {
        lastText_ = text;
        return;
    }
    // Keeps the multi-line editor's change signal from sending this text through edited() as if
    // the user had typed it.
    syncing_ = true;
    if (line_) {
        line_->setText(text);
    } else if (multi_) {
        multi_->setPlainText(text);
    }
    syncing_ = false;
    lastText_ = text;
    given_ = text;
}

// Receives the editor's text after a user edit, while lastText_ still holds the text before it.
// Formatters run in list order, each getting the previous one's result as `after` but the same
// lastText_ as `before`; the length limit comes last, so it also bounds what they add.
void AppTextField::edited(const QString& after)
{
    QString kept = after;
    for (const InputFormatter& formatter : params_.inputFormatters) {
        kept = formatter(lastText_, kept);
    }
    if (params_.maxLength) {
        kept = limitLength(lastText_, kept, *params_.maxLength);
    }
    if (kept != after) {
        // A refused edit puts the caret back where the user left it.
        const int caret = line_ ? line_->cursorPosition() - static_cast<int>(after.size() - kept.size())
                                : multi_->textCursor().position() - static_cast<int>(after.size() - kept.size());
        syncing_ = true;
        if (line_) {
            line_->setText(kept);
            line_->setCursorPosition(std::max(0, caret));
        } else {
            multi_->setPlainText(kept);
            QTextCursor cursor = multi_->textCursor();
            // Clamped because a formatter may have changed the length anywhere in the text, and
            // the position must lie within the new document.
            cursor.setPosition(std::clamp(caret, 0, static_cast<int>(kept.size())));
            multi_->setTextCursor(cursor);
        }
        syncing_ = false;
    }
    // A fully refused edit ends here: the editor has been restored, and neither validation nor
    // notification follows.
    if (kept == lastText_) {
        return;
    }
    // Recorded before any handler runs, so one that calls setText() has its own value left in
    // lastText_.
    lastText_ = kept;
    interacted_ = true;
    if (params_.autovalidateMode == AutovalidateMode::OnUserInteraction) {
        validate();
    }
    // Signal listeners run before onChanged. Both get the same `kept`, even if a listener changes
    // the field's text in between.
    emit textEdited(kept);
    if (params_.onChanged) {
        const auto changed = params_.onChanged;
        changed(kept);
    }
}

bool AppTextField::validate()
{
    const std::optional<QString> error = params_.validator ? params_.validator(text()) : std::nullopt;
    // The validator's message takes precedence; when it has none, the errorText from the params is
    // shown. The return value reflects the validator alone.
    showError(error ? error : params_.errorText);
    return !error.has_value();
}

void AppTextField::changeEvent(QEvent* event)
{
    InputFeedback::changeEvent(event);
    // The sheet contains resolved theme colours, so it has to be rebuilt when the appearance
    // changes.
    if (event->type() == QEvent::PaletteChange) {
        syncLook();
    }
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input() && event->type() == QEvent::PaletteChange) {
        syncHintColor();
    }
    // Covers the multi-line editor only; Enter in a line edit arrives through returnPressed.
    if (watched == multi_ && event->type() == QEvent::KeyPress) {
        // Ctrl+Enter submits a multi-line field; Enter alone starts a new line,
        // unless the field's action is "done" (a wrapping single logical line).
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && params_.textInputAction == TextInputAction::Done && !key->modifiers().testFlag(Qt::ControlModifier)) {
            if (params_.onFieldSubmitted && params_.enabled) {
                const auto submitted = params_.onFieldSubmitted;
                submitted(text());
            }
            // Consumed even without a handler, so a "done" field never gets a line break from
            // Enter alone.
            return true;
        }
        if (enter && key->modifiers().testFlag(Qt::ControlModifier) && params_.onFieldSubmitted) {
            const auto submitted = params_.onFieldSubmitted;
            submitted(text());
            return true;
        }
    }
    return InputFeedback::eventFilter(watched, event);
}

// Recomputes the editor's font, colours, border and padding from params_, the theme and the shown
// error. It also runs through errorChanged(), which is how the border turns to the error colour
// and back.
void AppTextField::syncLook()
{
    QWidget* editor = input();
    if (!editor) {
        return;
    }
    const AppTheme& theme = AppTheme::forWidget(this);
    const InputDecoration& d = params_.decoration;
    const QFont font = params_.style.font.value_or(AppTheme::font(14));
    editor->setFont(font);
    const QColor text = params_.style.color.value_or(theme.text());
    const QColor fill = d.filled ? d.fillColor.value_or(theme.inputFill()) : QColor(Qt::transparent);
    const bool error = shownError().has_value();
    const QColor rest = error ? theme.colors().error : theme.divider();
    const QColor focus = error ? theme.colors().error : theme.text();
    const QString border = d.border ? QStringLiteral("1px solid %1").arg(css(rest)) : QStringLiteral("none");
    // The fallback is 1 px short on each side because the sheet's 1 px border lies outside the
    // padding; together they give the theme's padding.
    const QMargins pad = d.contentPadding.value_or(QMargins(AppTheme::fieldPaddingHorizontal - 1,
                                                           AppTheme::fieldPaddingVertical - 1,
                                                           AppTheme::fieldPaddingHorizontal - 1,
                                                           AppTheme::fieldPaddingVertical - 1));
    const QString type = line_ ? QStringLiteral("QLineEdit") : QStringLiteral("QPlainTextEdit");
    // Each arg() fills the lowest-numbered marker left, so the order of the chain matters. Padding
    // follows the sheet's order of top, right, bottom, left, and %3 colours both normal and
    // selected text.
    QString sheet = QStringLiteral("%1 { background-color: %2; color: %3; border: %4; border-radius: %5px; "
                                   "padding: %6px %7px %8px %9px; selection-background-color: %10; "
                                   "selection-color: %3; lineedit-password-character: 8226; }")
                        .arg(type, css(fill), css(text), border)
                        .arg(AppTheme::cornerRadius)
                        .arg(pad.top())
                        .arg(pad.right())
                        .arg(pad.bottom())
                        .arg(pad.left())
                        .arg(css(withAlpha(QColor::fromRgba(StatusColors::primary), theme.isLight() ? 0.25 : 0.5)));
    if (d.border) {
        sheet += QStringLiteral(" %1:focus { border-color: %2; }").arg(type, css(focus));
    }
    sheet += QStringLiteral(" %1:disabled { color: %2; }").arg(type, css(params_.style.color ? withAlpha(text, 0.5)
                                                                                             : theme.disabledText()));
    // Setting a sheet makes Qt restyle the editor, so an unchanged one is skipped.
    if (editor->styleSheet() != sheet) {
        editor->setStyleSheet(sheet);
    }
    // setParams() sizes a multi-line editor before calling this, so an explicit minHeight replaces
    // the minimum computed from minLines.
    if (d.minHeight) {
        editor->setMinimumHeight(*d.minHeight);
    }
    // Comes last because applying the sheet can alter the editor's palette.
    syncHintColor();
}

void AppTextField::syncHintColor()
{
    // The hint keeps its own colour: the style sheet sets only the text colour,
    // and an appearance change replaces the editor's palette.
    QWidget* editor = input();
    const AppTheme& theme = AppTheme::forWidget(this);
    const QColor text = params_.style.color.value_or(theme.text());
    const QColor hint = params_.decoration.hintColor.value_or(withAlpha(text, 0.45));
    // The comparison also ends a loop: setPalette() sends a PaletteChange, eventFilter() calls
    // back here, and the second pass finds the colour already set.
    if (editor->palette().color(QPalette::PlaceholderText) != hint) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::PlaceholderText, hint);
        editor->setPalette(palette);
    }
}

} // namespace foundation

#include "moc_app_text_field.cpp"
