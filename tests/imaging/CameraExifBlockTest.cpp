// The camera's Exif block changed in place: what it can say so comes out with every other byte
// where it was (the maker notes untouched), what it cannot is refused, and a damaged block
// never makes it read or write outside the block.

#include "../support/TestSupport.h"
#include "CameraExifFiles.h"

#include "filecomments/CameraExifBlock.h"
#include "filecomments/JpegSegmentList.h"
#include "picture/QNImagingException.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The Exif block of a camera file of the test data (a Canon PowerShot SX60 HS, Orientation 6).
std::string CameraBlock()
{
    const auto path = QNTest::SourceDir() / "tests" / "export" / "cameras" / "canon-powershot-sx60hs.jpg";
    return CameraExifBlock::OfJpegSegment(JpegSegmentList::ExifSegment(path.string()));
}

std::string ReadFileOf(const char* camera)
{
    return QNTest::ReadFile(QNTest::SourceDir() / "tests" / "export" / "cameras" / camera);
}

Exiv2::ExifData Decoded(const std::string& block)
{
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.data()),
                              static_cast<std::uint32_t>(block.size()));
    return exif;
}

std::string Text(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("<none>") : it->toString();
}

TEST(CameraExifBlock, ValuesChangeInPlaceAndTheMakerNotesStayByteForByte)
{
    const std::string block = CameraBlock();
    ASSERT_GT(block.size(), 1000u);
    Exiv2::ExifData wanted = Decoded(block);
    ASSERT_TRUE(CameraExifBlock::HasMakerNotes(wanted));
    ASSERT_EQ(Text(wanted, "Exif.Image.Orientation"), "6");

    // Unchanged, thumbnail and all: the very same bytes.
    EXPECT_EQ(CameraExifBlock::Edited(block, wanted), block);

    wanted["Exif.Image.Orientation"].setValue("1");
    wanted["Exif.Photo.PixelXDimension"].setValue("320");
    Exiv2::ExifThumb(wanted).erase();
    for (auto it = wanted.begin(); it != wanted.end();)
        it = it->key() == "Exif.Image.Model" ? wanted.erase(it) : std::next(it);
    const auto edited = CameraExifBlock::Edited(block, wanted);
    ASSERT_TRUE(edited);
    ASSERT_EQ(edited->size(), block.size());
    const Exiv2::ExifData back = Decoded(*edited);
    EXPECT_EQ(Text(back, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Text(back, "Exif.Photo.PixelXDimension"), "320");
    EXPECT_EQ(Text(back, "Exif.Image.Model").find_first_not_of('\0'), std::string::npos); // blanked
    EXPECT_EQ(Text(back, "Exif.Thumbnail.JPEGInterchangeFormat"), "<none>");
    // The maker note's bytes are where they were, as they were.
    const auto note = wanted.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
    ASSERT_NE(note, wanted.end());
    std::string bytes(static_cast<std::size_t>(note->size()), '\0');
    note->copy(reinterpret_cast<Exiv2::byte*>(&bytes[0]), Exiv2::littleEndian);
    const std::size_t at = block.find(bytes);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(edited->compare(at, bytes.size(), bytes), 0);
}

TEST(CameraExifBlock, WhatTheBlockCannotSayInPlaceIsRefused)
{
    const std::string block = CameraBlock();
    struct Case {
        const char* what;
        const char* key;
        const char* value;
    } cases[] = {
        {"a tag the block lacks", "Exif.Image.Artist", "Someone"},
        {"a text longer than its room", "Exif.Image.Model", "A model name far longer than the camera's own room for it"},
        {"a value of another type", "Exif.Photo.PixelXDimension", "320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exiv2::ExifData wanted = Decoded(block);
        Exiv2::Exifdatum& datum = wanted[c.key];
        if (std::string(c.key) == "Exif.Photo.PixelXDimension") {
            // The other of the two types the tag may have.
            Exiv2::ULongValue wide;
            Exiv2::UShortValue narrow;
            Exiv2::Value& value = datum.typeId() == Exiv2::unsignedShort ? static_cast<Exiv2::Value&>(wide) : narrow;
            value.read("320");
            datum.setValue(&value);
        } else {
            datum.setValue(c.value);
        }
        EXPECT_FALSE(CameraExifBlock::Edited(block, wanted));
    }
    EXPECT_FALSE(CameraExifBlock::Edited("", Decoded(block)));
    EXPECT_FALSE(CameraExifBlock::Edited("XX*\0\x08\0\0\0", Decoded(block)));
    EXPECT_TRUE(CameraExifBlock::JpegSegment(std::string(70000, 'x')).empty());
    QNTest::TempDir folder;
    EXPECT_THROW(CameraExifBlock::PutIntoPng((folder / "none.png").string(), block), QNImagingException);
}

// Blocks cut short and bytes changed at random: each gives a block or nothing, and never
// reads past its end (the sanitizers and valgrind see that).
TEST(CameraExifBlock, DamagedBlocksGiveABlockOrNothing)
{
    const std::string block = CameraBlock();
    const Exiv2::ExifData wanted = Decoded(block);
    for (std::size_t size : {std::size_t(8), std::size_t(20), block.size() / 3, block.size() - 1})
        (void)CameraExifBlock::Edited(block.substr(0, size), wanted);
    std::mt19937 random(68);
    std::uniform_int_distribution<std::size_t> place(0, 600); // the directories lie at the start
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 300; ++i) {
        std::string damaged = block;
        for (int k = 0; k < 4; ++k)
            damaged[place(random)] = static_cast<char>(byte(random));
        const auto edited = CameraExifBlock::Edited(damaged, wanted);
        if (edited) {
            EXPECT_EQ(edited->size(), damaged.size());
        }
    }
}

// The block of a WebP's EXIF chunk and a JPEG XL container's Exif box as they come; a file that
// is cut short, claims more than it holds or is another format gives nothing, read within it.
TEST(CameraExifBlock, TheBlocksOfWebpAndJpegXlFilesAreFoundOrNothing)
{
    using namespace QNCameraExifFiles;
    const std::string block = CameraBlock();
    ASSERT_GT(block.size(), 1000u);
    const std::string odd = block + "x"; // an odd size: its chunk is padded
    const std::string image = "RIFF" + Le32(4 + 8 + 6) + "WEBP" + "VP8 " + Le32(6) + std::string(6, 'p');
    const std::string codestream("\xFF\x0A codestream", 13);
    const std::string exifBox = Be32(12 + block.size()) + "Exif" + Be32(0) + block;
    const std::string container = JxlWithExif(codestream, block);
    const std::string head = container.substr(0, 32); // signature and ftyp boxes
    struct Case {
        const char* what;
        bool webp;
        std::string file;
        std::string expected;
    } cases[] = {
        {"WebP", true, WebpWithExif(image, block, 4, 4), block},
        {"WebP, an odd block", true, WebpWithExif(image, odd, 4, 4), odd},
        {"WebP, the block after Exif\\0\\0", true, WebpWithExif(image, std::string("Exif\0\0", 6) + block, 4, 4), block},
        {"WebP without an EXIF chunk", true, image, ""},
        {"WebP, a chunk claiming 4 GB", true, image.substr(0, 12) + "EXIF" + Le32(0xFFFFFFF0u) + block, ""},
        {"WebP, a chunk claiming more than the file", true, image.substr(0, 12) + "EXIF" + Le32(block.size() + 9) + block, ""},
        {"JPEG XL", false, container, block},
        {"JPEG XL, a box of a 64-bit size", false,
         head + Be32(1) + "Exif" + Be32(0) + Be32(16 + 4 + block.size()) + Be32(0) + block, block},
        {"JPEG XL, the block after an offset", false,
         head + Be32(12 + 3 + block.size()) + "Exif" + Be32(3) + "abc" + block, block},
        {"JPEG XL, an offset past the box", false, head + Be32(12 + block.size()) + "Exif" + Be32(0x7FFFFFFF) + block, ""},
        {"JPEG XL, a box claiming more than the file", false, head + Be32(0xFFFFFFF0u) + "Exif" + Be32(0) + block, ""},
        {"JPEG XL, a box running to the end", false, head + Be32(0) + "Exif" + Be32(0) + block, ""},
        {"JPEG XL, a bare codestream", false, codestream + exifBox, ""},
        {"a JPEG", true, ReadFileOf("canon-powershot-sx60hs.jpg"), ""},
        {"a JPEG", false, ReadFileOf("canon-powershot-sx60hs.jpg"), ""},
    };
    QNTest::TempDir folder;
    const std::string path = (folder / "file").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QNTest::WriteFile(path, c.file);
        const auto read = [&] { return c.webp ? CameraExifBlock::FromWebp(path) : CameraExifBlock::FromJxl(path); };
        EXPECT_EQ(read(), c.expected);
        // Cut short anywhere: the block whole, or nothing.
        for (std::size_t size = 0; size < c.file.size(); size += 1 + size / 8) {
            QNTest::WriteFile(path, c.file.substr(0, size));
            const std::string got = read();
            EXPECT_TRUE(got.empty() || got == c.expected) << size;
        }
    }
}

} // namespace
