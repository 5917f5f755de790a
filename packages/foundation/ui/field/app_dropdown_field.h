#pragma once

// A select-only drop-down over a list of entries, in the box of a text field.
// A click anywhere on the box, or Space, Enter, F4, Alt+Down, Up or Down while
// it has the focus, opens the menu 4 pixels below it; in the menu Up/Down move,
// Enter picks and Esc closes. The menu takes its look from AppMenuStyle, and the
// selected entry is drawn bold the next time the menu opens.
//
//   AppDropdownField<int>::Params params;
//   params.entries = {{1, "启用"}, {0, "停用"}};
//   params.value = 1;
//   params.onSelected = [this](std::optional<int> v) { viewModel->setStatus(v); };
//   auto* field = new AppDropdownField<int>(params, this);

#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/field/input_feedback.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

namespace foundation {


struct DropdownEntry {
    QString label;
    QIcon leadingIcon;
    // Shown in the menu instead of the label; the field itself shows the label.
    std::function<QWidget*(QWidget* parent)> labelWidget;
    // Laid over the menu's entry look, property by property.
    std::optional<ButtonStyle> style;
    // False: the icon is a picture in its own colours (a logo), not a mask to tint.
    bool tintIcon = true;
};

// The drop-down's box, the part that takes the focus and the clicks.
class DropdownBox : public QWidget {
    Q_OBJECT
public:
    explicit DropdownBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class DropdownField;
    QString text_;
    QString hint_;
    QIcon leadingIcon_;
    bool open_ = false;
    bool error_ = false;
};

// What AppDropdownField<T> is built on; it works with entry indexes.
class DropdownField : public InputFeedback {
    Q_OBJECT
public:
    explicit DropdownField(QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    int count() const { return static_cast<int>(entries_.size()); }
    bool isFieldEnabled() const { return enabled_; }
    DropdownBox* box() const { return box_; }
    // Made when first asked for (a form's fields mostly never open).
    AppMenu* menu() const;

    // Lets the owner open and close the menu.
    void openMenu();
    void closeMenu();
    bool isMenuOpen() const;

    // The menu's entries, one per entry in order, each enabled and styled by itemStyle.
    QList<AppMenuEntry> menuEntries(const AppMenuStyle& menuStyle) const;
    // The look of the entry at `index`: selected or normal as the field's current
    // value is at the moment a property is resolved, with its tint and own style.
    ButtonStyle itemStyle(const AppMenuStyle& menuStyle, int index) const;

    bool validate() override;
    bool changedByUser() const override { return userPicked_; }

protected:
    void setBaseEntries(const QList<DropdownEntry>& entries);
    void setCurrentIndex(int index);
    void setFieldEnabled(bool enabled);
    void setTints(const QList<std::optional<QColor>>& tints) { tints_ = tints; }
    void setLook(const InputDecoration& decoration, qreal iconSize, const FieldTextStyle& textStyle);
    virtual void picked(int index) = 0;
    void setUserPicked(bool picked) { userPicked_ = picked; }
    virtual std::optional<QString> validateCurrent() const = 0;
    virtual std::optional<QString> givenError() const = 0;
    bool pressClears() const override { return enabled_; }
    void errorChanged() override;
    void changeEvent(QEvent* event) override;

private:
    friend class DropdownBox;
    void syncBox();

    QList<DropdownEntry> entries_;
    QList<std::optional<QColor>> tints_;
    int current_ = -1;
    // The user chose another entry, and the program has not moved the choice since.
    bool userPicked_ = false;
    bool enabled_ = false;
    InputDecoration decoration_;
    qreal iconSize_ = 24;
    FieldTextStyle textStyle_;
    DropdownBox* box_;
    mutable AppMenu* menu_ = nullptr;
};

template <class T>
struct AppDropdownEntry {
    AppDropdownEntry(T value, QString label, QIcon leadingIcon = QIcon(),
                     std::optional<ButtonStyle> style = std::optional<ButtonStyle>(),
                     std::function<QWidget*(QWidget* parent)> labelWidget = nullptr)
        : value(std::move(value)), label(std::move(label)), leadingIcon(std::move(leadingIcon)), style(std::move(style)),
          labelWidget(std::move(labelWidget))
    {
    }
    T value;
    QString label;
    QIcon leadingIcon;
    std::optional<ButtonStyle> style;
    std::function<QWidget*(QWidget* parent)> labelWidget;
    bool tintIcon = true;  // as DropdownEntry::tintIcon
};

template <class T>
struct AppDropdownFieldParams {
    std::optional<T> value;
    QList<AppDropdownEntry<T>> entries;
    // None disables the field.
    std::function<void(std::optional<T>)> onSelected;
    // A tint laid over the background of the entry of a value.
    QList<QPair<T, QColor>> itemColors;
    std::function<std::optional<QString>(const std::optional<T>&)> validator;
    std::optional<QString> errorText;
    std::function<void()> onClearError;
    InputDecoration decoration;
    qreal iconSize = 24;
    FieldTextStyle textStyle;
};

template <class T>
class AppDropdownField : public DropdownField {
public:
    using Entry = AppDropdownEntry<T>;
    using Params = AppDropdownFieldParams<T>;

    explicit AppDropdownField(QWidget* parent = nullptr) : DropdownField(parent) { setParams(Params(), true); }
    explicit AppDropdownField(const Params& params, QWidget* parent = nullptr) : DropdownField(parent)
    {
        setParams(params, true);
    }

    // Re-syncs in place. A changed `value` moves the selection; the same one
    // again keeps what the user picked since.
    void setParams(const Params& params) { setParams(params, false); }
    const Params& params() const { return params_; }

    std::optional<T> value() const
    {
        const int index = currentIndex();
        return index >= 0 && index < params_.entries.size() ? std::optional<T>(params_.entries[index].value)
                                                            : std::nullopt;
    }

protected:
    void picked(int index) override
    {
        if (index < 0 || index >= params_.entries.size()) {
            return;
        }
        const T chosen = params_.entries[index].value;
        if (index != currentIndex()) {
            setUserPicked(true);
        }
        setCurrentIndex(index);
        if (params_.onSelected) {
            const auto onSelected = params_.onSelected;
            onSelected(chosen);
        }
    }

    std::optional<QString> validateCurrent() const override
    {
        return params_.validator ? params_.validator(value()) : std::nullopt;
    }

    std::optional<QString> givenError() const override { return params_.errorText; }

private:
    void setParams(const Params& params, bool first)
    {
        const bool valueChanged = first || params.value != params_.value;
        const std::optional<T> keep = value();
        params_ = params;
        QList<DropdownEntry> entries;
        QList<std::optional<QColor>> tints;
        for (const Entry& entry : params.entries) {
            entries.append(
                DropdownEntry{entry.label, entry.leadingIcon, entry.labelWidget, entry.style, entry.tintIcon});
            std::optional<QColor> tint;
            for (const auto& [value, color] : params.itemColors) {
                if (value == entry.value) {
                    tint = color;
                }
            }
            tints.append(tint);
        }
        setBaseEntries(entries);
        setTints(tints);
        setLook(params.decoration, params.iconSize, params.textStyle);
        const int shown = currentIndex();
        setCurrentIndex(indexOf(valueChanged ? params.value : keep));
        // A screen that echoes the user's choice back keeps it the user's.
        if (first || (valueChanged && currentIndex() != shown)) {
            setUserPicked(false);
        }
        setFieldEnabled(params.onSelected && !params.entries.isEmpty());
        setOnClearError(params.onClearError);
        setErrorText(params.errorText);
    }

    int indexOf(const std::optional<T>& value) const
    {
        if (!value) {
            return -1;
        }
        for (int i = 0; i < params_.entries.size(); ++i) {
            if (params_.entries[i].value == *value) {
                return i;
            }
        }
        return -1;
    }

    Params params_;
};

} // namespace foundation
