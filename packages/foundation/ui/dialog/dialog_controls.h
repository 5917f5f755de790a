#pragma once

// The controls dialogs and pages share: the title bar and footer buttons of
// dialogs and the labelled action of page toolbars and table rows, all thin
// layers over AppButton.

#include "foundation/ui/button/app_button.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace foundation {

// Title bar of a dialog: optional leading widget, the title filling the row,
// and a 32 px close button.
class AppDialogHeader : public QWidget {
    Q_OBJECT
public:
    AppDialogHeader(QWidget* title, QWidget* leading, std::function<void()> onClose, QWidget* parent = nullptr);
    // A title of plain text in the dialog title style.
    static QLabel* titleText(const QString& text);
    AppButton* closeButton() const noexcept { return close_; }

private:
    AppButton* close_;
};

// A footer button of a dialog; `filled` false gives the tinted plain look.
// The shape is always the stadium.
class DialogActionButton : public AppButton {
    Q_OBJECT
public:
    DialogActionButton(const QString& label, std::function<void()> onPressed, const QString& type = QStringLiteral("default"),
                       bool filled = true, bool busy = false, QWidget* parent = nullptr);
};

// The labelled action of page toolbars and table rows.
class ActionButton : public AppButton {
    Q_OBJECT
public:
    struct Options {
        QString type = QStringLiteral("default");
        bool solid = false;
        bool danger = false;  // forces "danger"
        QIcon icon;
    };
    ActionButton(const QString& label, std::function<void()> onPressed, Options options, QWidget* parent = nullptr);
    ActionButton(const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr)
        : ActionButton(label, std::move(onPressed), Options{}, parent)
    {
    }
    // Re-syncs the look in place.
    void setOptions(const Options& options);
};

// The standard footer: one filled "确认" button.
QList<QWidget*> dialogActions(std::function<void()> onConfirm, bool busy = false,
                              const QString& type = QStringLiteral("default"));

} // namespace foundation
