/*
 * Checks the text shown to users when something fails, and the form-field validators, by comparing
 * exact strings. The first test feeds failureMessage with exception objects and then with
 * exception pointers, which must lead to the same text. The second is a table: each group pairs
 * one validator function with cases of input and expected message, and a single loop at the end
 * runs them all. An expected std::nullopt means the input is accepted.
 */
#include "foundation/core/validation.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace foundation;

namespace {

const QString kInvalidPhone = QStringLiteral("请输入有效的中国大陆手机号");
const QString kBadPassword = QStringLiteral("密码须为 2～32 位字母或数字");
const QString kLoginTooLong = QStringLiteral("密码 UTF-8 编码不能超过 72 字节");

struct Case {
    const char* name;
    std::optional<QString> input;
    std::optional<QString> expected;
};

// Returns an optional so that a table row can put either a text or std::nullopt in the same
// column.
std::optional<QString> text(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(FailureMessage, ApiFailureFormatFailureAndOthers)
{
    EXPECT_EQ(failureMessage(ApiFailure(QStringLiteral("x"), 500)), QStringLiteral("x"));
    EXPECT_EQ(failureMessage(FieldFailures({{QStringLiteral("name"), QStringLiteral("请填写此项")}})),
              QStringLiteral("请填写此项"));
    // The detail about the id field must not reach the user: a FormatFailure gives a general
    // contact-the-administrator text, whereas the messages of the ApiFailure, the FieldFailures
    // and the std::invalid_argument are shown as they are.
    EXPECT_EQ(failureMessage(FormatFailure(QStringLiteral("接口字段 id 必须为字符串"))), QStringLiteral("请联系管理员"));
    EXPECT_EQ(failureMessage(std::invalid_argument("接口必须是当前后端的相对路径")),
              QStringLiteral("接口必须是当前后端的相对路径"));
    // The same through a caught exception, as view models see them.
    EXPECT_EQ(failureMessage(std::make_exception_ptr(FormatFailure(QStringLiteral("m")))), QStringLiteral("请联系管理员"));
    EXPECT_EQ(failureMessage(std::make_exception_ptr(ApiFailure(QStringLiteral("y")))), QStringLiteral("y"));
    // Something thrown that is not an exception class at all, here an int, also ends in the
    // general text.
    EXPECT_EQ(failureMessage(std::make_exception_ptr(42)), QStringLiteral("请联系管理员"));
}

TEST(Validators, Table)
{
    using Validator = std::optional<QString> (*)(const std::optional<QString>&);
    struct Group {
        const char* name;
        Validator validator;
        std::vector<Case> cases;
    };
    // Length limits are tested from both sides: 32 letters pass passwordError and 33 do not.
    // loginPasswordError counts bytes and does not trim, so one space plus 72 letters makes 73 and
    // is refused.
    const QString letters32(32, QLatin1Char('a'));
    const QString letters33(33, QLatin1Char('a'));
    const QString chinese25 = QString(25, QChar(0x4E2D));  // 75 UTF-8 bytes
    const std::vector<Group> groups{
        {"requiredText",
         requiredText,
         {{"none", std::nullopt, text("请填写此项")},
          {"blank", text("  \t"), text("请填写此项")},
          {"padded text", text(" a "), std::nullopt}}},
        {"passwordError",
         passwordError,
         {{"none", std::nullopt, kBadPassword},
          {"one letter", text("a"), kBadPassword},
          {"33 letters", letters33, kBadPassword},
          {"inner space", text("ab 12"), kBadPassword},
          {"Chinese", text("ab中"), kBadPassword},
          {"trailing newline", text("ab12\n"), kBadPassword},
          {"two letters", text("ab"), std::nullopt},
          {"32 letters", letters32, std::nullopt},
          {"letters and digits", text("Ab12"), std::nullopt}}},
        {"loginPasswordError",
         loginPasswordError,
         {{"none", std::nullopt, text("请输入密码")},
          {"blank", text("   "), text("请输入密码")},
          {"72 ASCII", QString(72, QLatin1Char('x')), std::nullopt},
          {"73 ASCII", QString(73, QLatin1Char('x')), kLoginTooLong},
          {"25 Chinese", chinese25, kLoginTooLong},
          {"spaces count", QStringLiteral(" ") + QString(72, QLatin1Char('x')), kLoginTooLong},
          {"old rules pass", text("a b!"), std::nullopt}}},
        {"phoneError",
         phoneError,
         {{"mobile", text("13800138000"), std::nullopt},
          {"mobile with spaces around", text("  13800138000 "), std::nullopt},
          {"none", std::nullopt, kInvalidPhone},
          {"ten digits", text("1380013800"), kInvalidPhone},
          {"country prefix", text("+8613800138000"), kInvalidPhone},
          {"fixed line", text("01012345678"), kInvalidPhone},
          {"inner space", text("138 0013 8000"), kInvalidPhone},
          {"full-width digits", text("１３８００１３８０００"), kInvalidPhone},
          {"unassigned prefix", text("10000000000"), kInvalidPhone}}},
    };
    for (const auto& group : groups) {
        for (const auto& c : group.cases) {
            // The group and case names identify the failing row, since all rows fail on this same
            // line.
            EXPECT_EQ(group.validator(c.input), c.expected) << group.name << ": " << c.name;
        }
    }
}
