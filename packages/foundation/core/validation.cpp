/*
 * Turns exceptions and form input into the Chinese texts shown to users. The exception_ptr form of
 * failureMessage unwraps what it holds and hands it to the reference form, which picks the text by
 * the exception's dynamic type. The validators stand alone and answer with a message, or with none
 * when the input passes.
 */
#include "foundation/core/validation.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/mobile_number_rule.h"

#include <QRegularExpression>

namespace foundation {

namespace {

const QString kContactAdministrator = QStringLiteral("请联系管理员");

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

bool isElevenAsciiDigits(const QString& text)
{
    if (text.size() != 11) {
        return false;
    }
    for (const QChar c : text) {
        // Compared with the ASCII range because QChar::isDigit would also take full-width digits
        // and those of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

QString failureMessage(const std::exception& failure)
{
    if (dynamic_cast<const FormatFailure*>(&failure) != nullptr) {
        return kContactAdministrator;
    }
    if (const auto* api = dynamic_cast<const ApiFailure*>(&failure)) {
        return api->message();
    }
    return QString::fromUtf8(failure.what());
}

QString failureMessage(const std::exception_ptr& failure)
{
    try {
        // Rethrowing a null pointer is undefined, so null falls through to the default text, as
        // does a thrown object not derived from std::exception.
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& e) {
        return failureMessage(e);
    } catch (...) {
    }
    // Nothing readable to show.
    return kContactAdministrator;
}

std::optional<QString> requiredText(const std::optional<QString>& text)
{
    if (isBlank(text)) {
        return QStringLiteral("请填写此项");
    }
    return std::nullopt;
}

std::optional<QString> passwordError(const std::optional<QString>& text)
{
    // Anchored at the very end: a plain "$" would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{2,32}")));
    if (text && pattern.match(*text).hasMatch()) {
        return std::nullopt;
    }
    return QStringLiteral("密码须为 2～32 位字母或数字");
}

std::optional<QString> loginPasswordError(const std::optional<QString>& text)
{
    if (isBlank(text)) {
        return QStringLiteral("请输入密码");
    }
    // The limit is in bytes: 24 Chinese characters of three bytes each make 72 and pass, 25 make
    // 75 and fail. UTF-8 needs at least one byte per QChar, so the first test refuses nothing
    // extra and merely spares converting a long text.
    if (text->size() > 128 || text->toUtf8().size() > 72) {
        return QStringLiteral("密码 UTF-8 编码不能超过 72 字节");
    }
    return std::nullopt;
}

std::optional<QString> phoneError(const std::optional<QString>& text)
{
    const QString invalid = QStringLiteral("请输入有效的中国大陆手机号");
    const QString digits = text ? text->trimmed() : QString();
    if (!isElevenAsciiDigits(digits)) {
        return invalid;
    }
    // A rule that could not be loaded cannot vouch for the number.
    if (isMainlandMobileNumber(digits) != true) {
        return invalid;
    }
    return std::nullopt;
}

} // namespace foundation
