// BMPs whose pixel data ends early are refused as cut short, plain rows and run-length ones
// alike; a run-length bitmap that ends with its end-of-bitmap mark is whole (the rest is
// background).

#include "../support/TestSupport.h"

#include "imaging/ImageFileReader.h"
#include "picture/QNImagingException.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An 8-bit RLE BMP of 8 x 4 pixels with the runs given (after its header and palette).
std::string RleBmp(const std::string& runs)
{
    std::string s(54 + 1024, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 10, 54 + 1024);
    Put32(s, 14, 40);
    Put32(s, 18, 8);
    Put32(s, 22, 4);
    s[26] = 1;
    s[28] = 8;
    Put32(s, 30, 1); // RLE8
    for (int i = 0; i < 256; ++i)
        Put32(s, 54 + 4 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(i * 0x010101));
    s += runs;
    Put32(s, 2, static_cast<std::uint32_t>(s.size()));
    return s;
}

int CodeOf(const std::string& path)
{
    try {
        ImageFileReader::Load(path);
    } catch (const QNImagingException& e) {
        EXPECT_NE(e.GetMessage().find("cut short"), std::string::npos) << e.GetMessage();
        EXPECT_NE(e.GetMessage().find(path), std::string::npos) << e.GetMessage();
        return e.GetCode();
    }
    return 0;
}

} // namespace

TEST(BmpCutShort, PixelDataThatEndsEarlyIsRefused)
{
    QNTest::TempDir dir;
    const std::string whole = (dir / "whole.bmp").string();
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(QString::fromStdString(whole), "BMP"));
    const std::string bytes = QNTest::ReadFile(whole);

    const std::string cut = (dir / "cut.bmp").string();
    QNTest::WriteFile(cut, bytes.substr(0, bytes.size() - 40 * 3 * 2));
    EXPECT_EQ(CodeOf(cut), QNImagingException::LoadFailed);
    try {
        ImageFileReader::ReadInfo(cut);
        ADD_FAILURE() << "the header of a cut picture passed";
    } catch (const QNImagingException& e) {
        EXPECT_NE(e.GetMessage().find("cut short"), std::string::npos) << e.GetMessage();
    }

    // Two rows of runs, then the file ends.
    const std::string runs = std::string("\x08\x10\x00\x00\x08\x20\x00\x00", 8);
    const std::string rleCut = (dir / "rle-cut.bmp").string();
    QNTest::WriteFile(rleCut, RleBmp(runs));
    EXPECT_EQ(CodeOf(rleCut), QNImagingException::LoadFailed);

    // The same runs closed by the end-of-bitmap mark, and all four rows: whole pictures.
    const std::string rleEnded = (dir / "rle-ended.bmp").string();
    QNTest::WriteFile(rleEnded, RleBmp(runs + std::string("\x00\x01", 2)));
    EXPECT_EQ(ImageFileReader::Load(rleEnded).GetImage().size(), QSize(8, 4));
    const std::string rleFull = (dir / "rle-full.bmp").string();
    QNTest::WriteFile(rleFull, RleBmp(runs + runs));
    EXPECT_EQ(ImageFileReader::Load(rleFull).GetImage().size(), QSize(8, 4));
    EXPECT_EQ(ImageFileReader::Load(whole).GetImage().size(), QSize(40, 30));
}
