// Bringing the file formats of an existing profile's data-element file forward.

#include "support/TestSupport.h"
#include "app/DataElementOptionUpdate.h"
#include "app/ProfileUpdate.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::ReadFile;
using QNTest::WriteFile;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The shipped file as an earlier version shipped it: formats 0 to 5 only, JPEG without "jfif".
std::string EarlierDataElements()
{
    // The cut below relies on the shipped file's layout: one option per line, four spaces in, with
    // Type directly before DBCode. A line in any other shape stays in the text.
    QString text = QString::fromStdString(ReadFile(QNTest::ShippedProfileDir() / "QNDataElements.xml"));
    // The pattern takes codes 6 to 19. The quote after the group keeps code 1 from matching as the
    // start of a longer number. Each match begins with the line break before the option, so no
    // blank lines are left behind and the rest of the text stays exactly as shipped.
    text.remove(QRegularExpression(
        QStringLiteral("\\n    <Option Type=\"MetadataTechnicalFormat\" DBCode=\"([6-9]|1[0-9])\"[^>]*/>")));
    text.replace(QStringLiteral("ExtraData=\"jpeg;jpe;jfif\""), QStringLiteral("ExtraData=\"jpeg;jpe\""));
    return text.toStdString();
}

// Counts the places where the text occurs. The search goes on one character after the last hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(DataElementOptionUpdate, NewFormatsAreAddedAndTheUsersChangesStay)
{
    QNTest::TempDir dir;
    const fs::path shipped = QNTest::ShippedProfileDir() / "QNDataElements.xml";
    std::string earlier = EarlierDataElements();
    // Codes 0 to 5 make six. This also proves that the pattern in EarlierDataElements still fits
    // the shipped file; otherwise the test would start from a file that already has the formats.
    ASSERT_EQ(Count(earlier, "Type=\"MetadataTechnicalFormat\""), 6);
    // The user's own changes: TIFF's extensions and PNG's flag.
    const std::string tiff = "Extension=\"tif\" ExtraData=\"tiff\"";
    // Must hold before the replace, which would throw std::out_of_range when given npos as its
    // position.
    ASSERT_NE(earlier.find(tiff), std::string::npos);
    earlier.replace(earlier.find(tiff), tiff.size(), "Extension=\"tif\" ExtraData=\"tiff;tf\"");
    WriteFile(dir / "QNDataElements.xml", earlier);

    QString error;
    // The returned list names each change: type and format for an added option, and the same with
    // " extensions" at the end for a list that was extended.
    const QStringList done = DataElementOptionUpdate::AddMissingFormats(Q(shipped), Q(dir / "QNDataElements.xml"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(done.contains("MetadataTechnicalFormat/image/heic"));
    EXPECT_TRUE(done.contains("MetadataTechnicalFormat/image/x-adobe-dng"));
    EXPECT_TRUE(done.contains("MetadataTechnicalFormat/image/jpeg extensions"));
    const std::string after = ReadFile(dir / "QNDataElements.xml");
    // Compared with the shipped file and not with a fixed number, so a format added twice or left
    // out shows here.
    EXPECT_EQ(Count(after, "Type=\"MetadataTechnicalFormat\""), Count(ReadFile(shipped), "Type=\"MetadataTechnicalFormat\""));
    EXPECT_NE(after.find("ExtraData=\"tiff;tf\""), std::string::npos);
    EXPECT_NE(after.find("ExtraData=\"jpeg;jpe;jfif\""), std::string::npos);
    // Nothing but the formats was added.
    EXPECT_EQ(Count(after, "<Option "), Count(earlier, "<Option ") + 14);

    // Once forward, nothing more to do, and the file stays untouched.
    const QStringList again = DataElementOptionUpdate::AddMissingFormats(Q(shipped), Q(dir / "QNDataElements.xml"), &error);
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(ReadFile(dir / "QNDataElements.xml"), after);
}

TEST(DataElementOptionUpdate, AJpegListTheUserChangedIsKept)
{
    QNTest::TempDir dir;
    std::string earlier = EarlierDataElements();
    const std::string jpeg = "ExtraData=\"jpeg;jpe\"";
    // This list is neither the earlier shipped "jpeg;jpe" nor the present "jpeg;jpe;jfif", so it
    // counts as the user's own and must not be extended.
    earlier.replace(earlier.find(jpeg), jpeg.size(), "ExtraData=\"jpeg\"");
    WriteFile(dir / "QNDataElements.xml", earlier);
    QString error;
    const QStringList done = DataElementOptionUpdate::AddMissingFormats(
        Q(QNTest::ShippedProfileDir() / "QNDataElements.xml"), Q(dir / "QNDataElements.xml"), &error);
    EXPECT_FALSE(done.contains("MetadataTechnicalFormat/image/jpeg extensions"));
    // The closing quote matters: "jpeg;jpe;jfif" also begins with jpeg but does not match this
    // text.
    EXPECT_NE(ReadFile(dir / "QNDataElements.xml").find("ExtraData=\"jpeg\""), std::string::npos);
}

TEST(DataElementOptionUpdate, TheProfileUpdateBringsTheFormatsAndAnUnreadableFileIsAnError)
{
    QNTest::TempDir dir;
    QNTest::CopyShippedProfile(dir.Path());
    // The other files of the profile stay as shipped, so only the data-element file is behind.
    WriteFile(dir / "QNDataElements.xml", EarlierDataElements());
    const ProfileUpdate::Result r = ProfileUpdate::Update(Q(QNTest::ShippedProfileDir()), Q(dir.Path()));
    EXPECT_TRUE(r.Ok()) << r.errors.join(QLatin1Char('\n')).toStdString();
    // The profile update puts the file name before the key, unlike the list that AddMissingFormats
    // returns by itself.
    EXPECT_TRUE(r.keysAdded.contains("QNDataElements.xml: MetadataTechnicalFormat/image/webp"));
    // Equal to the last byte: the added options must land in the shipped order and with the
    // shipped indentation, not just be present.
    EXPECT_EQ(ReadFile(dir / "QNDataElements.xml"), ReadFile(QNTest::ShippedProfileDir() / "QNDataElements.xml"));

    // Cut inside a tag, so it cannot be parsed as XML. The update has to report an error and leave
    // these bytes as they are.
    WriteFile(dir / "QNDataElements.xml", "<DataElements><Enumerations><Option");
    const ProfileUpdate::Result broken = ProfileUpdate::Update(Q(QNTest::ShippedProfileDir()), Q(dir.Path()));
    EXPECT_FALSE(broken.Ok());
    EXPECT_EQ(ReadFile(dir / "QNDataElements.xml"), "<DataElements><Enumerations><Option");
}
