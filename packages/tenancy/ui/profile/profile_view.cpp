/*
 * Shows the user's own profile as a form and keeps it in step with the view model. The constructor
 * builds the frame once, with empty placeholders where the text fields belong; sync then fills it,
 * first at the end of construction and later on each changed signal. Typed text goes to the model
 * through field callbacks, and the model's answer comes back through sync. Saving and changing the
 * avatar are coroutines that await the model and show a toast on success, provided the view is
 * still there and visible.
 */
#include "tenancy/ui/profile/profile_view.h"

#include "foundation/ui/theme/line_icons.h"

#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/media/retrying_network_image.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// Builds a row with a label and a dimmed note beside it. Through `extra` the caller gets the
// note's label back; the nickname row uses this to keep its character count current, while the
// other rows leave the note fixed.
QWidget* caption(const QString& text, const QString& note, QLabel** extra = nullptr)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(text);
    layout->addWidget(label);
    auto* second = new QLabel(note);
    second->setEnabled(false);  // the theme's secondary text
    layout->addWidget(second);
    layout->addStretch(1);
    if (extra != nullptr) {
        *extra = second;
    }
    return row;
}

} // namespace

ProfileView::ProfileView(ProfileViewModel* viewModel, std::function<void()> onChangePassword, QString fallbackAvatar,
                         QWidget* parent)
    : QWidget(parent), model_(viewModel), onChangePassword_(std::move(onChangePassword)),
      fallbackAvatar_(std::move(fallbackAvatar))
{
    setObjectName(QStringLiteral("profile-view"));
    auto* form = new QWidget;
    form->setMaximumWidth(320);
    form_ = new QVBoxLayout(form);
    form_->setContentsMargins(0, 0, 0, 0);
    form_->setSpacing(8);

    avatarButton_ = AppButton::iconButton(QIcon(), QStringLiteral("更换头像"));
    avatarButton_->setObjectName(QStringLiteral("profile-avatar"));
    avatarButton_->setFixedSize(80, 80);
    avatarButton_->setPadding(QMargins());
    avatarButton_->setRound(true);
    avatarButton_->setToolTip(QStringLiteral("更换头像"));
    avatarButton_->setAccessibleName(QStringLiteral("更换头像"));
    avatar_ = new UserAvatar(avatarButton_);
    // The avatar covers the full 80 by 80 pixels of the button, so without this attribute it would
    // take the clicks meant for the button.
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar_->setGeometry(0, 0, 80, 80);
    form_->addWidget(avatarButton_);
    form_->addSpacing(8);

    // sync addresses the fields by layout index, and the spacer counts as an item: 0 is the avatar
    // button, 1 the spacer, 2 this caption, 3 the nickname placeholder, then 4 and 5 for the
    // phone, 6 and 7 for the e-mail. An item added or removed above a field shifts these numbers,
    // and syncField would then replace the wrong widget.
    form_->addWidget(caption(QStringLiteral("昵称"), QString(), &count_));
    count_->setObjectName(QStringLiteral("profile-nickname-count"));
    form_->addWidget(new QWidget);  // nickname field, index 3
    form_->addWidget(caption(QStringLiteral("手机号"), QStringLiteral("（可选）")));
    form_->addWidget(new QWidget);  // phone field, index 5
    form_->addWidget(caption(QStringLiteral("邮箱"), QStringLiteral("（可选）")));
    form_->addWidget(new QWidget);  // e-mail field, index 7

    auto* buttons = new QWidget;
    auto* bar = new QHBoxLayout(buttons);
    bar->setContentsMargins(0, 12, 0, 0);
    changePassword_ = new ActionButton(QStringLiteral("修改密码"), nullptr, ActionButton::Options{.icon = lockIcon()});
    changePassword_->setObjectName(QStringLiteral("settings-change-password"));
    save_ = new ActionButton(QStringLiteral("保存"), nullptr,
                             ActionButton::Options{.type = QStringLiteral("primary"), .solid = true});
    save_->setObjectName(QStringLiteral("profile-save"));
    bar->addWidget(changePassword_);
    bar->addStretch(1);
    bar->addWidget(save_);
    form_->addWidget(buttons);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The form takes up to its 320 pixels at the top left; the rest stays empty.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(form, 1);
    row->addStretch(0);
    pageLayout->addLayout(row);
    pageLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, because QScrollArea turns the background fill on for the widget it
    // is given.
    page->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkPanel(scroll, AppDialogHeader::titleText(QStringLiteral("个人设置"))));

    const QPointer<ProfileView> self(this);
    avatarButton_->setOnPressed([self] {
        if (self) {
            self->changeAvatar();
        }
    });
    // Reads the error through a guarded pointer, so a destroyed model counts as having no error.
    new ErrorToastListener(this, viewModel, [model = QPointer<ProfileViewModel>(viewModel)]() -> std::optional<QString> {
        return model ? model->error() : std::nullopt;
    });
    connect(viewModel, &ProfileViewModel::changed, this, &ProfileView::sync);
    // Replaces the three placeholders with real fields before the first signal arrives.
    sync();
}

// Works in two steps: it makes the widget anew if the saved value behind it differs, then pushes
// the current state and callbacks into it. `saved` comes from the profile, while the text shown
// comes from the model's own nickname, phone and e-mail values.
void ProfileView::syncField(Field& field, const QString& key, const std::optional<QString>& saved, int index)
{
    ProfileViewModel* vm = model_;
    // Comparing with the saved value, not the typed one, lets the widget survive while the user
    // types. If the saved phone goes from nullopt to "123", the field is remade; if only the typed
    // text changes, it stays. The null test covers the first call, where a missing phone would
    // equal the empty `saved`.
    if (field.widget == nullptr || field.saved != saved) {
        // A new saved value makes the field afresh, so it shows the accepted text.
        const bool focused = field.widget != nullptr && field.widget->isAncestorOf(QApplication::focusWidget());
        AppTextFieldParams first;
        first.initialValue = key == QLatin1String("nickname") ? vm->nickname()
                             : key == QLatin1String("phone")  ? vm->phone()
                                                              : vm->email();
        auto* made = new AppTextField(first);
        made->setObjectName(QStringLiteral("profile-") + key);
        // Taking an item out of a layout frees neither the item nor its widget, so both are
        // deleted here. The new field goes in at the same index, which leaves the positions of the
        // other fields unchanged.
        QLayoutItem* old = form_->takeAt(index);
        form_->insertWidget(index, made);
        if (old != nullptr) {
            delete old->widget();
            delete old;
        }
        field.widget = made;
        field.saved = saved;
        // Deleting the old field dropped the keyboard focus if it was inside, which is why this
        // was noted before the deletion.
        if (focused) {
            made->lineEdit()->setFocus();
        }
    }
    const QPointer<ProfileView> self(this);
    // Starts from the widget's present parameters, so anything not set below keeps its value.
    AppTextFieldParams p = field.widget->params();
    p.decoration.hintText = key == QLatin1String("nickname") ? QStringLiteral("请输入昵称")
                            : key == QLatin1String("phone")  ? QStringLiteral("请输入手机号")
                                                             : QStringLiteral("请输入邮箱");
    if (key == QLatin1String("nickname")) {
        // The nickname can be edited before the profile has loaded; phone and e-mail also wait for
        // loaded().
        p.enabled = !vm->busy();
        p.maxLength = ProfileViewModel::kMaxNickname;
        p.keyboardType = KeyboardType::Text;
        p.textInputAction = TextInputAction::Done;
        p.errorText = vm->nicknameError();
        p.onClearError = [self] {
            if (self && self->model_) {
                self->model_->clearNicknameError();
            }
        };
        p.onChanged = [self](const QString& text) {
            if (self && self->model_) {
                self->model_->setNickname(text);
            }
        };
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // being awaited.
        p.onFieldSubmitted = [self](const QString&) {
            if (self) {
                self->submit();
            }
        };
    } else if (key == QLatin1String("phone")) {
        p.enabled = !vm->busy() && vm->loaded();
        p.keyboardType = KeyboardType::Phone;
        p.errorText = vm->phoneError();
        p.onClearError = [self] {
            if (self && self->model_) {
                self->model_->clearPhoneError();
            }
        };
        p.onChanged = [self](const QString& text) {
            if (self && self->model_) {
                self->model_->setPhone(text);
            }
        };
    } else {
        p.enabled = !vm->busy() && vm->loaded();
        p.keyboardType = KeyboardType::Email;
        p.textInputAction = TextInputAction::Done;
        p.errorText = vm->emailError();
        p.onClearError = [self] {
            if (self && self->model_) {
                self->model_->clearEmailError();
            }
        };
        p.onChanged = [self](const QString& text) {
            if (self && self->model_) {
                self->model_->setEmail(text);
            }
        };
        p.onFieldSubmitted = [self](const QString&) {
            if (self) {
                self->submit();
            }
        };
    }
    field.widget->setParams(p);
}

void ProfileView::sync()
{
    if (!model_) {
        return;
    }
    ProfileViewModel* vm = model_;
    const SelfProfile& profile = vm->profile();
    avatar_->setAvatar(profile.avatarUrl, std::nullopt, 80, std::nullopt, fallbackAvatar_);
    const QPointer<ProfileView> self(this);
    // While the model is busy the button gets an empty handler, so a second avatar change cannot
    // start from here. The save and password buttons below follow the same rule.
    avatarButton_->setOnPressed(vm->busy() ? std::function<void()>() : [self] {
        if (self) {
            self->changeAvatar();
        }
    });
    // size() counts UTF-16 units: "abc" gives 3, while a single emoji outside the basic plane
    // gives 2.
    count_->setText(QStringLiteral("(%1/%2)").arg(vm->nickname().size()).arg(ProfileViewModel::kMaxNickname));
    syncField(nickname_, QStringLiteral("nickname"), profile.nickname, 3);
    syncField(phone_, QStringLiteral("phone"), profile.phone, 5);
    syncField(email_, QStringLiteral("email"), profile.email, 7);
    changePassword_->setOnPressed(vm->busy() ? std::function<void()>() : onChangePassword_);
    save_->setVisible(vm->hasChanges());
    save_->setOnPressed(vm->busy() ? std::function<void()>() : [self] {
        if (self) {
            self->submit();
        }
    });
}

// Saves the form, from the save button or from a field's done key. After the await only locals and
// the guarded pointer may be used, since the view can be destroyed while the save runs.
QCoro::Task<void> ProfileView::submit()
{
    if (!model_) {
        co_return;
    }
    // Clearing the focus makes the edited field handle its focus loss before the save begins.
    // Focus outside this view is left alone.
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    const QPointer<ProfileView> self(this);
    const bool saved = co_await model_->save();
    // The order matters: `self` must be tested before isVisible() is called on it. A failed save
    // gets no message here, as the error listener set up in the constructor reports the model's
    // error.
    if (saved && self && self->isVisible()) {
        AppToast::success(self, QStringLiteral("个人资料已保存"));
    }
}

// Follows the pattern of submit: guard the view, await the model, and show the toast only if the
// avatar changed and the view is still visible.
QCoro::Task<void> ProfileView::changeAvatar()
{
    if (!model_) {
        co_return;
    }
    const QPointer<ProfileView> self(this);
    const bool changed = co_await model_->changeAvatar();
    if (changed && self && self->isVisible()) {
        AppToast::success(self, QStringLiteral("头像已更新"));
    }
}

} // namespace tenancy
