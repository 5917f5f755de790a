/*
 * Pins the input rules for a person's name and an optional phone number by comparing exact results
 * and exact messages. The name functions share one idea of white space: the normaliser and the
 * input formatter strip it, and the error check judges what is left. Name errors have a fixed
 * precedence: empty first, then too long, then bad characters. A phone number that is missing or
 * blank passes.
 */
#include "tenancy/view_models/core/input_rules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tenancy;

namespace {
const QString kEmpty = QStringLiteral("请输入姓名");
const QString kLong = QStringLiteral("姓名最多80个字符");
const QString kChars = QStringLiteral("姓名仅支持中文、英文字母、数字和·");
const QString kPhone = QStringLiteral("请输入有效的中国大陆手机号");
} // namespace

TEST(InputRules, EveryListedSpaceIsRemovedAndNothingElse)
{
    // These 26 code points are the whole set stripped from names. A character added to or dropped
    // from the implementation's set has to change here too.
    const std::vector<char16_t> spaces = {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u0085', u'\u00A0', u'\u1680',
                                          u'\u2000', u'\u2001', u'\u2002', u'\u2003', u'\u2004', u'\u2005', u'\u2006',
                                          u'\u2007', u'\u2008', u'\u2009', u'\u200A', u'\u2028', u'\u2029', u'\u202F',
                                          u'\u205F', u'\u3000', u'\uFEFF'};
    for (const char16_t space : spaces) {
        // The cast makes the trace print the code point as a number, since C++20 deletes narrow
        // stream output of char16_t.
        SCOPED_TRACE(static_cast<int>(space));
        // The space stands before, between and after the two characters, so an implementation that
        // only trims the ends fails.
        const QString name = QString(QChar(space)) + QStringLiteral("王") + QChar(space) + QStringLiteral("丽") + QChar(space);
        EXPECT_EQ(normalizeUserName(name), QStringLiteral("王丽"));
        EXPECT_EQ(userNameInputFormatter(QString(), name), QStringLiteral("王丽"));
        EXPECT_EQ(userNameError(name), std::nullopt);
    }
    // Look-alikes that are not white space stay and are refused.
    for (const char16_t other : {u'\u200B', u'\u180E', u'\u00AD'}) {
        SCOPED_TRACE(static_cast<int>(other));
        const QString name = QStringLiteral("王") + QChar(other) + QStringLiteral("丽");
        EXPECT_EQ(normalizeUserName(name), name);
        EXPECT_EQ(userNameError(name), kChars);
    }
}

TEST(InputRules, UserNames)
{
    struct Case {
        const char* label;
        std::optional<QString> text;
        std::optional<QString> error;
    };
    // Length is counted in UTF-16 units after the spaces are gone: 80 letters plus 2 spaces are 82
    // units raw but 80 counted, so they pass. A supplementary character takes 2 units, so 40 of
    // them make exactly 80 and 41 make 82.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, kEmpty},
        {"blank", QStringLiteral(" \t\uFEFF "), kEmpty},
        {"inner and outer spaces, a tab and U+FEFF", QStringLiteral(" 王\t小 明\uFEFF "), std::nullopt},
        {"latin letters and digits", QStringLiteral("Alice2"), std::nullopt},
        {"a middle dot between two Han words", QStringLiteral("阿凡提·买买提"), std::nullopt},
        {"a hyphen", QStringLiteral("王-丽"), kChars},
        {"full-width letters", QStringLiteral("ＡＢ"), kChars},
        {"a katakana middle dot", QStringLiteral("王・丽"), kChars},
        {"a supplementary-plane Han character", QStringLiteral("王𠀀"), std::nullopt},
        {"80 Han characters", QString(80, QChar(u'王')), std::nullopt},
        {"81 Han characters", QString(81, QChar(u'王')), kLong},
        {"80 units counted with spaces removed", QString(80, QChar(u'a')) + QStringLiteral("  "), std::nullopt},
        {"40 supplementary characters are 80 units", QStringLiteral("𠀀").repeated(40), std::nullopt},
        {"41 supplementary characters are 82 units", QStringLiteral("𠀀").repeated(41), kLong},
        {"too long wins over bad characters", QString(81, QChar(u'-')), kLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(userNameError(c.text), c.error);
    }
    EXPECT_EQ(normalizeUserName(QStringLiteral(" 王\t小 明\uFEFF ")), QStringLiteral("王小明"));
}

TEST(InputRules, OptionalPhones)
{
    struct Case {
        const char* label;
        std::optional<QString> text;
        std::optional<QString> error;
    };
    // Blank input means no number was given, so it yields no error, whereas a blank name does. Ten
    // digits fall one short of a mobile number.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"spaces only", QStringLiteral("   "), std::nullopt},
        {"a valid mobile number", QStringLiteral("13800138000"), std::nullopt},
        {"a valid one between spaces", QStringLiteral(" 13800138000 "), std::nullopt},
        {"ten digits", QStringLiteral("1380013800"), kPhone},
        {"a landline", QStringLiteral("01012345678"), kPhone},
        {"letters", QStringLiteral("abc"), kPhone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(optionalPhoneError(c.text), c.error);
    }
}
