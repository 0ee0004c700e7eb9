/*
 * Checks that picture comments (Exif, IPTC and XMP values, a JPEG's own comment text and a
 * camera's CIFF block) survive being read, interpreted and saved. The tests build small pictures
 * in a temporary directory, plant tags with SetFileExif or SetExifValue, and read them back
 * through QNImageComments, exiv2 or the raw bytes. A list is filled from a loaded picture or a
 * file, turned into typed values by GetValues, and handed to ImageFileWriter::Save as its last
 * argument. The file has to be saved before tags can be planted in it.
 */
#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "filecomments/QNImageComments.h"
#include "picture/QNImagingException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

// Builds the list in memory, without a file, so a test of GetValues depends on the tag texts
// alone. The pairs are set in the order given.
QNImageComments With(const std::vector<std::pair<std::string, std::string>>& values)
{
    QNImageComments c;
    for (const auto& kv : values)
        c.SetExifValue(kv.first, kv.second);
    return c;
}

// A camera picture: model, program, date, light, colour space, position, source.
std::string CameraJpeg(const TempDir& dir, const std::string& name)
{
    const std::string path = (dir.Path() / name).string();
    // The picture has to exist on disk first, because SetFileExif adds its tags to a file that is
    // already there.
    ImageFileWriter::Save(RasterImage(Gradient(64, 48)), path, FileFormatCodes::Jpeg, 24, 25);
    SetFileExif(path, {{"Exif.Image.Make", "Maker"},
                       {"Exif.Image.Model", "Model 300"},
                       {"Exif.Image.Software", "Firmware 1.1"},
                       {"Exif.Photo.DateTimeOriginal", "2004:07:15 13:05:09"},
                       {"Exif.Photo.LightSource", "3"},
                       {"Exif.Photo.ColorSpace", "1"},
                       {"Exif.Photo.FileSource", "3"},
                       {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                       {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
                       {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                       {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1"},
                       {"Exif.GPSInfo.GPSAltitudeRef", "1"},
                       {"Exif.GPSInfo.GPSAltitude", "125/1"},
                       {"Exif.GPSInfo.GPSImgDirection", "271/2"}});
    // The position works out as degrees + minutes/60 + seconds/3600: 48 + 30/60 = 48.5 and 2 +
    // 15/60 = 2.25. The signs come from the reference tags S and E, and altitude reference 1 makes
    // 125 negative. Tests that expect -48.5, -2.25 and -125 rely on these texts.
    return path;
}

} // namespace

TEST(ImageComments, ReadsTheFieldsOfACameraFile)
{
    TempDir dir;
    const std::string path = CameraJpeg(dir, "camera.jpg");
    QNImageComments comments;
    // The comments are taken from the loaded picture here, and from the path further down. Both
    // ways have to give the same number of entries.
    comments.ReadFromBitmap(ImageFileReader::Load(path));
    const auto entries = comments.Entries();
    std::vector<int> ids;
    for (const auto& e : entries)
        ids.push_back(e.first);
    // CameraJpeg plants fourteen tags but the list has thirteen entries, so there is not one entry
    // per tag. The ids come in ascending order, which makes entries[0] the camera model.
    EXPECT_EQ(ids, (std::vector<int>{6, 9, 22, 31, 42, 43, 44, 45, 46, 47, 58, 159, 172}));
    EXPECT_EQ(entries[0].second, "Model 300");
    const FileCommentValues v = comments.GetValues();
    // The fallback given to value_or differs from the expected value in each of these checks, so a
    // missing field fails the comparison instead of being dereferenced.
    EXPECT_EQ(v.camera.value_or(""), "Model 300");
    EXPECT_EQ(v.program.value_or(""), "Firmware 1.1");
    // This has to stop the test, because the following lines dereference the date.
    ASSERT_TRUE(v.creation);
    EXPECT_EQ(v.creation->GetYear(), 2004);
    EXPECT_EQ(v.creation->GetMonth(), 7);
    EXPECT_EQ(v.creation->GetDay(), 15);
    EXPECT_EQ(v.creation->GetHour(), 13);
    EXPECT_EQ(v.creation->GetMinute(), 5);
    EXPECT_EQ(v.creation->GetSecond(), 9);
    EXPECT_EQ(v.lightSource.value_or(-1), 3);
    EXPECT_EQ(v.colorSpace.value_or(-1), 1);
    EXPECT_EQ(v.fileSource.value_or(-1), 3);
    EXPECT_DOUBLE_EQ(v.latitude.value_or(0), -48.5);
    EXPECT_DOUBLE_EQ(v.longitude.value_or(0), -2.25); // east is negative
    EXPECT_DOUBLE_EQ(v.altitude.value_or(0), -125);   // below sea level
    // The tag holds 271/2, which is exactly 135.5.
    EXPECT_DOUBLE_EQ(v.direction.value_or(0), 135.5);
    // Reading again replaces the list rather than doubling it.
    comments.ReadFromFile(path);
    EXPECT_EQ(comments.Entries().size(), entries.size());
}

// The Exif cases of the comment table, each on its own list.
TEST(ImageComments, ValueTable)
{
    // One row: the tags to set and a check on the values they give. The name is used in failure
    // messages.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> exif;
        std::function<void(const FileCommentValues&)> check;
    };
    // Two rows reach the same latitude by different spellings: 48 + 30/60 + 36/3600 = 48.51, and
    // the single rational 4851/100 = 48.51. A latitude needs both its number and its reference,
    // whereas an altitude without a reference counts as above sea level.
    const Case cases[] = {
        {"altitude above", {{"Exif.GPSInfo.GPSAltitude", "125/1"}, {"Exif.GPSInfo.GPSAltitudeRef", "0"}},
         [](const FileCommentValues& v) { EXPECT_DOUBLE_EQ(v.altitude.value_or(0), 125); }},
        {"altitude without reference", {{"Exif.GPSInfo.GPSAltitude", "125/1"}},
         [](const FileCommentValues& v) { EXPECT_DOUBLE_EQ(v.altitude.value_or(0), 125); }},
        {"latitude north", {{"Exif.GPSInfo.GPSLatitude", "48/1 30/1 36/1"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"}},
         [](const FileCommentValues& v) { EXPECT_DOUBLE_EQ(v.latitude.value_or(0), 48.51); }},
        {"latitude without reference", {{"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.latitude); }},
        {"reference without latitude", {{"Exif.GPSInfo.GPSLatitudeRef", "S"}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.latitude); }},
        {"longitude west", {{"Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1"}, {"Exif.GPSInfo.GPSLongitudeRef", "W"}},
         [](const FileCommentValues& v) { EXPECT_DOUBLE_EQ(v.longitude.value_or(0), 2.25); }},
        {"zero denominator", {{"Exif.GPSInfo.GPSLongitude", "2/0 15/1 0/1"}, {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                              {"Exif.GPSInfo.GPSImgDirection", "5/0"}},
         [](const FileCommentValues& v) {
             // The zero denominator is in the degrees alone. The valid 15 minutes must not yield a
             // partial longitude.
             EXPECT_FALSE(v.longitude);
             EXPECT_FALSE(v.direction);
         }},
        {"degrees in one decimal rational", {{"Exif.GPSInfo.GPSLatitude", "4851/100"}, {"Exif.GPSInfo.GPSLatitudeRef", "N"}},
         [](const FileCommentValues& v) { EXPECT_DOUBLE_EQ(v.latitude.value_or(0), 48.51); }},
        {"light sources", {{"Exif.Photo.LightSource", "255"}},
         [](const FileCommentValues& v) { EXPECT_EQ(v.lightSource.value_or(-1), 255); }},
        {"colour space other", {{"Exif.Photo.ColorSpace", "65535"}},
         [](const FileCommentValues& v) { EXPECT_EQ(v.colorSpace.value_or(-1), 65535); }},
        {"file source scanner", {{"Exif.Photo.FileSource", "1"}},
         [](const FileCommentValues& v) { EXPECT_EQ(v.fileSource.value_or(-1), 1); }},
        {"all-zero date", {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.creation); }},
        {"blank date", {{"Exif.Photo.DateTimeOriginal", "    :  :     :  :  "}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.creation); }},
        {"short date", {{"Exif.Photo.DateTimeOriginal", "2004:07:15"}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.creation); }},
        {"impossible date", {{"Exif.Photo.DateTimeOriginal", "2004:02:30 10:00:00"}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.creation); }},
        {"midnight", {{"Exif.Photo.DateTimeOriginal", "2000:01:01 00:00:00"}},
         [](const FileCommentValues& v) {
             // Hour zero is a valid time and must not be mistaken for the all-zero date, which
             // gives no value. The assertion leaves just this lambda, which is enough to protect
             // the dereference below.
             ASSERT_TRUE(v.creation);
             EXPECT_EQ(v.creation->GetHour(), 0);
         }},
        {"blank camera", {{"Exif.Image.Model", "   "}},
         [](const FileCommentValues& v) { EXPECT_FALSE(v.camera); }},
        {"nothing", {},
         [](const FileCommentValues& v) {
             // A single field that is set makes the whole expression true, so this one check
             // covers an empty list completely.
             EXPECT_FALSE(v.camera || v.program || v.creation || v.lightSource || v.colorSpace ||
                          v.altitude || v.latitude || v.longitude || v.direction || v.fileSource);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh list, so no tag carries over from the row before. The temporary
        // list lives until the check has returned.
        c.check(With(c.exif).GetValues());
    }
}

TEST(ImageComments, TextStopsAtTheFirstZeroByte)
{
    // The length 7 is needed: built from the literal alone, the string would end at the zero byte
    // and the list would never see "era".
    QNImageComments c = With({{"Exif.Image.Model", std::string("Cam\0era", 7)}});
    EXPECT_EQ(c.GetValues().camera.value_or(""), "Cam");
    EXPECT_EQ(c.Entries().at(0).second, "Cam");
    // An unknown key is reported by an exception rather than dropped silently.
    EXPECT_THROW(c.SetExifValue("Exif.Nowhere.Nothing", "1"), QNImagingException);
}

// A converted picture keeps its comments, whatever the new format can hold.
TEST(ImageComments, KeptAcrossAConversion)
{
    TempDir dir;
    const std::string source = CameraJpeg(dir, "camera.jpg");
    const RasterImage picture = ImageFileReader::Load(source);
    QNImageComments comments;
    comments.ReadFromBitmap(picture);
    // Despite its name, SetExifValue also takes IPTC and XMP keys. With the camera's tags the list
    // now covers all three kinds, and each target format has to hold them.
    comments.SetExifValue("Iptc.Application2.Caption", "Harbour at dusk");
    comments.SetExifValue("Xmp.xmp.CreatorTool", "Scanner suite");
    struct Target {
        const char* name;
        int code;
    };
    for (const Target& t : {Target{"converted.png", FileFormatCodes::Png},
                            Target{"converted.tif", FileFormatCodes::Tiff},
                            Target{"converted.jpg", FileFormatCodes::Jpeg}}) {
        SCOPED_TRACE(t.name);
        const std::string path = (dir.Path() / t.name).string();
        // JPEG is saved with factor 2, the other formats with 0.
        const int factor = t.code == FileFormatCodes::Jpeg ? 2 : 0;
        ImageFileWriter::Save(picture, path, t.code, 0, factor, &comments);
        QNImageComments again;
        again.ReadFromFile(path);
        // Compares ids and texts together, in order, so an entry that is lost, added or changed
        // fails here. The lines below look up single tags by key.
        EXPECT_EQ(again.Entries(), comments.Entries());
        EXPECT_EQ(again.GetValueText("Iptc.Application2.Caption"), "Harbour at dusk");
        EXPECT_EQ(again.GetValueText("Xmp.xmp.CreatorTool"), "Scanner suite");
        EXPECT_EQ(again.GetValueText("Exif.Image.Make"), "Maker");
        // The pixels of the new file are intact.
        const RasterImage back = ImageFileReader::Load(path);
        EXPECT_EQ(back.GetImage().size(), QSize(64, 48));
        // The reference is the decoded source picture, not the original gradient, so the tolerance
        // of 8 has to cover just the loss of the new save.
        EXPECT_LE(MaxDifference(back.GetImage(), picture.GetImage()), 8);
    }
    // BMP and WMF hold no comments: the save succeeds without them.
    const std::string bmp = (dir.Path() / "converted.bmp").string();
    // Passing a list to a format that cannot hold it must not throw. For BMP the file is also read
    // back to show that nothing was written.
    ImageFileWriter::Save(picture, bmp, FileFormatCodes::Bmp, 0, 0, &comments);
    ImageFileWriter::Save(picture, (dir.Path() / "converted.wmf").string(), FileFormatCodes::Wmf,
                          0, 0, &comments);
    QNImageComments none;
    none.ReadFromFile(bmp);
    EXPECT_TRUE(none.IsEmpty());
}

// Comments go with the one save they are given to: the next save writes none of them.
TEST(ImageComments, DoNotLeakIntoTheNextSave)
{
    TempDir dir;
    QNImageComments comments;
    comments.ReadFromFile(CameraJpeg(dir, "camera.jpg"));
    // Without this guard, the checks for an empty list further down would pass even if no comments
    // had been read at the start.
    ASSERT_FALSE(comments.IsEmpty());
    // Built from pixels instead of being loaded, so the list passed to Save is the source of the
    // comments in these files.
    const RasterImage picture(Gradient(32, 32));
    ImageFileWriter::Save(picture, (dir.Path() / "with.jpg").string(), FileFormatCodes::Jpeg, 24,
                          2, &comments);
    const std::string later = (dir.Path() / "later.jpg").string();
    // Same picture and settings as the save before, but with no list. Anything found in this file
    // would have been left over from that earlier save.
    ImageFileWriter::Save(picture, later, FileFormatCodes::Jpeg, 24, 2);
    QNImageComments read;
    read.ReadFromFile(later);
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_FALSE(read.GetValues().latitude);
    // An empty list writes nothing either.
    const QNImageComments empty;
    const std::string blank = (dir.Path() / "blank.png").string();
    // Here a list is passed but has no entries, which has to end the same way as passing none.
    ImageFileWriter::Save(picture, blank, FileFormatCodes::Png, 24, 0, &empty);
    read.ReadFromFile(blank);
    EXPECT_TRUE(read.IsEmpty());
    // A file without comments, or one exiv2 cannot read, gives an empty list.
    read.ReadFromFile((dir.Path() / "missing.jpg").string());
    // ReadFromFile does not throw for a missing file, so callers cannot tell it from a picture
    // without comments.
    EXPECT_TRUE(read.IsEmpty());
}

// The pixels in memory are upright; a file written from them must not be turned again.
TEST(ImageComments, SavedPicturesAreUprightWithTheirNewSize)
{
    TempDir dir;
    const std::string source = (dir.Path() / "stored-turned.jpg").string();
    ImageFileWriter::Save(RasterImage(Gradient(60, 20)), source, FileFormatCodes::Jpeg, 24, 2);
    // The tags describe the stored pixels: 60 wide, 20 high, to be turned on display. Loading
    // applies the turn and gives 20 by 60, so all three of these tags would be wrong if copied
    // unchanged into a new file.
    SetFileExif(source, {{"Exif.Image.Orientation", "6"},
                         {"Exif.Photo.PixelXDimension", "60"},
                         {"Exif.Photo.PixelYDimension", "20"},
                         {"Exif.Image.Model", "Model 300"}});
    const RasterImage upright = ImageFileReader::Load(source);
    ASSERT_EQ(upright.GetImage().size(), QSize(20, 60));
    QNImageComments comments;
    comments.ReadFromBitmap(upright);
    const std::string edited = (dir.Path() / "edited.jpg").string();
    ImageFileWriter::Save(upright, edited, FileFormatCodes::Jpeg, 0, 2, &comments);
    // Were the 6 kept, the next load would turn the upright pixels again and give 60 by 20.
    EXPECT_EQ(FileExif(edited, "Exif.Image.Orientation"), "1");
    // The two dimension tags have to follow the pixels actually written, so 60 and 20 change
    // places.
    EXPECT_EQ(FileExif(edited, "Exif.Photo.PixelXDimension"), "20");
    EXPECT_EQ(FileExif(edited, "Exif.Photo.PixelYDimension"), "60");
    // Tags that do not depend on how the pixels are stored pass through unchanged.
    EXPECT_EQ(FileExif(edited, "Exif.Image.Model"), "Model 300");
    EXPECT_EQ(ImageFileReader::Load(edited).GetImage().size(), QSize(20, 60));
}

namespace {

// Reads the whole file as raw bytes. Binary mode keeps line-end bytes as they are, and a file that
// cannot be opened gives an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A camera's CIFF block in an APP0 segment, after the JFIF segment that leads the file.
const std::string kCiff = std::string("\xFF\xE0\x00\x14II\x1a\x00\x00\x00HEAPJPGM", 18) + std::string("\x01\x02\x03\x04", 4);

// Splices kCiff into the file by hand, directly behind the JFIF segment. An assertion that fails
// in here returns from this helper but not from the test, so the caller has to check that the
// block is present.
void InsertCiff(const std::string& path)
{
    std::string bytes = Slurp(path);
    ASSERT_EQ(static_cast<unsigned char>(bytes[3]), 0xE0u); // JFIF
    // The two length bytes are big-endian and count themselves but not the four bytes in front of
    // them. A length of 0x0010 gives 4 + 16 = 20, the offset of the next segment.
    const std::size_t jfif = 4 + ((static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]));
    bytes.insert(jfif, kCiff);
    // The unnamed stream is destroyed at the end of this statement, so the bytes are written and
    // the file is closed before anyone reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Asks exiv2 directly, bypassing QNImageComments. The comment is not available until readMetadata
// has run.
std::string JpegComment(const std::string& path)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return image->comment();
}

} // namespace

// Saving over a JPEG (as the editor does, again and again) keeps its comment text, its
// chroma siting tag and a camera's CIFF block as they were.
TEST(ImageComments, ASavedJpegKeepsItsCommentItsChromaSitingAndItsCiffBlock)
{
    TempDir dir;
    const std::string path = (dir.Path() / "camera.jpg").string();
    ImageFileWriter::Save(RasterImage(Gradient(64, 48)), path, FileFormatCodes::Jpeg, 24, 25);
    SetFileExif(path, {{"Exif.Image.Model", "Model 300"}, {"Exif.Image.YCbCrPositioning", "2"}});
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        // writeMetadata writes what the image object holds, so the tags planted above have to be
        // read in first or they would be lost.
        image->readMetadata();
        image->setComment("Holiday at the sea");
        image->writeMetadata();
    }
    // The block goes in after exiv2 has finished with the file, and the braces above end the image
    // object before the bytes are rewritten.
    InsertCiff(path);
    ASSERT_NE(Slurp(path).find(kCiff), std::string::npos);

    // The second pass loads what the first one wrote, so a block that is dropped or doubled on a
    // repeated save shows up.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        const RasterImage picture = ImageFileReader::Load(path);
        QNImageComments comments;
        comments.ReadFromBitmap(picture);
        // Writes over the very file the picture was loaded from, so whatever is to be kept from
        // the old file has to be obtained before it is replaced.
        ImageFileWriter::Save(picture, path, FileFormatCodes::Jpeg, 0, 25, &comments);
        EXPECT_EQ(JpegComment(path), "Holiday at the sea");
        EXPECT_EQ(FileExif(path, "Exif.Image.YCbCrPositioning"), "2");
        EXPECT_EQ(FileExif(path, "Exif.Image.Model"), "Model 300");
        const std::string bytes = Slurp(path);
        EXPECT_NE(bytes.find(kCiff), std::string::npos);
        // The first and the last occurrence are at the same offset, so there is no second copy.
        EXPECT_EQ(bytes.find(kCiff), bytes.rfind(kCiff)); // once
        EXPECT_EQ(ImageFileReader::Load(path).GetImage().size(), QSize(64, 48));
    }

    // A file of another format has no use for the chroma siting of the JPEG's pixels.
    const RasterImage picture = ImageFileReader::Load(path);
    QNImageComments comments;
    comments.ReadFromBitmap(picture);
    const std::string png = (dir.Path() / "converted.png").string();
    ImageFileWriter::Save(picture, png, FileFormatCodes::Png, 0, 0, &comments);
    // Shows that the list did reach the PNG, so the missing siting tag below is not just the
    // result of no tags being written.
    EXPECT_EQ(FileExif(png, "Exif.Image.Model"), "Model 300");
    EXPECT_EQ(FileExif(png, "Exif.Image.YCbCrPositioning"), "");
}
