// Pinyin readings: words whose characters read differently on their own take
// the phrase's reading from the dictionary built in.
#include "foundation/core/pinyin.h"

#include <gtest/gtest.h>

#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

TEST(Pinyin, PhrasesTakeTheirOwnReadings)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        // Read character by character these are yinxing, zhangcheng, huiji, xingzhang.
        {"银行", "yinhang"},
        {"长城", "changcheng"},
        {"会计", "kuaiji"},
        {"行长", "hangzhang"},
        {"招商银行信用卡", "zhaoshangyinhangxinyongka"},
        {"銀行", "yinhang"}, // traditional, read as simplified
        {"策略", "celve"},   // lüe from the dictionary, ü as v
        {"绿卡", "lvka"},    // ü from the character reading
        {"会员月卡 ×12", "huiyuanyueka ×12"},
        {"VIP长期卡", "VIPchangqika"}, // other characters are kept
        {"Ärger", "Ärger"},
        {"\uE000", "\uE000"},
        {"", ""},
    };
    for (const auto& [text, reading] : cases) {
        EXPECT_EQ(foundation::pinyinReading(QString::fromUtf8(text)), QString::fromUtf8(reading)) << text;
    }
}

// The readings are looked up in ICU's transliteration rules rather than
// through its transliterators: both give the same text for every Chinese
// character, and for the rules' own texts, which hold every phrase the
// traditional-to-simplified rules replace and every character of a reading.
TEST(Pinyin, ReadsAsIcusTransliteratorsDo)
{
    int characters = 0;
    for (char32_t c = 0; c < 0x40000; ++c) {
        UErrorCode status = U_ZERO_ERROR;
        if (uscript_getScript(static_cast<UChar32>(c), &status) != USCRIPT_HAN) {
            continue;
        }
        ++characters;
        const QString text = QString::fromUcs4(&c, 1);
        ASSERT_EQ(foundation::pinyinReading(text), foundation::detail::transliteratedPinyinReading(text))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(characters, 20000);

    std::vector<QString> texts{QString::fromUtf8("藏文重庆沈阳秘鲁 重 庆乾隆皇帝 ⼀⺟豈")};
    for (const char* id : {"Han-Latin", "Traditional-Simplified", "Simplified-Traditional"}) {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::Transliterator> transliterator(
            icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
        ASSERT_TRUE(U_SUCCESS(status)) << id;
        icu::UnicodeString rules;
        transliterator->toRules(rules, false);
        texts.emplace_back(reinterpret_cast<const QChar*>(rules.getBuffer()), rules.length());
    }
    for (const QString& text : texts) {
        EXPECT_EQ(foundation::pinyinReading(text), foundation::detail::transliteratedPinyinReading(text))
            << text.left(40).toStdString();
    }
}

} // namespace
