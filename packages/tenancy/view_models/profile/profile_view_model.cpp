/*
 * Holds editable drafts of nickname, phone and e-mail beside the last accepted profile and derives
 * from the two what has changed. initialize(), save() and changeAvatar() pass their work as a step
 * to run(), which owns the busy flag and turns exceptions into error_. A profile from the
 * repository enters through accept(), which checks its identity, updates the drafts and informs
 * the callback. Steps reach the view model only through a QPointer, since it may be disposed or
 * deleted during a wait.
 */
#include "tenancy/view_models/profile/profile_view_model.h"

#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>
#include <QRegularExpression>

namespace tenancy {

namespace {

QString orEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

} // namespace

// The drafts read profile_ and not the parameter, which has been moved from by then. This relies
// on profile_ being declared before them in the class, as members are initialized in that order.
ProfileViewModel::ProfileViewModel(std::shared_ptr<ProfileRepository> repository, SelfProfile profile,
                                   ProfileChanged onProfileChanged, foundation::PickFile pickAvatar, QObject* parent)
    : foundation::DisposeGuard(parent),
      repository_(std::move(repository)),
      onProfileChanged_(std::move(onProfileChanged)),
      pickAvatar_(std::move(pickAvatar)),
      profile_(std::move(profile)),
      nickname_(profile_.nickname),
      phone_(orEmpty(profile_.phone)),
      email_(orEmpty(profile_.email))
{
}

// Only the draft is trimmed: " Ann " against a stored "Ann" is no change. For phone and e-mail
// below, a missing stored value counts as empty.
bool ProfileViewModel::nicknameChanged() const { return nickname_.trimmed() != profile_.nickname; }
bool ProfileViewModel::phoneChanged() const { return loaded_ && phone_.trimmed() != orEmpty(profile_.phone); }
bool ProfileViewModel::emailChanged() const { return loaded_ && email_.trimmed() != orEmpty(profile_.email); }

void ProfileViewModel::setNickname(const QString& text)
{
    // Equal text returns early, so setting a field to its own value neither notifies nor clears
    // its error. The draft keeps its spaces; trimming waits until it is compared or saved.
    if (disposed() || text == nickname_) {
        return;
    }
    nickname_ = text;
    nicknameError_.reset();
    notifyListeners();
}

void ProfileViewModel::setPhone(const QString& text)
{
    if (disposed() || text == phone_) {
        return;
    }
    phone_ = text;
    phoneError_.reset();
    notifyListeners();
}

void ProfileViewModel::setEmail(const QString& text)
{
    if (disposed() || text == email_) {
        return;
    }
    email_ = text;
    emailError_.reset();
    notifyListeners();
}

void ProfileViewModel::clearNicknameError()
{
    // Notifies only if there was an error to remove, so repeated calls cause no extra updates.
    if (!disposed() && nicknameError_) {
        nicknameError_.reset();
        notifyListeners();
    }
}

void ProfileViewModel::clearPhoneError()
{
    if (!disposed() && phoneError_) {
        phoneError_.reset();
        notifyListeners();
    }
}

void ProfileViewModel::clearEmailError()
{
    if (!disposed() && emailError_) {
        emailError_.reset();
        notifyListeners();
    }
}

std::optional<QString> ProfileViewModel::emailError(const QString& trimmed)
{
    // Unicode properties, so that \s refuses every kind of white space (the
    // ideographic space, a no-break space), not only the ASCII ones.
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (trimmed.size() > 128 || !pattern.match(trimmed).hasMatch()) {
        return QStringLiteral("请输入有效的邮箱");
    }
    return std::nullopt;
}

// Returns true only if the step finished and the view model is still in use. The step is a
// parameter and so lives in this coroutine's frame, which keeps the closure and its captures valid
// across waits.
QCoro::Task<bool> ProfileViewModel::run(Step step)
{
    if (busy_ || disposed()) {
        co_return false;
    }
    const QPointer<ProfileViewModel> self(this);
    busy_ = true;
    error_.reset();
    notifyListeners();
    try {
        co_await step();
    } catch (...) {
        // After a wait the members may be touched only through this check; a disposed or deleted
        // view model drops the failure silently.
        if (self && !self->disposed()) {
            self->error_ = foundation::failureMessage(std::current_exception());
            self->busy_ = false;
            self->notifyListeners();
        }
        co_return false;
    }
    if (!self || self->disposed()) {
        co_return false;
    }
    busy_ = false;
    notifyListeners();
    co_return true;
}

void ProfileViewModel::accept(const SelfProfile& profile, bool preserveDraft)
{
    // Checked before anything is assigned, so a refused profile leaves the drafts and the stored
    // profile as they were. run() turns the exception into error_.
    if (profile.userId != profile_.userId || profile.tenantId != profile_.tenantId) {
        throw foundation::FormatFailure(QStringLiteral("个人资料与当前登录身份不一致"));
    }
    // The comparisons need the old profile_, so it is replaced only afterwards. With "Ann" stored,
    // "Anna" typed and "Ann B" arriving, a preserved draft stays "Anna"; otherwise it becomes "Ann
    // B".
    if (!preserveDraft || !nicknameChanged()) {
        nickname_ = profile.nickname;
    }
    if (!preserveDraft || !phoneChanged()) {
        phone_ = orEmpty(profile.phone);
    }
    if (!preserveDraft || !emailChanged()) {
        email_ = orEmpty(profile.email);
    }
    // Set after the drafts: until then phoneChanged() and emailChanged() are false, so the first
    // load fills both fields even when drafts are preserved.
    loaded_ = true;
    profile_ = profile;
    if (onProfileChanged_) {
        onProfileChanged_(profile_);
    }
}

QCoro::Task<void> ProfileViewModel::initialize()
{
    const QPointer<ProfileViewModel> self(this);
    auto repository = repository_;
    // coroutine-closure: kept alive by run
    co_await run([self, repository]() -> QCoro::Task<void> {
        const SelfProfile loaded = co_await repository->load();
        if (self && !self->disposed()) {
            self->accept(loaded, true);
        }
    });
}

QCoro::Task<bool> ProfileViewModel::save()
{
    if (busy_ || disposed() || !hasChanges()) {
        co_return false;
    }
    // An empty optional means the field is unchanged, whereas an empty string means the user
    // cleared it.
    std::optional<QString> nickname;
    std::optional<QString> phone;
    std::optional<QString> email;
    if (nicknameChanged()) {
        nickname = nickname_.trimmed();
    }
    if (phoneChanged()) {
        phone = phone_.trimmed();
    }
    if (emailChanged()) {
        email = email_.trimmed();
    }
    // Length in UTF-16 units, as the server counts it.
    nicknameError_ = nickname && (nickname->isEmpty() || nickname->size() > kMaxNickname)
                         ? std::optional<QString>(QStringLiteral("昵称须为 1～32 个字符"))
                         : std::nullopt;
    // The three checks run before the return below, so all problems show at once. For the
    // nickname, 32 letters pass, but 17 emoji of two units each count as 34 and fail.
    phoneError_ = phone ? optionalPhoneError(*phone) : std::nullopt;
    emailError_ = email && !email->isEmpty() ? emailError(*email) : std::nullopt;
    if (nicknameError_ || phoneError_ || emailError_) {
        notifyListeners();
        co_return false;
    }
    const QPointer<ProfileViewModel> self(this);
    auto repository = repository_;
    // coroutine-closure: kept alive by run
    co_return co_await run([self, repository, nickname, phone, email]() -> QCoro::Task<void> {
        const SelfProfile saved = co_await repository->save(nickname, phone, email);
        if (self && !self->disposed()) {
            // Drafts are not preserved here: they take the values the server answered with.
            self->accept(saved, false);
        }
    });
}

QCoro::Task<bool> ProfileViewModel::changeAvatar()
{
    const QPointer<ProfileViewModel> self(this);
    auto repository = repository_;
    auto pick = pickAvatar_;
    // run() also returns true when the picker is cancelled, so this flag records a real upload. It
    // is shared because the closure sets it and this coroutine reads it.
    auto uploaded = std::make_shared<bool>(false);
    // coroutine-closure: kept alive by run
    const bool ran = co_await run([self, repository, pick, uploaded]() -> QCoro::Task<void> {
        if (!pick) {
            co_return;
        }
        QCoro::Task<std::optional<foundation::PickedFile>> picking = pick();
        const std::optional<foundation::PickedFile> file = co_await std::move(picking);
        if (!self || self->disposed() || !file) {
            co_return;
        }
        // Exactly 5,242,880 bytes (5 × 1024 × 1024) is accepted, one more is refused, and so is an
        // empty file. The exception ends up in error_.
        if (file->bytes.isEmpty() || file->bytes.size() > kMaxAvatarBytes) {
            throw foundation::ApiFailure(QStringLiteral("请选择不超过 5 MB 的 JPG 或 PNG 图片"));
        }
        const SelfProfile profile = co_await repository->uploadAvatar(*file);
        if (self && !self->disposed()) {
            // Text drafts not yet saved survive the new picture.
            self->accept(profile, true);
            *uploaded = true;
        }
    });
    co_return ran && *uploaded;
}

} // namespace tenancy
