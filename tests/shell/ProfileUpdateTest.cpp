// Keeping an existing profile in step with the shipped one.

#include "support/TestSupport.h"
#include "app/ProfileUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using QNTest::ReadFile;
using QNTest::WriteFile;

// Checks on files in temporary folders how an older profile catches up with the shipped one. The
// first two tests merge single XML files through AddMissingKeys, which returns the added keys as
// section/name and reports failure through the error string. The last runs Update over a whole
// profile folder and reads its lists of copied files, refreshed files and added keys. Each test
// compares file contents afterwards, and the two that merge successfully run the same call again
// to show that a second pass finds nothing to do.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

const char* const Shipped = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<Configuration>
  <Integers>
    <A>1</A>
    <B>2</B>
  </Integers>
  <Strings>
    <S>shipped</S>
    <Empty/>
  </Strings>
  <Rectangles>
    <R X1="1" Y1="2" X2="3" Y2="4"/>
  </Rectangles>
</Configuration>
)";

TEST(ProfileUpdate, MissingKeysAreAddedWithTheirShippedTextAndNothingElseChanges)
{
    QNTest::TempDir dir;
    WriteFile(dir / "shipped.xml", Shipped);
    WriteFile(dir / "mine.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<!-- mine -->
<Configuration>
  <Integers>
    <B>20</B>
  </Integers>
  <Strings/>
</Configuration>
)");
    QString error;
    const QStringList added = ProfileUpdate::AddMissingKeys(Q(dir / "shipped.xml"), Q(dir / "mine.xml"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Shipped order, without Integers/B: the key exists in the target, so its differing value 20
    // does not count as missing.
    EXPECT_EQ(added, (QStringList{"Integers/A", "Strings/S", "Strings/Empty", "Rectangles/R"}));
    // The whole text is compared, so layout counts too: A lands after the existing B, the
    // self-closed Strings is opened up, Rectangles is created with its attributes, and the comment
    // before the root survives.
    EXPECT_EQ(ReadFile(dir / "mine.xml"), R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<!-- mine -->
<Configuration>
  <Integers>
    <B>20</B>
    <A>1</A>
  </Integers>
  <Strings>
    <S>shipped</S>
    <Empty/>
  </Strings>
  <Rectangles>
    <R X1="1" Y1="2" X2="3" Y2="4"/>
  </Rectangles>
</Configuration>
)");

    // Up to date: nothing added, the file is not written.
    const auto written = fs::last_write_time(dir / "mine.xml");
    EXPECT_TRUE(ProfileUpdate::AddMissingKeys(Q(dir / "shipped.xml"), Q(dir / "mine.xml"), &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(fs::last_write_time(dir / "mine.xml"), written);
}

TEST(ProfileUpdate, UnreadableOrForeignTargetIsLeftAlone)
{
    QNTest::TempDir dir;
    WriteFile(dir / "shipped.xml", Shipped);
    // In turn: mismatched tags, well-formed XML with another root element, and an empty file.
    const std::string cases[] = {"<Configuration><Integers></Configuration>", "<User><Integers/></User>", ""};
    for (const std::string& text : cases) {
        WriteFile(dir / "mine.xml", text);
        QString error;
        EXPECT_TRUE(ProfileUpdate::AddMissingKeys(Q(dir / "shipped.xml"), Q(dir / "mine.xml"), &error).isEmpty());
        EXPECT_FALSE(error.isEmpty()) << text;
        EXPECT_EQ(ReadFile(dir / "mine.xml"), text);
    }
}

TEST(ProfileUpdate, ShippedProfileIsKeptInStepWithoutTouchingUserData)
{
    QNTest::TempDir dir;
    const fs::path profile = dir / "profile";
    const fs::path help = dir / "help";
    fs::create_directories(profile);
    fs::create_directories(help);
    WriteFile(help / "help.htm", "<html>help</html>");
    QNTest::CopyShippedProfile(profile);
    WriteFile(profile / "catalogue.db", "the user's catalogue");
    WriteFile(profile / "QNUIStrings.xml", "old labels");
    fs::remove(profile / "QNUser.xsd");
    std::string user = ReadFile(profile / "QNUser.xml");
    // The lengths 32 and 45 are those of the searched texts. Both must occur literally in the
    // shipped file, since replace throws std::out_of_range when find returns npos.
    user.replace(user.find("<UpdateCheck>false</UpdateCheck>"), 32, "<UpdateCheck>true</UpdateCheck>");
    user.replace(user.find("<UpdateCheckInterval>15</UpdateCheckInterval>"), 45, "");
    WriteFile(profile / "QNUser.xml", user);
    // A comment after the root makes the file differ from the shipped one, so a refresh would show
    // up as lost text.
    std::string elements = ReadFile(profile / "QNDataElements.xml") + "<!-- user's additions -->";
    WriteFile(profile / "QNDataElements.xml", elements);

    const ProfileUpdate::Result r = ProfileUpdate::Update(Q(QNTest::ShippedProfileDir()), Q(profile), Q(help));
    EXPECT_TRUE(r.Ok()) << r.errors.join("; ").toStdString();
    EXPECT_EQ(r.copied, (QStringList{"QNUser.xsd", "help/help.htm"}));
    // The label file is replaced whole, unlike QNUser.xml, where the user's changed value stays
    // and just the removed key returns.
    EXPECT_EQ(r.refreshed, QStringList{"QNUIStrings.xml"});
    EXPECT_EQ(r.keysAdded, QStringList{"QNUser.xml: Integers/UpdateCheckInterval"});
    EXPECT_EQ(ReadFile(profile / "catalogue.db"), "the user's catalogue");
    EXPECT_EQ(ReadFile(profile / "QNDataElements.xml"), elements);
    EXPECT_EQ(ReadFile(profile / "QNUIStrings.xml"), ReadFile(QNTest::ShippedProfileDir() / "QNUIStrings.xml"));
    const std::string merged = ReadFile(profile / "QNUser.xml");
    EXPECT_NE(merged.find("<UpdateCheck>true</UpdateCheck>"), std::string::npos);
    EXPECT_NE(merged.find("<UpdateCheckInterval>15</UpdateCheckInterval>"), std::string::npos);

    const ProfileUpdate::Result again = ProfileUpdate::Update(Q(QNTest::ShippedProfileDir()), Q(profile), Q(help));
    EXPECT_TRUE(again.copied.isEmpty() && again.refreshed.isEmpty() && again.keysAdded.isEmpty());
}

} // namespace
