#pragma once

// Asks for the administrator password (six digits) before a privileged
// action. The answer goes straight into the caller's request; cancelling
// answers none and the caller drops the action. The digits live only in the
// dialog's input while it is open: they are cleared on every way out and are
// never logged.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace foundation {

class AppButton;
class AppDialogHeader;
class PasswordDigitBox;

// The dialog's content; opened by showAdminPasswordDialog.
class AdminPasswordDialog : public QWidget {
    Q_OBJECT
public:
    explicit AdminPasswordDialog(QWidget* parent = nullptr);
    ~AdminPasswordDialog() override;

    QLineEdit* field() const { return field_; }
    bool isCompact() const { return compact_; }
    // The box that shows where the next digit goes: 0 to 5.
    int currentPosition() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PasswordDigitBox;
    void edited(const QString& after);
    void submit();
    void tapBox(int index);
    void sync();
    void setCompact(bool compact);
    void forget();

    QVBoxLayout* column_ = nullptr;
    QWidget* inputArea_ = nullptr;
    QLineEdit* field_ = nullptr;
    QList<PasswordDigitBox*> boxes_;
    AppButton* submit_ = nullptr;
    QString accepted_;  // the field's text after the last accepted edit
    bool submitted_ = false;
    bool compact_ = false;
};

// None when the user closed the dialog; the caller then cancels the action.
QCoro::Task<std::optional<QString>> showAdminPasswordDialog(QWidget* context);

} // namespace foundation
