#pragma once

// The kit's text entry: one line (a QLineEdit) or several (a QPlainTextEdit,
// when maxLines > 1), with its validator, an error line under the box and the
// clear-on-focus behaviour of InputFeedback. Enter in a one-line field submits.
// The field keeps its own text; a screen re-syncs it with setParams, which
// leaves text, caret and focus alone.
//
//   AppTextFieldParams params;
//   params.decoration.hintText = "请输入密码";
//   params.obscureText = true;
//   params.onFieldSubmitted = [this](const QString&) { submit(); };
//   auto* field = new AppTextField(params, this);
//   field->setObjectName("login-password");

#include "foundation/ui/field/input_feedback.h"

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace foundation {

// A filter of edits: given the text before and the text the edit would make,
// the text to keep (return `before` to refuse the edit).
using InputFormatter = std::function<QString(const QString& before, const QString& after)>;

struct InputFormatters {
    static InputFormatter digitsOnly();
    static InputFormatter lengthLimit(int maxLength);
    // Drops every line break, typed or pasted, so a wrapping field stays one logical line.
    static InputFormatter singleLine();
};

// Decimal: digits and a decimal point, no sign.
enum class KeyboardType { Text, Multiline, Number, Phone, Email, Url, Decimal };
enum class TextInputAction { Done, Next, Go, Search, Newline };
enum class AutovalidateMode { Disabled, OnUserInteraction };

struct AppTextFieldParams {
    QString initialValue;
    bool enabled = true;
    bool obscureText = false;
    bool autocorrect = true;
    bool enableSuggestions = true;
    Qt::Alignment textAlign = Qt::AlignLeft;
    std::optional<Qt::Alignment> textAlignVertical;
    FieldTextStyle style;
    std::optional<QColor> cursorColor;
    // None: plain text for one line, multi-line text otherwise.
    std::optional<KeyboardType> keyboardType;
    std::optional<TextInputAction> textInputAction;
    // In UTF-16 units, as the validators count; a character is never split.
    std::optional<int> maxLength;
    std::optional<int> minLines;
    int maxLines = 1;
    QList<InputFormatter> inputFormatters;
    AutovalidateMode autovalidateMode = AutovalidateMode::Disabled;
    InputDecoration decoration;
    std::function<std::optional<QString>(const QString&)> validator;
    std::optional<QString> errorText;
    std::function<void()> onClearError;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onFieldSubmitted;
};

class AppTextField : public InputFeedback {
    Q_OBJECT
public:
    explicit AppTextField(const AppTextFieldParams& params = {}, QWidget* parent = nullptr);

    // Re-syncs in place: text, caret, focus and a cleared error survive.
    void setParams(const AppTextFieldParams& params);
    const AppTextFieldParams& params() const { return params_; }

    QString text() const;
    // Sets the text as the program's own (no onChanged, no formatters).
    void setText(const QString& text);
    void clear() { setText(QString()); }
    bool isMultiline() const { return multi_ != nullptr; }
    KeyboardType effectiveKeyboardType() const;
    // The editor inside the box: a QLineEdit, or a QPlainTextEdit for several lines.
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return multi_; }

    bool validate() override;
    bool changedByUser() const override { return text() != given_; }

signals:
    void textEdited(const QString& text);

protected:
    bool pressClears() const override { return params_.enabled; }
    void errorChanged() override { syncLook(); }
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void syncLook();
    void syncHintColor();
    void edited(const QString& after);

    AppTextFieldParams params_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
    QString lastText_;
    // The text the program last set; what differs from it the user typed.
    QString given_;
    bool interacted_ = false;
    bool syncing_ = false;
};

} // namespace foundation
