/*
 * Table tests for two ways of writing seconds as text, followed by tests of a helper that cuts a
 * NUL-terminated buffer out as a string. Each row goes through both formatters, so its two columns
 * show where they part: below one hour they agree, and from 3600 rounded seconds on only the
 * duration splits off hours.
 */
#include "engine/time_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonelle::engine {
namespace {

TEST(TimeText, FormatTimeAndFormatDuration)
{
    struct Case {
        double seconds;
        const char16_t* time;
        const char16_t* duration;
    };
    // Rounding comes before the split into units, so 3599.5 becomes 3600 and reads 60:00 or
    // 1:00:00, never 59:60.
    const Case cases[] = {
        {0, u"0:00", u"0:00"},
        {5, u"0:05", u"0:05"},
        {58.5, u"0:58", u"0:58"},  // halves go to the even second
        {59.5, u"1:00", u"1:00"},
        {60.49, u"1:00", u"1:00"},
        {754, u"12:34", u"12:34"},
        {187, u"3:07", u"3:07"},
        {3599, u"59:59", u"59:59"},
        {3599.5, u"60:00", u"1:00:00"},
        {3600, u"60:00", u"1:00:00"},
        {3723, u"62:03", u"1:02:03"},
        {4500, u"75:00", u"1:15:00"},
        {36000 * 10 + 1, u"6000:01", u"100:00:01"},
        // A position read before a stream started, or no number at all, shows 0.
        {-1, u"0:00", u"0:00"},
        {std::nan(""), u"0:00", u"0:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatTime(c.seconds), QString::fromUtf16(c.time)) << c.seconds;
        EXPECT_EQ(FormatDuration(c.seconds), QString::fromUtf16(c.duration)) << c.seconds;
    }
}

TEST(TimeText, TextAtStopsAtTheFirstNul)
{
    EXPECT_EQ(TextAt(static_cast<const char16_t*>(nullptr)), QString());
    EXPECT_EQ(TextAt(u""), QString());
    EXPECT_EQ(TextAt(u"標題\0rest"), QStringLiteral("標題"));
    EXPECT_EQ(TextAt(static_cast<const char*>(nullptr)), QByteArray());
    // TITLE= takes 6 bytes and the character 3, so the first NUL is at index 9 and block + 10 is
    // where the second entry begins.
    const char block[] = "TITLE=\xe6\xa8\x99\0ARTIST=x\0";
    EXPECT_EQ(QString::fromUtf8(TextAt(block)), QStringLiteral("TITLE=標"));
    EXPECT_EQ(TextAt(block + 10), QByteArray("ARTIST=x"));
}

}  // namespace
}  // namespace sonelle::engine
