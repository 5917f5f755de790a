/*
 * Checks the host's platform-independent rules as plain functions: window scaling, the frame
 * theme, UTF-16 conversion and the packing of progress into a window message.
 */
#include "host/portable/client_update_channel.h"
#include "host/portable/host_rules.h"

#include <gtest/gtest.h>

using namespace host;

TEST(HostRulesTest, WindowsScaleByTheMonitorsDpiAndTruncate)
{
    const WindowRect logical{10, 10, 1280, 720};
    EXPECT_EQ(scaleForDpi(logical, 96), logical);
    EXPECT_EQ(scaleForDpi(logical, 144), (WindowRect{15, 15, 1920, 1080}));
    // 10 * 120 / 96 is 12.5, which is cut to 12 and not rounded up.
    EXPECT_EQ(scaleForDpi(logical, 120), (WindowRect{12, 12, 1600, 900}));
}

TEST(HostRulesTest, TheFrameFollowsTheAppsThemeValue)
{
    EXPECT_EQ(frameThemeFor(std::nullopt), FrameTheme::unchanged);
    EXPECT_EQ(frameThemeFor(0u), FrameTheme::dark);
    EXPECT_EQ(frameThemeFor(1u), FrameTheme::light);
    EXPECT_EQ(frameThemeFor(7u), FrameTheme::light);
}

TEST(HostRulesTest, Utf16ToUtf8IsStrict)
{
    struct Case {
        std::u16string in;
        std::string out;
    };
    // One unpaired surrogate empties the whole result, even beside a valid "x", so a failure looks
    // the same as empty input.
    const Case cases[] = {
        {u"", ""},
        {u"a b", "a b"},
        {u"收支", "收支"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\u00e9\u07ff\u0800", "\xC3\xA9\xDF\xBF\xE0\xA0\x80"},
        {std::u16string(u"x") + char16_t(0xD800), ""},
        {std::u16string(1, char16_t(0xDC00)) + u"x", ""},
        {std::u16string(1, char16_t(0xD800)) + u"x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16ToUtf8(c.in), c.out);
    }
}

TEST(HostRulesTest, TheProgressMessageCarriesThePercentagePlusOne)
{
    // Adding one turns -1 into 0, so a failure fits an unsigned parameter; unpacking 0 wraps round
    // to a huge value.
    EXPECT_EQ(progressToWParam(-1), 0u);
    EXPECT_EQ(progressToWParam(40), 41u);
    EXPECT_EQ(progressFromWParam(41), 40u);
    EXPECT_GT(progressFromWParam(0), 100u) << "a failure arrives as a value above 100, sent as null";
    EXPECT_EQ(progressFromWParam(progressToWParam(100)), 100u);
}
