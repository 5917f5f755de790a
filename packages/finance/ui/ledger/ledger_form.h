#pragma once

// The blocks the ledger's form dialogs are made of: their palette, their text
// theme, the rounded group of field rows, the segmented switch and the text
// field bound to a form's editor.

#include "foundation/ui/field/app_text_field.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace foundation {
class AppTheme;
class InputErrorText;
class TextController;
} // namespace foundation

namespace finance {

class FinanceFormViewModel;

// The five colours of the ledger's form dialogs in one appearance.
struct SheetColors {
    QColor background;      // the sheet behind the groups
    QColor panel;           // groups, the proofs section, filter sections
    QColor divider;         // lines between and inside rows
    QColor segmentTrack;
    QColor selectedSegment;

    static SheetColors forAppearance(bool light);
    // The palette of the appearance that applies at `context`.
    static SheetColors of(const QWidget* context);

    bool operator==(const SheetColors&) const = default;
};

// The text theme of the form fields: 14-px regular input text, labels at
// 14 px (floating ones at their own size), both in the muted text colour.
struct SheetTheme {
    QFont titleMedium;
    QFont bodyLarge;
    QFont label;
    QFont floatingLabel;
    QColor labelColor;

    // The field's input font and its caption (the kit's caption always floats above the box).
    void applyTo(foundation::AppTextFieldParams& params) const;
};

SheetTheme _sheetTheme(const foundation::AppTheme& theme, int floatingLabelSize = 12);

// A rounded panel of field rows. Rows share their width equally between their
// elements; under a row with any error message stands a row of error lines,
// one cell per element. The group keeps its widgets: setErrors only updates
// the error rows, so focus and carets survive a re-sync.
class FormGroup : public QWidget {
    Q_OBJECT
public:
    using Row = QList<QWidget*>;
    using Errors = QList<QList<std::optional<QString>>>;

    static constexpr int rowHeight = 50;
    static constexpr int indent = 12;

    FormGroup(QList<Row> rows, QWidget* table = nullptr, bool grow = true, Errors errors = {},
              QWidget* parent = nullptr);

    void setErrors(const Errors& errors);
    const Errors& errors() const noexcept { return errors_; }
    bool grows() const noexcept { return grow_; }
    // The box of row `index` (its elements and the lines between them).
    QWidget* rowWidget(int index) const { return rowWidgets_.value(index); }

    // Tall enough at its present width for error lines that wrap.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ErrorRow {
        QWidget* box = nullptr;
        QList<QPointer<foundation::InputErrorText>> cells;
    };

    QList<Row> rows_;
    bool grow_;
    Errors errors_;
    QList<QWidget*> rowWidgets_;
    QList<ErrorRow> errorRows_;
};

// A segmented switch over (value, label) pairs in their order; each segment's
// objectName is "finance-segment-" + value. Without onChanged it is read-only.
class Segments : public QWidget {
    Q_OBJECT
public:
    using Options = std::vector<std::pair<QString, QString>>;

    static constexpr int trackHeight = 32;
    static constexpr int animationMs = 160;

    Segments(QString value, Options options, std::function<void(const QString&)> onChanged = {},
             QWidget* parent = nullptr);

    // Re-syncs in place; the highlight slides to a new value.
    void sync(QString value, Options options, std::function<void(const QString&)> onChanged = {});
    const QString& value() const noexcept { return value_; }
    bool isReadOnly() const { return !onChanged_; }
    QAbstractButton* segment(const QString& value) const;
    // The highlight's box now (mid-animation it lies between two segments).
    QRectF highlightRect() const { return highlight_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutSegments();
    QRectF targetRect() const;
    int selectedIndex() const;

    QString value_;
    Options options_;
    std::function<void(const QString&)> onChanged_;
    QList<QAbstractButton*> segments_;
    QRectF highlight_;
    QVariantAnimation* slide_;
};

// How a text field treats line breaks.
enum class FieldLines {
    single,    // one line
    softWrap,  // one logical line that wraps on screen: no line breaks, Enter is "done"
    multiline, // free text with line breaks
};

struct FieldOptions {
    bool enabled = true;
    QString hintText;
    QList<foundation::InputFormatter> inputFormatters;
    FieldLines lines = FieldLines::single;
    std::optional<int> maxLength;
    bool money = false;
    std::function<void(const QString&)> onChanged;
    QIcon suffixIcon;
    std::function<void()> onSuffixPressed;
    // The form theme; _sheetTheme of the field's appearance when unset.
    std::optional<SheetTheme> theme;
};

// The ledger's text field: bound to its controller, enabled only while the
// editor is not sending, and clearing the editor's message and its own field
// error as the user types or turns to it.
class LedgerField : public foundation::AppTextField {
    Q_OBJECT
public:
    LedgerField(const QString& label, foundation::TextController* controller, FinanceFormViewModel& editor,
                QString textKey, FieldOptions options, QWidget* parent = nullptr);

    // Re-syncs in place (enabled state, hint, suffix); text and caret stay.
    void setOptions(FieldOptions options);
    const QString& textKey() const noexcept { return textKey_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    foundation::AppTextFieldParams paramsFor(const FieldOptions& options) const;
    void resync();

    std::optional<bool> styledLight_;  // the look the sheet theme was taken from
    QString label_;
    QPointer<FinanceFormViewModel> editor_;
    QString textKey_;
    FieldOptions options_;
};

// objectName: the label text.
LedgerField* _field(const QString& label, foundation::TextController* controller, FinanceFormViewModel& editor,
                    const QString& textKey, FieldOptions options = {}, QWidget* parent = nullptr);

} // namespace finance
