#pragma once

#include "tenancy/models/tenancy_records.h"
#include "tenancy/view_models/core/editor_view_model.h"

#include "foundation/ui/field/app_text_field.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace foundation {
class DialogActionButton;
class DropdownField;
class InputErrorText;
class InputFeedback;
template <class T>
class AppDropdownField;
} // namespace foundation

namespace tenancy {

// One field of a tenancy form; its input is named "edit-" + key.
struct EditField {
    QString key;
    QString label;
    QString initialValue;
    std::function<std::optional<QString>(const QString&)> validator;
    // When given, a drop-down of these (value, label) entries, in this order.
    std::optional<QList<QPair<QString, QString>>> options;
    int maxLength = 100;
    QList<foundation::InputFormatter> inputFormatters;
};

struct EditorDialogParams {
    QString title;
    QList<EditField> fields;
    std::optional<QString> description;
    // Content below the fields, built once; the dialog re-syncs it with
    // "saving" whenever its view model changes.
    std::function<QWidget*()> extraContent;
    std::function<void(QWidget* content, bool saving)> syncExtraContent;
    // The extra content's own checks, run with the fields' on "保存"; false stops the save.
    std::function<bool(QWidget* content)> validateExtraContent;
    // Footer buttons left of "保存", built once and re-synced with "busy".
    std::function<QList<QWidget*>()> extraActions;
    std::function<void(const QList<QWidget*>& actions, bool busy)> syncExtraActions;
    bool sectioned = false;
    bool readOnly = false;
    bool fieldsLocked = false;
    bool canSave = true;
    // Runs when the dialog goes away, after its own clean-up.
    std::function<void()> onDispose;
    // The save of a dialog that makes its own view model.
    EditorViewModel::Submit onSubmit;
    // A form state of the caller's, used instead of a new one; the dialog
    // disposes it on the way out but does not delete it.
    QPointer<EditorViewModel> viewModel;
};

// The generic form of tenancy administration, 460 wide. Enter never saves;
// values go to the save untrimmed; the header's close closes with false at
// any time, a save that ends after that changes nothing.
class EditorDialog : public QWidget {
    Q_OBJECT
public:
    explicit EditorDialog(EditorDialogParams params, QWidget* parent = nullptr);
    ~EditorDialog() override;

    EditorViewModel* viewModel() const { return viewModel_; }
    // "保存" is enabled only while this holds (and no operation runs).
    void setCanSave(bool canSave);
    // The field's current text (the chosen value of a drop-down).
    QString value(const QString& key) const;
    foundation::DialogActionButton* saveButton() const { return save_; }

    // Presses "保存": validates, collects the values and submits them.
    QCoro::Task<void> save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldWidgets {
        EditField field;
        foundation::AppTextField* text = nullptr;
        foundation::AppDropdownField<QString>* choice = nullptr;
        QString chosen;  // a drop-down's value
    };
    void build();
    void sync();
    bool editable() const;
    foundation::AppTextFieldParams textParams(const FieldWidgets& f) const;
    void syncChoice(FieldWidgets& f);

    EditorDialogParams params_;
    QPointer<EditorViewModel> viewModel_;
    QList<FieldWidgets> fields_;
    foundation::InputErrorText* error_ = nullptr;
    QWidget* extra_ = nullptr;
    QList<QWidget*> extraActions_;
    foundation::DialogActionButton* save_ = nullptr;
};

// Opens the form; true after a successful save, false when it was closed.
QCoro::Task<bool> showEditorDialog(QWidget* context, EditorDialogParams params);

// Tells the administrator the user name of a new account, 420 wide; the
// company's name as title for a company's first administrator.
QCoro::Task<void> showCreatedAccount(QWidget* context, CreatedAccount account,
                                     std::optional<QString> companyName = std::nullopt);

} // namespace tenancy
