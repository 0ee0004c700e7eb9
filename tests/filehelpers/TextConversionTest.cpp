// Text between the core's UTF-8, window text and file-system paths.

#include "text/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "Съёмка" (Cyrillic), "写真" (Japanese), "🌄" (outside the BMP: a surrogate pair in UTF-16).
const std::string Cyrillic = "\xD0\xA1\xD1\x8A\xD1\x91\xD0\xBC\xD0\xBA\xD0\xB0";
const std::string Japanese = "\xE5\x86\x99\xE7\x9C\x9F";
const std::string Sunrise = "\xF0\x9F\x8C\x84";

TEST(TextConversion, NonAsciiTextsSurviveEveryRoundTrip)
{
    for (const std::string& text : {Cyrillic, Japanese, Sunrise, Cyrillic + " " + Japanese + Sunrise,
                                    std::string("caf\xC3\xA9")}) {
        const QString wide = ToWideString(text);
        EXPECT_EQ(ToUtf8String(wide), text);
        EXPECT_EQ(ToWideStringFromChars(text.c_str()), wide);
        EXPECT_EQ(ToAnsiString(ToWideStringAnsi(text)), text);
    }
    EXPECT_EQ(ToWideString(Japanese), QString::fromUtf16(u"\u5199\u771F"));
    EXPECT_EQ(ToWideString(Sunrise).size(), 2);
}

TEST(TextConversion, EmptyNullAndEmbeddedNul)
{
    EXPECT_TRUE(ToWideString("").isEmpty());
    EXPECT_TRUE(ToUtf8String(QString()).empty());
    EXPECT_TRUE(ToWideStringFromChars(nullptr).isEmpty());
    EXPECT_TRUE(ToAnsiString(QString()).empty());
    // Everything up to the first NUL, in both directions.
    EXPECT_EQ(ToWideString(std::string("ab\0cd", 5)), QString("ab"));
    EXPECT_EQ(ToWideStringAnsi(std::string("/tmp\0/x", 7)), QString("/tmp"));
    EXPECT_EQ(ToUtf8String(QString::fromUtf16(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(ToAnsiString(QString::fromUtf16(u"/a\0b", 4)), "/a");
}

TEST(TextConversion, InvalidInputIsReplacedNotDropped)
{
    const QString wide = ToWideString("a\xFF" "b");
    EXPECT_EQ(wide, QString::fromUtf16(u"a\uFFFDb"));
    // A lone surrogate has no narrow form: a replacement stands in, the neighbours stay.
    QString lone = QStringLiteral("x");
    lone.append(QChar(0xD800));
    lone.append(QLatin1Char('y'));
    for (const std::string& narrow : {ToAnsiString(lone), ToUtf8String(lone)}) {
        ASSERT_GE(narrow.size(), 3u);
        EXPECT_EQ(narrow.front(), 'x');
        EXPECT_EQ(narrow.back(), 'y');
        EXPECT_EQ(ToWideString(narrow).size(), 3);
    }
}

TEST(TextConversion, TextsUpToTheLimitConvertWhole)
{
    const std::string ascii(MaxConvertedLength, 'a');
    EXPECT_EQ(ToWideString(ascii).size(), MaxConvertedLength);
    EXPECT_EQ(ToUtf8String(QString(MaxConvertedLength, QLatin1Char('a'))).size(),
              static_cast<std::size_t>(MaxConvertedLength));
    // 4,998 bytes of two-byte characters fit the narrow limit exactly.
    std::string cyrillic;
    while (cyrillic.size() + 2 <= static_cast<std::size_t>(MaxConvertedLength))
        cyrillic += "\xD0\xB6";
    EXPECT_EQ(ToUtf8String(ToWideString(cyrillic)), cyrillic);
}

TEST(TextConversion, LongerTextsAreCutBeforeTheFirstCharacterThatDoesNotFit)
{
    // Wide: 4,998 units and a surrogate pair that would end on its first half.
    const std::string wideSource = std::string(MaxConvertedLength - 1, 'a') + Sunrise + "zz";
    const QString wide = ToWideString(wideSource);
    EXPECT_EQ(wide, QString(MaxConvertedLength - 1, QLatin1Char('a')));
    EXPECT_EQ(ToWideStringFromChars(wideSource.c_str()), wide);
    EXPECT_EQ(ToWideString(std::string(6000, 'b')).size(), MaxConvertedLength);

    // Narrow: 4,997 bytes and a three-byte character that would need bytes 4,998 to 5,000.
    const QString narrowSource =
        QString(MaxConvertedLength - 2, QLatin1Char('a')) + ToWideString(Japanese);
    EXPECT_EQ(ToUtf8String(narrowSource), std::string(MaxConvertedLength - 2, 'a'));
    // A four-byte character right after 4,996 bytes leaves 4,996.
    const QString pairSource =
        QString(MaxConvertedLength - 3, QLatin1Char('a')) + ToWideString(Sunrise);
    EXPECT_EQ(ToUtf8String(pairSource), std::string(MaxConvertedLength - 3, 'a'));
}

TEST(TextConversion, PathsAreNeverCut)
{
    // A shortened path would name another file.
    const std::string path = "/" + std::string(6000, 'p') + "/" + Cyrillic + ".jpg";
    EXPECT_EQ(ToAnsiString(ToWideStringAnsi(path)), path);
    EXPECT_EQ(ToWideStringAnsi(path).size(), 6000 + 2 + 6 + 4);
}

} // namespace
