#pragma once

#include <QLabel>
#include <QWidget>

#include <optional>

namespace foundation {

// Width of one line of text, remembered: table pages measure and lay out the
// same texts again on every sync.
double cachedTextAdvance(const QFont& font, const QString& text);

// One line of cell text: selectable when it fits, otherwise (too wide, or
// more than one line) cut with an ellipsis under a tooltip of the whole text.
class TableLine : public QLabel {
    Q_OBJECT
public:
    explicit TableLine(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const noexcept { return full_; }
    bool isElided() const;
    bool isSelectable() const;  // selection switches on with the pointer's first visit

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void refit(bool force);
    void refitWhenShown();
    bool fits() const;
    QString full_;
    QString oneLine_;
    mutable int fullWidth_ = -1;  // -1: not yet measured in the current font
    int fullWidth() const;
    mutable int lineHeight_ = -1; // likewise
    int lineHeight() const;
    int fittedWidth_ = -1;
    bool elided_ = false;
    bool multiLine_ = false;
    bool refitOnShow_ = false; // the label gets its text when the line is shown
};

// The standard text cell: a value and an optional muted second line.
class TableValue : public QWidget {
    Q_OBJECT
public:
    explicit TableValue(const QString& value, std::optional<QString> secondary = std::nullopt,
                        QWidget* parent = nullptr);

    void set(const QString& value, std::optional<QString> secondary);
    TableLine* valueLine() const noexcept { return value_; }
    TableLine* secondaryLine() const noexcept { return secondary_; }

    // For cell builders: updates `previous` when it is a TableValue, else makes one.
    static QWidget* reuse(QWidget* previous, const QString& value, std::optional<QString> secondary = std::nullopt);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TableLine* newLine(const QString& key);
    void place();
    TableLine* value_ = nullptr;
    TableLine* secondary_ = nullptr;
};

} // namespace foundation
