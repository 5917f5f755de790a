#pragma once

// What text and drop-down fields share: the error line under a field, the
// decoration of the field's box, and InputFeedback, the frame that clears the
// error a field shows as soon as the user turns to the field again (focus,
// click or press) and tells the screen so. That lets a view model drop a
// server-side field error the moment the user starts to correct it.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace foundation {

// The error line: the theme's error colour, 12 px, regular, line height 1.4;
// assistive technology announces it whenever it is shown or changes.
class InputErrorText : public QLabel {
    Q_OBJECT
public:
    explicit InputErrorText(const QString& text = QString(), QWidget* parent = nullptr);
    void setErrorText(const QString& text);
    // A colour of its own where the theme's error colour cannot be read (on a
    // coloured background); none: the theme's.
    void setColor(std::optional<QColor> color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncLook();
    std::optional<QColor> color_;
};

struct FieldTextStyle {
    std::optional<QFont> font;
    std::optional<QColor> color;
    bool operator==(const FieldTextStyle&) const = default;
};

// The box around a field's input.
struct InputDecoration {
    QString labelText; // a caption above the box
    QString hintText;  // shown while the field is empty
    std::optional<QColor> hintColor;
    QIcon prefixIcon;
    QIcon suffixIcon;
    std::function<void()> onSuffixPressed; // makes the suffix icon a button
    bool filled = true;
    std::optional<QColor> fillColor; // the theme's input fill when none
    bool border = true;              // false: no outline in any state
    std::optional<QMargins> contentPadding;
    std::optional<int> minHeight;
    // Width of the box; the field fills what it is offered when none.
    std::optional<int> width;
    // The caption's font and colour; the app font and text colour when unset.
    FieldTextStyle labelStyle;
};

// The frame never has the focus itself: keys go to its input (the focus proxy),
// so tests type into `input()` or the focus widget, not into the frame.
class InputFeedback : public QWidget {
    Q_OBJECT
public:
    explicit InputFeedback(QWidget* parent = nullptr);

    // The error the field shows now, none when it shows none.
    std::optional<QString> shownError() const { return shownError_; }
    InputErrorText* errorLine() const { return errorLine_; }
    // The widget that takes the focus and the keys.
    QWidget* input() const { return input_; }

    // An error to show now (a server-side field error). A changed value is
    // shown; giving the same one again keeps it hidden once the user cleared it.
    void setErrorText(const std::optional<QString>& errorText);
    // Called after every clear, whether or not there was an error to clear.
    void setOnClearError(std::function<void()> onClearError) { onClearError_ = std::move(onClearError); }
    void setLabelText(const QString& label);
    void setLabelStyle(const FieldTextStyle& style);
    QLabel* labelLine() const { return label_; }

    // Runs the field's validator and shows its answer; true when valid.
    virtual bool validate() = 0;
    // Whether the field holds a value the user entered, not the one the
    // program last gave it.
    virtual bool changedByUser() const { return false; }
    // Hides the error until the next validation, then tells the screen.
    void clearError();

signals:
    void errorShown();

protected:
    // Puts `input` into the frame and watches it for focus and presses.
    void setInput(QWidget* input);
    // What names the input while there is no caption (a text field's hint).
    void setUncaptionedName(const QString& name);
    void showError(const std::optional<QString>& error);
    // Whether a press on the input clears the error (a disabled field never does).
    virtual bool pressClears() const { return true; }
    // A subclass re-draws its box for the error state here.
    virtual void errorChanged() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncLabelName();

    QVBoxLayout* layout_;
    QLabel* label_;
    QWidget* input_ = nullptr;
    InputErrorText* errorLine_;
    FieldTextStyle labelStyle_;
    std::optional<QString> shownError_;
    std::optional<QString> givenError_;
    QString labelNamed_; // the input's name as the caption gave it
    QString uncaptionedName_;
    std::function<void()> onClearError_;
};

// Validates every shown field under `form`; true when all are valid.
bool validateForm(QWidget* form);

// Whether any field under `form`, shown or not, holds a change the user made.
bool holdsUserChanges(const QWidget* form);

} // namespace foundation
