// Re-import under failures: the storage switch is one transaction, the files follow its
// commit, and no file of another entry is replaced or removed.

#include "FileHelpersFixture.h"

#include "model/elements/PersonElement.h"
#include "database/DatabaseTransaction.h"
#include "files/ImageFileHelpers.h"
#include "model/records/Limit.h"
#include "support/HeldReader.h"
#include "support/MemoryAgainstRows.h"
#include "support/ShortBusyTimeout.h"

#include <set>

namespace FileHelpersTest {

namespace {

class Reimport : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        disc = Dir() / "disc";
        volume = AddStorage(disc, "Disc");
    }

    // A picture on the disc with its file and its preview in the repository.
    Image* OnDisc(const std::string& name)
    {
        Image* image = InsertImage(volume, name);
        WritePicture(disc / name, 64, 48);
        const std::string preview = DisplayImagePath(image);
        EXPECT_TRUE(fs::exists(preview));
        return image;
    }

    fs::path Target(const Image* image) const
    {
        return Repository() / ("image" + std::to_string(image->GetImageId()) + ".jpg");
    }

    std::set<std::string> RepositoryNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Repository()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The picture is where the catalogue says it is, in memory as on disk: on the disc under
    // its name, its file and preview there, nothing of it in the repository but the preview.
    void ExpectOnDisc(Image* image, const std::string& name, const std::string& bytes)
    {
        EXPECT_EQ(image->GetStorage(), volume);
        EXPECT_EQ(image->GetRecord()->GetStorageId(), volume->GetStorageId());
        EXPECT_EQ(image->GetRecord()->GetOverspillFileName(), name);
        EXPECT_EQ(StorageIdInCatalogue(image), std::to_string(volume->GetStorageId()));
        EXPECT_EQ(Value("SELECT overspillFileName FROM QNImage WHERE imageId = " +
                        std::to_string(image->GetImageId())),
                  name);
        EXPECT_TRUE(QNTest::ReadFile(disc / name) == bytes);
        EXPECT_EQ(ImageFilePath(image, false), (disc / name).generic_string());
        EXPECT_EQ(RepositoryNames(), std::set<std::string>{fs::path(image->GetPreviewPath())
                                                                .filename()
                                                                .string()});
    }

    fs::path disc;
    Storage* volume = nullptr;
};

TEST_F(Reimport, FailedStorageSwitchLeavesThePictureWhereTheCatalogueSaysItIs)
{
    // Each trigger refuses one statement of the switch after the storage id was written: the
    // record's own row, or the row of an element edit that waited for the save.
    struct Case {
        const char* what;
        const char* trigger;
        bool editedElement;
    } cases[] = {
        {"record", "BEFORE UPDATE ON QNImage WHEN OLD.storageId = 1", false},
        {"element", "BEFORE UPDATE ON QNPersonElement", true},
    };
    for (const Case& c : cases) {
        Image* image = OnDisc(std::string(c.what) + ".jpg");
        PersonElement* person = nullptr;
        if (c.editedElement) {
            LanguageDefinition* en = XercesDataElementManager::Instance().LanguageByLocale("en");
            PersonElement value;
            value.AddLanguage(en);
            value.SetName(en, "Ann");
            person = image->AddOrUpdatePersonElement(value, nullptr);
            ASSERT_NE(person, nullptr);
            value.SetName(en, "Anna");
            ASSERT_EQ(image->AddOrUpdatePersonElement(value, person), person);
            ASSERT_TRUE(image->IsDirty());
        }
        const std::string name = image->GetRecord()->GetOverspillFileName();
        const std::string bytes = QNTest::ReadFile(disc / name);
        Exec(std::string("CREATE TRIGGER refuse ") + c.trigger +
             " BEGIN SELECT RAISE(ABORT, 'refused'); END");

        EXPECT_NE(CodeOf([&] { ReimportImage(image); }), 0) << c.what;
        ExpectOnDisc(image, name, bytes);
        EXPECT_FALSE(image->GetRecord()->IsDirty()) << c.what;
        // The edit is kept, unstored, for the next save.
        EXPECT_EQ(image->IsDirty(), c.editedElement) << c.what;
        EXPECT_EQ(DisplayImagePath(image), (disc / name).generic_string()) << c.what;

        // Once the catalogue takes it, the same picture comes in whole.
        Exec("DROP TRIGGER refuse");
        ASSERT_TRUE(ReimportImage(image)) << c.what;
        EXPECT_EQ(StorageIdInCatalogue(image), "1");
        EXPECT_TRUE(QNTest::ReadFile(Target(image)) == bytes);
        EXPECT_FALSE(fs::exists(disc / name));
        EXPECT_FALSE(image->IsDirty());
        if (person) {
            EXPECT_EQ(Value("SELECT name FROM QNPersonElement WHERE elementId = " +
                            std::to_string(person->GetElementId())),
                      "Anna");
        }
        fs::remove(Target(image));
    }
}

TEST_F(Reimport, OldFileAndPreviewGoOnlyWhenTheOutermostTransactionCommits)
{
    Image* image = OnDisc("beach.jpg");
    const std::string preview = image->GetPreviewPath();
    {
        DatabaseTransaction outer;
        ASSERT_TRUE(ReimportImage(image));
        EXPECT_TRUE(fs::exists(Target(image)));
        EXPECT_TRUE(fs::exists(disc / "beach.jpg"));
        EXPECT_TRUE(fs::exists(preview));
        outer.Commit();
    }
    EXPECT_FALSE(fs::exists(disc / "beach.jpg"));
    EXPECT_FALSE(fs::exists(preview));
    EXPECT_EQ(RepositoryNames(), std::set<std::string>{Target(image).filename().string()});
    EXPECT_EQ(StorageIdInCatalogue(image), "1");
}

TEST_F(Reimport, LinksAtTheTemporaryNameAreNotWrittenThrough)
{
    Image* image = OnDisc("beach.jpg");
    const std::string bytes = QNTest::ReadFile(disc / "beach.jpg");
    QNTest::WriteFile(Dir() / "elsewhere.txt", "keep");
    const std::string temporary = Target(image).string() + ".copying";
    fs::create_symlink(Dir() / "elsewhere.txt", temporary);
    fs::create_symlink(Dir() / "made-through-link.txt", temporary + "1");

    ASSERT_TRUE(ReimportImage(image));
    EXPECT_TRUE(QNTest::ReadFile(Target(image)) == bytes);
    EXPECT_EQ(QNTest::ReadFile(Dir() / "elsewhere.txt"), "keep");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Dir() / "made-through-link.txt")));
    EXPECT_TRUE(fs::is_symlink(temporary));
    EXPECT_TRUE(fs::is_symlink(temporary + "1"));
}

TEST_F(Reimport, WhatLiesAtTheRepositoryName)
{
    // A file no entry names (left by an attempt that ended with the program) and a link are
    // replaced whole; the link's destination is untouched.
    QNTest::WriteFile(Dir() / "elsewhere.txt", "keep");
    for (bool link : {false, true}) {
        Image* image = OnDisc(link ? "link.jpg" : "stale.jpg");
        const std::string bytes = QNTest::ReadFile(disc / (link ? "link.jpg" : "stale.jpg"));
        if (link)
            fs::create_symlink(Dir() / "elsewhere.txt", Target(image));
        else
            QNTest::WriteFile(Target(image), "left over");
        ASSERT_TRUE(ReimportImage(image)) << link;
        EXPECT_FALSE(fs::is_symlink(Target(image)));
        EXPECT_TRUE(QNTest::ReadFile(Target(image)) == bytes) << link;
    }
    EXPECT_EQ(QNTest::ReadFile(Dir() / "elsewhere.txt"), "keep");
}

TEST_F(Reimport, AnotherEntrysFileIsNeitherReplacedNorRemoved)
{
    // Another volume whose folder is the repository holds a picture under the name that the
    // re-imported one would take there.
    Image* image = OnDisc("beach.jpg");
    const std::string bytes = QNTest::ReadFile(disc / "beach.jpg");
    Storage* sameFolder = AddStorage(Repository(), "Repository as a volume");
    InsertImage(sameFolder, Target(image).filename().string());
    QNTest::WriteFile(Target(image), "the other picture");

    std::string reason;
    EXPECT_FALSE(ReimportImage(image, &reason));
    EXPECT_NE(reason.find("another picture"), std::string::npos) << reason;
    EXPECT_EQ(QNTest::ReadFile(Target(image)), "the other picture");
    EXPECT_EQ(image->GetStorage(), volume);
    EXPECT_EQ(StorageIdInCatalogue(image), std::to_string(volume->GetStorageId()));
    EXPECT_TRUE(QNTest::ReadFile(disc / "beach.jpg") == bytes);

    // Two entries name one file on the disc: the one brought in leaves it to the other.
    Image* first = OnDisc("shared.jpg");
    Image* second = InsertImage(volume, "shared.jpg");
    const std::string shared = QNTest::ReadFile(disc / "shared.jpg");
    ASSERT_TRUE(ReimportImage(first, &reason)) << reason;
    EXPECT_TRUE(QNTest::ReadFile(Target(first)) == shared);
    EXPECT_TRUE(QNTest::ReadFile(disc / "shared.jpg") == shared);
    EXPECT_EQ(ImageFilePath(second, false), (disc / "shared.jpg").generic_string());

    // Once it is the only one, its file goes with it.
    ASSERT_TRUE(ReimportImage(second, &reason)) << reason;
    EXPECT_FALSE(fs::exists(disc / "shared.jpg"));
    EXPECT_TRUE(QNTest::ReadFile(Target(second)) == shared);
}

// Another program's read transaction makes the switch's commit fail. The children that were
// still dirty were stored inside it: they lose their ids again, and the picture is back on its
// volume in memory without asking the catalogue, as it is in the rows.
TEST_F(Reimport, ACommitThatAReaderBlocksLeavesThePictureOnItsVolume)
{
    Image* image = OnDisc("beach.jpg");
    const std::string bytes = QNTest::ReadFile(disc / "beach.jpg");
    // A limit whose store failed waits, dirty and without id, for the picture's next save.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON QNLimit BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Limit* limit = nullptr;
    try {
        limit = image->AddLimit(Limit());
    } catch (const QNException&) {
    }
    Exec("DROP TRIGGER refuse");
    ASSERT_EQ(image->GetLimits().size(), 1u);
    limit = image->GetLimits().front();
    ASSERT_EQ(limit->GetLimitId(), -1);
    ASSERT_TRUE(limit->IsDirty());

    QNTest::ShortBusyTimeout timeout;
    {
        QNTest::HeldReader reader(Database::ReadSetting("DatabasePath"));
        EXPECT_NE(CodeOf([&] { ReimportImage(image); }), 0);
    }
    ExpectOnDisc(image, "beach.jpg", bytes);
    EXPECT_EQ(limit->GetLimitId(), -1);
    EXPECT_TRUE(limit->IsDirty());
    EXPECT_EQ(QNTest::MemoryAgainstRows({image}), "");

    // Another picture's limit takes the id the rolled back row had; then the re-import goes
    // through and stores the waiting limit with an id of its own.
    Image* other = OnDisc("other.jpg");
    Limit* otherLimit = other->AddLimit(Limit());
    ASSERT_TRUE(ReimportImage(image));
    EXPECT_GT(limit->GetLimitId(), 0);
    EXPECT_NE(limit->GetLimitId(), otherLimit->GetLimitId());
    EXPECT_EQ(QNTest::MemoryAgainstRows({image, other}), "");
}

} // namespace

} // namespace FileHelpersTest
