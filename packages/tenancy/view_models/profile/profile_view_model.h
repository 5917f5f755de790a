#pragma once

#include "tenancy/data/repositories/profile_repository.h"
#include "tenancy/models/self_profile.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/core/file_pickers.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tenancy {

// The own profile on the personal settings page: the drafts of nickname,
// phone and e-mail, their checks, the save of what changed and the avatar
// upload. Every profile the server answers is handed on, so the workspace
// shows the new name and picture at once. One operation at a time.
class ProfileViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using ProfileChanged = std::function<void(const SelfProfile&)>;

    static constexpr qint64 kMaxAvatarBytes = 5'242'880;
    static constexpr int kMaxNickname = 32;

    ProfileViewModel(std::shared_ptr<ProfileRepository> repository, SelfProfile profile,
                     ProfileChanged onProfileChanged, foundation::PickFile pickAvatar, QObject* parent = nullptr);

    const SelfProfile& profile() const noexcept { return profile_; }
    const QString& nickname() const noexcept { return nickname_; }
    const QString& phone() const noexcept { return phone_; }
    const QString& email() const noexcept { return email_; }
    bool loaded() const noexcept { return loaded_; }
    bool busy() const noexcept { return busy_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    const std::optional<QString>& nicknameError() const noexcept { return nicknameError_; }
    const std::optional<QString>& phoneError() const noexcept { return phoneError_; }
    const std::optional<QString>& emailError() const noexcept { return emailError_; }

    // Drafts compare after trimming; phone and e-mail count only once a
    // profile came from the server, since the first one may lack them.
    bool nicknameChanged() const;
    bool phoneChanged() const;
    bool emailChanged() const;
    bool hasChanges() const { return nicknameChanged() || phoneChanged() || emailChanged(); }

    void setNickname(const QString& text);
    void setPhone(const QString& text);
    void setEmail(const QString& text);
    void clearNicknameError();
    void clearPhoneError();
    void clearEmailError();

    QCoro::Task<void> initialize();
    // Whether changes were saved.
    QCoro::Task<bool> save();
    // Whether a new avatar was uploaded.
    QCoro::Task<bool> changeAvatar();

    // The e-mail rule: at most 128 characters, local part, "@", and a domain
    // with an inner dot; none when fine.
    static std::optional<QString> emailError(const QString& trimmed);

private:
    using Step = std::function<QCoro::Task<void>()>;
    QCoro::Task<bool> run(Step step);
    // Takes a server profile; refuses one of another user or company.
    void accept(const SelfProfile& profile, bool preserveDraft);

    std::shared_ptr<ProfileRepository> repository_;
    ProfileChanged onProfileChanged_;
    foundation::PickFile pickAvatar_;
    SelfProfile profile_;
    QString nickname_;
    QString phone_;
    QString email_;
    bool loaded_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<QString> nicknameError_;
    std::optional<QString> phoneError_;
    std::optional<QString> emailError_;
};

} // namespace tenancy
