#pragma once

// The on/off control of table rows and lists: a compact switch followed by a
// text that names the current state ("启用" / "禁用"). The switch never flips
// by itself: a click or Space hands the opposite value to the callback, and
// the screen shows the new state by setting it back (setValue).

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace foundation {

// The theme's switch, drawn to fit a 40 × 28 box; the box is its whole tap target.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppSwitch(QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return isChecked(); }
    // None disables the switch.
    void setOnChanged(std::function<void(bool)> onChanged);
    bool hasAction() const { return static_cast<bool>(onChanged_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<void(bool)> onChanged_;
    bool keyboardFocus_ = false;
};

class LabeledSwitch : public QWidget {
    Q_OBJECT
public:
    explicit LabeledSwitch(QWidget* parent = nullptr);

    void setValue(bool value);
    void setLabel(const QString& label);
    // The accessible name of the switch, such as "华东仓 状态：启用".
    void setSemanticsLabel(const QString& label);
    void setOnChanged(std::function<void(bool)> onChanged);
    // The switch's own objectName; empty leaves it unnamed.
    void setSwitchKey(const QString& key);

    AppSwitch* switchButton() const { return switch_; }
    QLabel* labelText() const { return label_; }

private:
    AppSwitch* switch_;
    QLabel* label_;
};

} // namespace foundation
