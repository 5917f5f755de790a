// Pinyin readings: words whose characters read differently on their own take
// the phrase's reading from the dictionary built in.
#include "foundation/core/pinyin.h"

#include <gtest/gtest.h>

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

} // namespace
