// Writing a comment into a camera JPEG whose pixels stay: the Exif block with the maker notes
// comes out byte for byte (or the write is refused and the file stays), and the JPEG comment
// holds exactly its text, in such a write and in a save that carries the file's comments.

#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "filecomments/JpegSegmentList.h"
#include "filecomments/QNCommentOnlyWriter.h"
#include "filecomments/QNImageComments.h"
#include "picture/QNImagingException.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A camera JPEG: Canon maker notes (written by exiv2 as a camera would have them) and a
// comment segment.
std::string CameraJpeg(const TempDir& dir, const std::string& name)
{
    const std::string path = (dir.Path() / name).string();
    EXPECT_TRUE(Gradient(48, 32).save(QString::fromStdString(path), "JPEG", 90));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 300D DIGITAL";
    exif["Exif.Canon.OwnerName"] = "Owner";
    exif["Exif.Canon.FirmwareVersion"] = "Firmware Version 1.1.1";
    exif["Exif.Photo.DateTimeOriginal"] = "2004:10:13 09:30:05";
    image->setComment("from the camera");
    image->writeMetadata();
    return path;
}

TEST(CommentOnlyWrite, TheJpegCommentIsExactlyItsTextAndTheExifBlockStaysByteForByte)
{
    TempDir dir;
    const std::string path = CameraJpeg(dir, "camera.jpg");
    const std::string exif = JpegSegmentList::ExifSegment(path);
    ASSERT_FALSE(exif.empty());
    ASSERT_NE(exif.find("Owner"), std::string::npos);
    const std::string before = Bytes(path);

    for (const std::string& text : {std::string("A new comment"), std::string("ümlaut, longer: ") + std::string(300, 'x')}) {
        QNCommentOnlyWriter::SetJpegComment(path, text);
        std::string comment;
        ASSERT_TRUE(JpegSegmentList::Comment(path, comment));
        EXPECT_EQ(comment, text); // no zero byte after it
        EXPECT_EQ(JpegSegmentList::ExifSegment(path), exif);
        EXPECT_EQ(FileExif(path, "Exif.Canon.OwnerName"), "Owner");
    }
    // Pixels untouched: everything after the header is as it was.
    const std::string after = Bytes(path);
    const std::size_t scan = before.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    EXPECT_EQ(after.substr(after.find("\xFF\xDA")), before.substr(scan));

    // No comment at all.
    QNCommentOnlyWriter::SetJpegComment(path, "");
    std::string none;
    EXPECT_FALSE(JpegSegmentList::Comment(path, none));

    // Other comments (XMP) leave the Exif block and the comment segment alone.
    QNCommentOnlyWriter::SetJpegComment(path, "kept");
    QNCommentOnlyWriter::Change(path, [](Exiv2::Image& image) {
        image.xmpData()["Xmp.dc.description"] = "A description";
    });
    std::string kept;
    ASSERT_TRUE(JpegSegmentList::Comment(path, kept));
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(JpegSegmentList::ExifSegment(path), exif);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(CommentOnlyWrite, AWriteThatWouldRewriteTheMakerNotesIsRefusedAndTheFileStays)
{
    TempDir dir;
    const std::string path = CameraJpeg(dir, "camera.jpg");
    const std::string before = Bytes(path);
    try {
        QNCommentOnlyWriter::Change(path, [](Exiv2::Image& image) {
            image.exifData()["Exif.Image.Artist"] = "Someone who makes the block grow";
        });
        ADD_FAILURE() << "not refused";
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetCode(), QNImagingException::MetadataFailed);
        EXPECT_NE(e.GetMessage().find("maker notes"), std::string::npos) << e.GetMessage();
    }
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
    EXPECT_THROW(QNCommentOnlyWriter::SetJpegComment((dir.Path() / "missing.jpg").string(), "x"), QNImagingException);
}

TEST(CommentOnlyWrite, ASaveThatCarriesTheCommentsWritesTheJpegCommentWithoutAZeroByte)
{
    TempDir dir;
    const std::string path = CameraJpeg(dir, "camera.jpg");
    QNCommentOnlyWriter::SetJpegComment(path, "exact");
    const RasterImage loaded = ImageFileReader::Load(path);
    QNImageComments comments;
    comments.ReadFromBitmap(loaded);
    const std::string saved = (dir.Path() / "saved.jpg").string();
    ImageFileWriter::Save(loaded, saved, FileFormatCodes::Jpeg, 24, 2, &comments);
    std::string comment;
    ASSERT_TRUE(JpegSegmentList::Comment(saved, comment));
    EXPECT_EQ(comment, "exact");
}

} // namespace
