#pragma once

#include "tenancy/view_models/profile/profile_view_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace foundation {
class ActionButton;
class AppButton;
class AppTextField;
class UserAvatar;
} // namespace foundation

namespace tenancy {

// The own profile form: avatar, nickname with its count, phone and e-mail,
// the way to change the password and "保存" while something changed.
class ProfileView : public QWidget {
    Q_OBJECT
public:
    // `fallbackAvatar` is the picture shown without an avatar of the user's own.
    ProfileView(ProfileViewModel* viewModel, std::function<void()> onChangePassword, QString fallbackAvatar,
                QWidget* parent = nullptr);

    ProfileViewModel* viewModel() const { return model_; }

    // The "保存" of the button and of the done key: takes the focus away and saves.
    QCoro::Task<void> submit();
    QCoro::Task<void> changeAvatar();

private:
    struct Field {
        foundation::AppTextField* widget = nullptr;
        std::optional<QString> saved;  // the profile's value the widget was made with
    };
    void sync();
    void syncField(Field& field, const QString& key, const std::optional<QString>& saved, int index);

    QPointer<ProfileViewModel> model_;
    std::function<void()> onChangePassword_;
    QString fallbackAvatar_;
    QVBoxLayout* form_ = nullptr;
    foundation::AppButton* avatarButton_ = nullptr;
    foundation::UserAvatar* avatar_ = nullptr;
    QLabel* count_ = nullptr;
    Field nickname_;
    Field phone_;
    Field email_;
    foundation::ActionButton* changePassword_ = nullptr;
    foundation::ActionButton* save_ = nullptr;
};

} // namespace tenancy
