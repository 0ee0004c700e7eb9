/*
 * Checks how a save factor and a format code become the settings for Qt's image writer. Expected
 * JPEG qualities are listed as pairs, and a sweep over a wider range then checks the order and
 * bounds between them. PNG is checked backwards: the quality handed out is put through Qt's own
 * formula, and the zlib level must come out again. The rest covers other formats, a refused code
 * and the lookup of codes from text.
 */
#include "imaging/FileFormatCodes.h"
#include "picture/QNImagingException.h"
#include "imaging/QualityFactorTable.h"

#include <gtest/gtest.h>

// Every factor the program passes, with the writer setting it must become.
TEST(QualityFactorTable, JpegFactorsOfTheProgram)
{
    struct Case {
        int factor;
        int quality;
    };
    const Case cases[] = {
        {2, 100}, {25, 89}, {48, 80}, {71, 72}, {94, 64}, {117, 56}, {140, 48},
        {163, 40}, {186, 32}, {209, 24}, {232, 16}, // 232 - 23 x quality 10 ... 0
        {24, 90},                                  // thumbnails
        {32, 86},                                  // previews
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(QualityFactorTable::JpegQuality(c.factor), c.quality);
        const WriterSettings s = QualityFactorTable::SettingsFor(FileFormatCodes::Jpeg, c.factor);
        EXPECT_EQ(s.qtFormat, "jpeg");
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_EQ(QualityFactorTable::SettingsFor(FileFormatCodes::Jfif, c.factor).quality,
                  c.quality);
    }
}

TEST(QualityFactorTable, JpegScaleIsMonotoneAndBounded)
{
    // One above the highest quality, so the first comparison passes even at 100. The sweep starts
    // below 0 and runs past 232, the largest factor listed above, to cover both ends.
    int previous = 101;
    for (int factor = -5; factor <= 300; ++factor) {
        const int q = QualityFactorTable::JpegQuality(factor);
        EXPECT_LE(q, previous) << factor;
        EXPECT_GE(q, 0);
        EXPECT_LE(q, 100);
        previous = q;
    }
    EXPECT_EQ(QualityFactorTable::JpegQuality(0), 100);   // below the scale: the best
    EXPECT_EQ(QualityFactorTable::JpegQuality(1000), 8);  // above it: the hardest
    // 13 lies 11 of the 22 steps from 2 to 24, and 95 lies halfway from 100 to 90.
    EXPECT_EQ(QualityFactorTable::JpegQuality(13), 95);   // between rows 2 and 24
}

// PNG factors are zlib levels; Qt's writer takes the level as (100 - quality) * 9 / 91.
TEST(QualityFactorTable, PngFactorIsTheZlibLevel)
{
    EXPECT_EQ(QualityFactorTable::PngLevel(0), -1); // the configured 5 arrives as 0: default
    EXPECT_EQ(QualityFactorTable::SettingsFor(FileFormatCodes::Png, 0).quality, -1);
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(QualityFactorTable::PngLevel(level), level);
        const int q = QualityFactorTable::SettingsFor(FileFormatCodes::Png, level).quality;
        EXPECT_GE(q, 0);
        EXPECT_LE(q, 100);
        // The division drops the remainder, so several qualities give one level: for 6, 100 - q
        // may be 61 to 70, as 61 * 9 / 91 = 6 and 71 * 9 / 91 = 7.
        EXPECT_EQ((100 - q) * 9 / 91, level);
    }
    EXPECT_EQ(QualityFactorTable::PngLevel(12), 9);
}

TEST(QualityFactorTable, OtherFormatsAndUnknownCodes)
{
    EXPECT_EQ(QualityFactorTable::SettingsFor(FileFormatCodes::Bmp, 0).qtFormat, "bmp");
    const WriterSettings tiff = QualityFactorTable::SettingsFor(FileFormatCodes::Tiff, 0);
    EXPECT_EQ(tiff.qtFormat, "tiff");
    EXPECT_EQ(tiff.compression, 1); // LZW
    // Wmf is a known code with no Qt format name, so it gives an empty name where code 3 below
    // throws.
    EXPECT_TRUE(QualityFactorTable::SettingsFor(FileFormatCodes::Wmf, 0).qtFormat.empty());
    try {
        QualityFactorTable::SettingsFor(3, 0);
        FAIL() << "code 3 accepted";
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetCode(), QNImagingException::UnknownFormatCode);
    }
    EXPECT_EQ(FileFormatCodes::FromFormatValue("image/png"), 75);
    EXPECT_EQ(FileFormatCodes::FromFormatValue("image/jpeg"), 101);
    EXPECT_EQ(FileFormatCodes::FromFormatValue("image/bmp"), 6);
    EXPECT_EQ(FileFormatCodes::FromFormatValue("image/tiff"), 96);
    EXPECT_EQ(FileFormatCodes::FromFormatValue("wmf"), 15);
    EXPECT_EQ(FileFormatCodes::FromFormatValue("Not set"), -1);
}
