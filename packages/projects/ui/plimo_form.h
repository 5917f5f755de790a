#pragma once

// The grouped-form pieces shared by the configuration editor and its price
// section: a titled card of rows, a labelled row, and a read-only value.

#include <QColor>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace foundation {
class AppTextField;
class InputErrorText;
template <typename T>
class AppDropdownField;
} // namespace foundation

namespace projects {

// Keep a labelled drop-down or text field in step with its value, options,
// error and callbacks, without resetting what is already shown.
using PlimoOptions = QList<QPair<QString, QString>>;
void syncSelect(foundation::AppDropdownField<QString>* field, const QString& label, const QString& value,
                const PlimoOptions& options, std::function<void(QString)> onChange, std::optional<QString> error,
                std::function<void()> onClear, bool enabled, const QString& tag = {});
void syncText(foundation::AppTextField* field, const QString& label, const QString& text,
              std::function<void(QString)> onChange, std::optional<QString> error, std::function<void()> onClear,
              bool enabled, QString hint = {}, bool borderless = false);

QColor plimoCardColor(const QWidget* context);
QColor plimoSecondaryText(const QWidget* context);
QColor plimoGroupedBackground(const QWidget* context);
// A plain widget that paints a rounded rectangle in the colour `color` gives for it.
QWidget* plimoRoundedFill(QColor (*color)(const QWidget*), qreal radius, QWidget* parent = nullptr);

// Title, a rounded card of rows with thin dividers, an optional error line,
// an optional footnote and 24 of space below.
class PlimoFormSection : public QWidget {
    Q_OBJECT
public:
    explicit PlimoFormSection(const QString& title, QList<QWidget*> rows = {}, QWidget* parent = nullptr);

    // Replaces the rows; rows already held keep their identity, and rows left
    // out are hidden, not deleted.
    void setRows(QList<QWidget*> rows);
    void setErrorText(const std::optional<QString>& text);
    void setFootnote(const std::optional<QString>& text);

    QWidget* card() const noexcept { return card_; }
    QLabel* titleLabel() const noexcept { return title_; }
    foundation::InputErrorText* errorLine() const noexcept { return error_; }
    QLabel* footnote() const noexcept { return footnote_; }

protected:
    bool event(QEvent* event) override;

private:
    void applyLook();

    QLabel* title_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    QList<QWidget*> rows_;
    QList<QWidget*> dividers_;
    foundation::InputErrorText* error_;
    QLabel* footnote_;
};

// A 136-wide label, a gap of 12 and the control right-aligned; at least 48 high.
class PlimoFormRow : public QWidget {
    Q_OBJECT
public:
    PlimoFormRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
    QWidget* control() const noexcept { return control_; }
    QLabel* label() const noexcept { return label_; }

private:
    QLabel* label_;
    QWidget* control_;
};

// A selectable, right-aligned value in the secondary colour.
class PlimoFormValue : public QLabel {
    Q_OBJECT
public:
    explicit PlimoFormValue(const QString& text, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

} // namespace projects
