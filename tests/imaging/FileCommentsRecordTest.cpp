/*
 * Checks how Exif values given as text end up in an image record: which fields they fill, how
 * codes become labels and what leaves a field alone. Each test builds the comments with With,
 * hands them to ReadMetadataFromFileComments together with a record, and compares the record's
 * fields, its enumeration labels through Value. The element manager is one shared instance, so the
 * fixture sets the working folder first and resets the manager before and after each test.
 */
#include "../support/TestSupport.h"

#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"
#include "xml/XercesDataElementManager.h"
#include "filecomments/QNImageComments.h"
#include "filecomments/ReadMetadataFromFileComments.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The shipped profile in a folder of its own, the working folder while a test runs.
class FileCommentsRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        // The reset follows the change of folder, so an instance left over from an earlier test is
        // not kept for this one.
        QN::XercesDataElementManager::ResetInstance();
    }
    void TearDown() override
    {
        // The shared instance is reset while the profile's folder is still in place, and only then
        // is the folder scope released.
        QN::XercesDataElementManager::ResetInstance();
        m_cwd.reset();
    }

    // A null option becomes the text "(none)", so a label that was not set fails as a readable
    // mismatch instead of a null dereference.
    static std::string Value(const QN::EnumerationOption* option)
    {
        return option ? option->GetXMLValue() : "(none)";
    }

    static QNImageComments With(const std::vector<std::pair<std::string, std::string>>& values)
    {
        QNImageComments c;
        for (const auto& kv : values)
            c.SetExifValue(kv.first, kv.second);
        return c;
    }

private:
    // Declared before m_cwd and therefore destroyed after it: the folder outlives the scope that
    // works in it.
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
};

} // namespace

TEST_F(FileCommentsRecord, FillsTheRecordFromACameraFile)
{
    QN::ImageRecord record;
    ReadMetadataFromFileComments(
        record, With({{"Exif.Image.Model", "Model 300"},
                      {"Exif.Image.Software", "Firmware 1.1"},
                      {"Exif.Photo.DateTimeOriginal", "2004:07:15 13:05:09"},
                      {"Exif.Photo.LightSource", "1"},
                      {"Exif.Photo.ColorSpace", "65535"},
                      {"Exif.Photo.FileSource", "3"},
                      {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                      {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
                      {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                      {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1"},
                      {"Exif.GPSInfo.GPSAltitudeRef", "1"},
                      {"Exif.GPSInfo.GPSAltitude", "125/1"},
                      {"Exif.GPSInfo.GPSImgDirection", "90/1"}}));
    EXPECT_EQ(record.GetCamera(), "Model 300");
    EXPECT_EQ(record.GetProgram(), "Firmware 1.1");
    const DateTime& when = record.GetCreationDateTime();
    EXPECT_EQ(when.GetYear(), 2004);
    EXPECT_EQ(when.GetMonth(), 7);
    EXPECT_EQ(when.GetDay(), 15);
    EXPECT_EQ(when.GetHour(), 13);
    EXPECT_EQ(when.GetMinute(), 5);
    EXPECT_EQ(when.GetSecond(), 9);
    EXPECT_EQ(Value(record.GetLightLabel()), "Day");
    // Exif uses 65535 for an uncalibrated colour space, which has no option of its own here and
    // becomes "Other".
    EXPECT_EQ(Value(record.GetColorSpaceLabel()), "Other");
    EXPECT_EQ(Value(record.GetSourceLabel()), "Digital camera");
    // 48 degrees and 30 minutes are 48 + 30/60 = 48.5, negative because the reference is south.
    EXPECT_DOUBLE_EQ(record.GetLatitude(), -48.5);
    // The record counts west as positive: 2 + 15/60 = 2.25 degrees east is stored as -2.25.
    EXPECT_DOUBLE_EQ(record.GetLongitude(), -2.25);
    // Altitude reference 1 means below sea level, so 125/1 turns negative.
    EXPECT_DOUBLE_EQ(record.GetAltitude(), -125);
    EXPECT_DOUBLE_EQ(record.GetDirection(), 90);
}

TEST_F(FileCommentsRecord, LightAndColourSpaceOptions)
{
    // Several Exif codes share one option: fluorescent (2) and tungsten (3) are both "Artificial",
    // flash (4) and other (255) both "Not obvious".
    const std::pair<int, const char*> lights[] = {
        {0, "Not set"}, {1, "Day"}, {2, "Artificial"}, {3, "Artificial"}, {4, "Not obvious"}, {255, "Not obvious"}};
    for (const auto& l : lights) {
        SCOPED_TRACE(l.first);
        QN::ImageRecord record;
        ReadMetadataFromFileComments(record, With({{"Exif.Photo.LightSource", std::to_string(l.first)}}));
        EXPECT_EQ(Value(record.GetLightLabel()), l.second);
    }
    QN::ImageRecord rgb;
    ReadMetadataFromFileComments(rgb, With({{"Exif.Photo.ColorSpace", "1"}}));
    EXPECT_EQ(Value(rgb.GetColorSpaceLabel()), "RGB");
}

// Missing, unknown and unreadable comments leave the fields as they were.
TEST_F(FileCommentsRecord, MissingCommentsChangeNothing)
{
    auto& elements = QN::XercesDataElementManager::Instance();
    QN::ImageRecord record;
    record.SetCamera("Typed by hand");
    record.SetLatitude(10);
    record.SetLongitude(20);
    record.SetAltitude(30);
    record.SetSourceLabel(elements.OptionByValue("MetadataTechnicalSource", "Scanner"));
    record.SetColorSpaceLabel(elements.OptionByValue("MetadataTechnicalColorSpace", "CMYK"));
    // Each entry is present but unusable: codes without a matching option, a date of zeros, a
    // latitude without its reference and a longitude reference without its value.
    ReadMetadataFromFileComments(record, With({{"Exif.Photo.ColorSpace", "2"},
                                               {"Exif.Photo.FileSource", "1"},
                                               {"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"},
                                               {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
                                               {"Exif.GPSInfo.GPSLongitudeRef", "E"}}));
    EXPECT_EQ(record.GetCamera(), "Typed by hand");
    EXPECT_EQ(Value(record.GetSourceLabel()), "Scanner");
    EXPECT_EQ(Value(record.GetColorSpaceLabel()), "CMYK");
    EXPECT_TRUE(record.GetCreationDateTime().IsUnknown()); // the file time will be used
    EXPECT_DOUBLE_EQ(record.GetLatitude(), 10);
    EXPECT_DOUBLE_EQ(record.GetLongitude(), 20);
    EXPECT_DOUBLE_EQ(record.GetAltitude(), 30);
}
