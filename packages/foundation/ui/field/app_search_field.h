#pragma once

// The search field of list screens. Searching is explicit: Enter, the search
// icon or the clear button hands the text over exactly as typed; typing alone
// never searches. The field keeps its text; a screen reads or resets it with
// text() and setText().

#include "foundation/ui/field/input_feedback.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace foundation {

class AppButton;
class AppTextField;

struct AppSearchFieldParams {
    std::function<void(const QString& text)> onSubmitted;
    QString placeholder;
    // objectName of the inner text input.
    QString fieldKey;
    bool enabled = true;
    std::optional<int> maxLength;
    // Offer the clear button while text is entered.
    bool showClear = true;
    // Dense, with the buttons after the field instead of inside it.
    bool compact = false;
    FieldTextStyle style;
    // Replaces the built-in decoration; the hint is still `placeholder`.
    std::optional<InputDecoration> decoration;
    std::optional<QColor> iconColor;
    QString searchTooltip = QStringLiteral("搜索");
};

class AppSearchField : public QWidget {
    Q_OBJECT
public:
    explicit AppSearchField(const AppSearchFieldParams& params, QWidget* parent = nullptr);

    // Re-syncs in place; the text, caret and focus stay.
    void setParams(const AppSearchFieldParams& params);
    const AppSearchFieldParams& params() const { return params_; }

    QString text() const;
    void setText(const QString& text);

    AppTextField* textField() const { return field_; }
    AppButton* clearButton() const { return clear_; }
    AppButton* searchButton() const { return search_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void submit(const QString& text);
    void placeButtons();

    AppSearchFieldParams params_;
    AppTextField* field_;
    QWidget* buttons_;
    AppButton* clear_;
    AppButton* search_;
};

} // namespace foundation
