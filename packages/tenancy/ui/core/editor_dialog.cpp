/*
 * Turns an EditorDialogParams into a form dialog and carries its answers back to an awaiting
 * caller. The constructor builds the widgets once; after that sync() pushes the view model's state
 * (busy, errors, operation) into them whenever it signals a change. save() validates, collects the
 * values, awaits the view model's submit() and closes the dialog with true on success, which
 * showEditorDialog() returns. Typed text lives in the text fields, while a dropdown's selection is
 * kept in its FieldWidgets entry. showCreatedAccount() is a separate, fixed notice that shares
 * just the dialog host.
 */
#include "tenancy/ui/core/editor_dialog.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tenancy {

using namespace foundation;

namespace {

// Both the dialog's fixed width and the width at which DialogBody measures wrapped text; the two
// must agree or the computed height is wrong.
constexpr int kDialogWidth = 460;
constexpr int kNoticeWidth = 420;

// A hairline in the outline colour of the look the dialog is shown in.
class Rule : public QWidget {
public:
    Rule()
    {
        setObjectName(QStringLiteral("editor-rule"));
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is looked up at paint time, so a repaint after a theme change picks up the
        // new one.
        QPainter(this).fillRect(rect(), AppTheme::forWidget(this).colors().outlineVariant);
    }
};

// Returned without a parent; the layout it is added to gives it one.
QWidget* rule() { return new Rule; }

// The scrolling body keeps the dialog's height to its content.
class DialogBody : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea's own hint is capped by a multiple of the font height, which would make tall
    // forms scroll too early. This one reports the full content height: a body needing 300 at
    // width 460 with a plain hint of 280 gives 302.
    QSize sizeHint() const override
    {
        if (widget() == nullptr) {
            return {kDialogWidth, 0};
        }
        // Word-wrapped notes make the content's height depend on its width.
        const int height = widget()->hasHeightForWidth() ? widget()->heightForWidth(kDialogWidth)
                                                         : widget()->sizeHint().height();
        return {kDialogWidth, std::max(height, widget()->sizeHint().height()) + 2};
    }
};

} // namespace

// The view model is either the caller's or a new one parented to this dialog. Read params_ here,
// not params, which has been moved from.
EditorDialog::EditorDialog(EditorDialogParams params, QWidget* parent) : QWidget(parent), params_(std::move(params))
{
    setObjectName(QStringLiteral("editor-dialog"));
    setFixedWidth(kDialogWidth);
    viewModel_ = params_.viewModel ? params_.viewModel.data() : new EditorViewModel(params_.onSubmit, this);
    QSet<QString> keys;
    for (const EditField& field : params_.fields) {
        keys.insert(field.key);
    }
    // These are the same keys that textParams() and syncChoice() look up in fieldErrors().
    viewModel_->setFieldKeys(keys);
    build();
    connect(viewModel_, &EditorViewModel::changed, this, &EditorDialog::sync);
    // No change has been signalled yet, so the first state is pushed by hand. It must follow
    // build(): sync() uses error_ unconditionally, and dropdowns get their label, entries and
    // value here for the first time.
    sync();
}

// Inputs are deleted explicitly because their callbacks use this dialog's members, and ~QWidget
// would delete them after those members are gone. Extra content stays alive until ~QWidget, so it
// still exists when onDispose runs.
EditorDialog::~EditorDialog()
{
    // Inputs first, then the form state, then the caller's own clean-up.
    for (FieldWidgets& f : fields_) {
        delete f.text;
        delete f.choice;
        f.text = nullptr;
        f.choice = nullptr;
    }
    if (viewModel_) {
        // Disconnected first so that a change signalled during dispose() can't run sync() on a
        // dialog being torn down.
        disconnect(viewModel_, nullptr, this, nullptr);
        viewModel_->dispose();
    }
    if (params_.onDispose) {
        params_.onDispose();
    }
}

// Runs once, from the constructor. Widgets are added in the order they appear on screen.
void EditorDialog::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new DialogBody(this);
    scroll->setObjectName(QStringLiteral("editor-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("editor-body"));
    body->setAutoFillBackground(false);
    // Lets eventFilter() see the body's layout requests.
    body->installEventFilter(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    column->addWidget(new AppDialogHeader(AppDialogHeader::titleText(params_.title), nullptr,
                                          [this] { closeAppDialog(this, false); }));
    if (params_.sectioned) {
        column->addWidget(rule());
    }
    if (params_.description) {
        auto* description = new QLabel(*params_.description);
        description->setObjectName(QStringLiteral("editor-description"));
        description->setWordWrap(true);
        description->setTextFormat(Qt::PlainText);
        column->addWidget(description);
    }
    error_ = new InputErrorText;
    error_->setObjectName(QStringLiteral("editor-error"));
    error_->setWordWrap(true);
    column->addWidget(error_);

    for (const EditField& field : params_.fields) {
        FieldWidgets f{field, nullptr, nullptr, field.initialValue};
        const QString name = QStringLiteral("edit-") + field.key;
        // A field with options, even an empty list, becomes a dropdown; the others become text
        // fields. Exactly one of text and choice is set, and later code tells the kinds apart by
        // that.
        if (field.options) {
            f.choice = new AppDropdownField<QString>;
            f.choice->setObjectName(name);
            column->addWidget(f.choice);
        } else {
            f.text = new AppTextField(textParams(f));
            f.text->setObjectName(name);
            column->addWidget(f.text);
        }
        fields_.append(f);
    }
    if (params_.extraContent) {
        if (params_.sectioned) {
            column->addWidget(rule());
        }
        extra_ = params_.extraContent();
        column->addWidget(extra_);
    }

    // Created before the footer, since a read-only dialog without extra actions gets neither the
    // footer nor its rule.
    if (params_.extraActions) {
        extraActions_ = params_.extraActions();
    }
    const bool hasSave = !params_.readOnly;
    if (hasSave) {
        save_ = new DialogActionButton(QStringLiteral("保存"), nullptr);
        save_->setObjectName(QStringLiteral("editor-save"));
    }
    if (!extraActions_.isEmpty() || hasSave) {
        if (params_.sectioned) {
            column->addWidget(rule());
        }
        auto* footer = new QWidget;
        footer->setObjectName(QStringLiteral("editor-footer"));
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        if (!extraActions_.isEmpty()) {
            auto* extras = new QWidget;
            auto* flow = new FlowLayout(extras, 12, 8);
            for (QWidget* action : std::as_const(extraActions_)) {
                flow->addWidget(action);
            }
            // The extras take the spare width, which keeps the save button at the right edge;
            // without extras a stretch does the same.
            row->addWidget(extras, 1);
        } else {
            row->addStretch(1);
        }
        if (save_) {
            row->addWidget(save_, 0, Qt::AlignRight | Qt::AlignBottom);
        }
        column->addWidget(footer);
    }
    column->addStretch(1);
    // Set last: a scroll area needs the widget's layout in place before it takes the widget over.
    scroll->setWidget(body);
}

bool EditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Errors shown or hidden change the content's height: the overlay sizes
    // the dialog to it again.
    if (event->type() == QEvent::LayoutRequest && watched->objectName() == QLatin1String("editor-body")) {
        if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("editor-scroll"))) {
            // Both hints must be invalidated: the scroll area's for the dialog's own layout, then
            // the dialog's for whatever hosts it.
            scroll->updateGeometry();
        }
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

// canSave plays no part here: a form that can't be saved yet can still be edited.
bool EditorDialog::editable() const
{
    return viewModel_ && !viewModel_->busy() && !params_.readOnly && !params_.fieldsLocked;
}

// Builds the complete parameter set from current state, for creation as well as for every sync.
// initialValue remains the field's starting value, not what has been typed.
AppTextFieldParams EditorDialog::textParams(const FieldWidgets& f) const
{
    AppTextFieldParams p;
    p.initialValue = f.field.initialValue;
    p.enabled = editable();
    p.maxLength = f.field.maxLength;
    p.inputFormatters = f.field.inputFormatters;
    p.autovalidateMode = AutovalidateMode::OnUserInteraction;
    p.decoration.labelText = f.field.label;
    if (!params_.fieldsLocked) {
        p.validator = f.field.validator;
    }
    if (viewModel_ && viewModel_->fieldErrors().contains(f.field.key)) {
        p.errorText = viewModel_->fieldErrors().value(f.field.key);
    }
    // Copied because f may be a local of build(), gone by the time the callback runs.
    const QString key = f.field.key;
    p.onClearError = [this, key] {
        if (viewModel_) {
            viewModel_->clearError();
            viewModel_->clearField(key);
        }
    };
    // No onFieldSubmitted: Enter in a field never saves.
    return p;
}

// Needs a field with options, which holds whenever f.choice is set.
void EditorDialog::syncChoice(FieldWidgets& f)
{
    AppDropdownFieldParams<QString> p;
    p.value = f.chosen;
    for (const auto& [value, label] : *f.field.options) {
        p.entries.append(AppDropdownEntry<QString>(value, label));
    }
    const QString key = f.field.key;
    if (editable()) {
        // Finds the entry by key instead of keeping a reference into fields_. An empty selection
        // is ignored, so the last choice stays.
        p.onSelected = [this, key](std::optional<QString> value) {
            for (FieldWidgets& field : fields_) {
                if (field.field.key == key && value && *value != field.chosen) {
                    field.chosen = *value;
                }
            }
        };
    }
    if (!params_.fieldsLocked && f.field.validator) {
        const auto validator = f.field.validator;
        // No selection is validated as an empty string, so one validator type serves both kinds of
        // field.
        p.validator = [validator](const std::optional<QString>& value) { return validator(value.value_or(QString())); };
    }
    if (viewModel_ && viewModel_->fieldErrors().contains(key)) {
        p.errorText = viewModel_->fieldErrors().value(key);
    }
    p.onClearError = [this, key] {
        if (viewModel_) {
            viewModel_->clearError();
            viewModel_->clearField(key);
        }
    };
    p.decoration.labelText = f.field.label;
    f.choice->setParams(p);
}

// Safe to repeat: it derives everything from the view model, params_ and the stored choices.
void EditorDialog::sync()
{
    const bool busy = viewModel_ && viewModel_->busy();
    const std::optional<QString> error = viewModel_ ? viewModel_->error() : std::nullopt;
    error_->setErrorText(error.value_or(QString()));
    error_->setVisible(error.has_value());
    for (FieldWidgets& f : fields_) {
        if (f.text) {
            f.text->setParams(textParams(f));
        } else if (f.choice) {
            syncChoice(f);
        }
    }
    if (extra_ && params_.syncExtraContent) {
        params_.syncExtraContent(extra_, busy);
    }
    if (!extraActions_.isEmpty() && params_.syncExtraActions) {
        params_.syncExtraActions(extraActions_, busy);
    }
    if (save_) {
        const bool saving = viewModel_ && viewModel_->operation() == EditorOperation::save;
        save_->setLoading(saving);
        // An empty function leaves the button without an action. During an operation other than
        // save it has no action but shows no loading state. The task from save() can be dropped
        // because QCoro tasks start at once and run on.
        save_->setOnPressed(!busy && params_.canSave ? std::function<void()>([this] { save(); }) : std::function<void()>());
    }
}

// The comparison also ends the recursion if a sync callback calls back here with an unchanged
// value.
void EditorDialog::setCanSave(bool canSave)
{
    if (params_.canSave != canSave) {
        params_.canSave = canSave;
        sync();
    }
}

// Gives the current, possibly unsaved input. An unknown key yields a null string, which isEmpty()
// can't tell from a blank field.
QString EditorDialog::value(const QString& key) const
{
    for (const FieldWidgets& f : fields_) {
        if (f.field.key == key) {
            return f.text ? f.text->text() : f.chosen;
        }
    }
    return QString();
}

QCoro::Task<void> EditorDialog::save()
{
    // Checked again here, as the button's state is not the sole guard against a second submit.
    if (!viewModel_ || viewModel_->busy() || params_.readOnly || !params_.canSave) {
        co_return;
    }
    // Focus-out handling in the active input runs before anything is validated or read.
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    if (!params_.fieldsLocked) {
        bool valid = true;
        for (FieldWidgets& f : fields_) {
            // Validated before combining with valid, so a failure in the first field doesn't stop
            // later ones from showing their errors.
            const bool ok = f.text ? f.text->validate() : f.choice->validate();
            valid = valid && ok;
        }
        if (extra_ && params_.validateExtraContent && !params_.validateExtraContent(extra_)) {
            valid = false;
        }
        if (!valid) {
            co_return;
        }
    }
    EditorValues values;
    for (const FieldWidgets& f : std::as_const(fields_)) {
        values.append({f.field.key, f.text ? f.text->text() : f.chosen});  // untrimmed
    }
    // The dialog may be destroyed while submit() is pending, so after the await nothing of this
    // object may be touched unless self is still set. An unsuccessful submit leaves the dialog
    // open with its input.
    const QPointer<EditorDialog> self(this);
    const QPointer<EditorViewModel> form(viewModel_);
    const bool saved = co_await form->submit(values);
    if (saved && self) {
        closeAppDialog(self, true);
    }
}

// Completes when the dialog closes. True means a save succeeded; the header's close button gives
// false, and so does closing without a result.
QCoro::Task<bool> showEditorDialog(QWidget* context, EditorDialogParams params)
{
    auto shown = showAppDialog<bool>(context, [params = std::move(params)]() -> QWidget* { return new EditorDialog(params); });
    const std::optional<bool> result = co_await std::move(shown);
    co_return result.value_or(false);
}

// The account and name are taken by value, so they live in the coroutine while the notice is open.
// With a company name, that name is the title and the label reads "管理员用户名："; without one they are
// "账号已创建" and "用户名：".
QCoro::Task<void> showCreatedAccount(QWidget* context, CreatedAccount account, std::optional<QString> companyName)
{
    auto builder = [account, companyName]() -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("created-account-dialog"));
        box->setFixedWidth(kNoticeWidth);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(16);
        column->addWidget(new AppDialogHeader(AppDialogHeader::titleText(companyName.value_or(QStringLiteral("账号已创建"))),
                                              nullptr, [box] { closeAppDialog(box); }));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* label = new QLabel((companyName ? QStringLiteral("管理员用户名") : QStringLiteral("用户名")) + QStringLiteral("："));
        label->setObjectName(QStringLiteral("created-account-label"));
        auto* username = new QLabel(account.user.username);
        username->setObjectName(QStringLiteral("created-account-username"));
        // Markup characters in a username are shown literally.
        username->setTextFormat(Qt::PlainText);
        username->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        username->setFont(AppTheme::font(14, 600));
        row->addWidget(label);
        row->addWidget(username, 1);
        column->addLayout(row);
        auto* note = new QLabel(QStringLiteral("请将用户名交给账号使用者，并提醒其及时登录。"));
        note->setObjectName(QStringLiteral("created-account-note"));
        note->setWordWrap(true);
        column->addWidget(note);
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        auto* done = new AppButton(QStringLiteral("已保存"));
        done->setObjectName(QStringLiteral("created-account-confirm"));
        done->setType(QStringLiteral("default"));
        done->setOnPressed([box] { closeAppDialog(box); });
        footer->addWidget(done);
        column->addLayout(footer);
        return box;
    };
    // The result is ignored; awaiting just holds the caller until the notice is closed.
    co_await showAppDialog<bool>(context, builder);
}

} // namespace tenancy
