// Failures while a picture is saved or deleted, or a group deleted, forced by a trigger that
// refuses one statement: the catalogue, the files and the objects in memory stay together.

#include "ImageManagerFixture.h"

#include "model/elements/CommentElement.h"
#include "model/records/Group.h"
#include "model/records/Limit.h"
#include "model/elements/PersonElement.h"
#include "model/records/Usage.h"
#include "database/DatabaseTransaction.h"

#include <algorithm>

namespace ImageManagerTest {

namespace {

class FailureTest : public CatalogueTest {
protected:
    static void Refuse(const std::string& when, const std::string& table)
    {
        Exec("CREATE TRIGGER refuse BEFORE " + when + " ON " + table +
             " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    static void Allow() { Exec("DROP TRIGGER refuse"); }

    // A stored picture with a person element, a limit, a group link, a thumbnail and its file.
    Image* FullPicture()
    {
        Image* image = InsertImage();
        PersonElement person;
        person.AddLanguage(Language("en"));
        person.SetName(Language("en"), "Ann");
        image->AddOrUpdatePersonElement(person, nullptr);
        image->AddLimit(Limit());
        Group* group = Manager().NewGroup();
        group->SetName("G");
        Manager().SaveGroupIfDirty(group);
        EXPECT_TRUE(image->AddGroup(group));
        ByteBuffer thumbnail;
        thumbnail.Assign("thumb", 5);
        Manager().StoreThumbnail(thumbnail, image->GetImageId());
        QNTest::WriteFile(image->GetFilePath(), "picture bytes");
        return image;
    }

    // The rows that belong to the picture, table by table.
    std::string RowsOf(long id)
    {
        const std::string where = "imageId = " + std::to_string(id);
        std::string rows;
        for (const char* table : {"QNImage", "QNElement", "QNLimit", "QNGroupImageLink",
                                  "QNThumbnail"})
            rows += std::string(table) + "=" + std::to_string(CountRows(table, where)) + " ";
        rows += "QNPersonElement=" + std::to_string(CountRows("QNPersonElement"));
        return rows;
    }
};

} // namespace

// A save refused at any of its statements writes nothing and leaves ids and flags as before,
// so that the next save stores everything once.
TEST_F(FailureTest, FailedSaveOfANewPictureWritesNothing)
{
    struct Case {
        const char* what;
        const char* table;
        int code;
    };
    const Case cases[] = {
        {"picture row", "QNImage", 16},
        {"element row", "QNElement", 23},
        {"comment language row", "QNCommentElement", 23},
        {"usage row (the last)", "QNUsage", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(Format(1));
        image->SetStorage(Manager().GetStorageById(1));
        CommentElement comment;
        comment.AddLanguage(Language("en"));
        comment.SetCommentText(Language("en"), "text");
        CommentElement* added = image->AddOrUpdateCommentElement(comment, nullptr);
        Limit* limit = image->AddLimit(Limit());
        Usage* usage = image->AddUsage(Usage());
        Refuse("INSERT", c.table);
        EXPECT_EQ(CodeOf([&] { Manager().InsertNewImage(image); }), c.code);
        EXPECT_EQ(CountRows("QNImage") + CountRows("QNElement") + CountRows("QNCommentElement") +
                      CountRows("QNLimit") + CountRows("QNUsage"),
                  0);
        EXPECT_EQ(image->GetImageId(), -1);
        EXPECT_TRUE(image->GetRecord()->IsDirty());
        EXPECT_EQ(added->GetElementId(), -1);
        EXPECT_FALSE(added->IsLanguageStored(Language("en")));
        EXPECT_TRUE(added->IsDirty());
        EXPECT_EQ(limit->GetLimitId(), -1);
        EXPECT_TRUE(limit->IsDirty());
        EXPECT_EQ(usage->GetUsageId(), -1);

        Allow();
        Manager().InsertNewImage(image);
        const std::string where = "imageId = " + std::to_string(image->GetImageId());
        EXPECT_EQ(CountRows("QNImage"), 1);
        EXPECT_EQ(CountRows("QNElement", where), 1);
        EXPECT_EQ(CountRows("QNCommentElement"), 1);
        EXPECT_EQ(CountRows("QNLimit", where) + CountRows("QNUsage", where), 2);
        EXPECT_FALSE(image->IsDirty());
        Manager().DeleteImage(image->GetImageId(), false);
    }
}

TEST_F(FailureTest, FailedSaveOfAStoredPictureKeepsItsEditsForTheNextSave)
{
    Image* image = FullPicture();
    const std::string id = std::to_string(image->GetImageId());
    image->GetRecord()->SetCamera("New camera");
    PersonElement* person = image->GetPersonElements().at(0);
    person->SetName(Language("en"), "Changed");
    person->SetDirty(true);
    Refuse("UPDATE", "QNPersonElement");
    EXPECT_NE(CodeOf([&] { image->Save(); }), 0);
    // The record's update went back with the element's.
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = " + id), "");
    EXPECT_TRUE(image->GetRecord()->IsDirty());
    EXPECT_TRUE(image->IsDirty());

    Allow();
    image->Save();
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = " + id), "New camera");
    EXPECT_EQ(Value("SELECT name FROM QNPersonElement"), "Changed");
    EXPECT_FALSE(image->IsDirty());
}

// A delete refused at any of its statements leaves the picture whole: its rows, its file and
// the cached object with its record, children and links; the working list keeps it.
TEST_F(FailureTest, FailedDeleteLeavesThePictureWhole)
{
    struct Case {
        const char* what;
        const char* table;
    };
    const Case cases[] = {
        {"thumbnail row (the first)", "QNThumbnail"}, {"element row", "QNElement"},
        {"language row", "QNPersonElement"},          {"limit row", "QNLimit"},
        {"link row", "QNGroupImageLink"},             {"picture row (the last)", "QNImage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = FullPicture();
        const long id = image->GetImageId();
        const fs::path file = image->GetFilePath();
        const std::string rows = RowsOf(id);
        const long elementId = image->GetPersonElements().at(0)->GetElementId();
        const long limitId = image->GetLimits().at(0)->GetLimitId();
        Manager().AddCatalogueId(id);

        Refuse("DELETE", c.table);
        EXPECT_NE(CodeOf([&] { Manager().DeleteImage(id, false); }), 0);
        EXPECT_EQ(RowsOf(id), rows);
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(Manager().GetImageById(id), image);
        ASSERT_NE(image->GetRecord(), nullptr);
        EXPECT_EQ(image->GetImageId(), id);
        ASSERT_EQ(image->GetPersonElements().size(), 1u);
        EXPECT_EQ(image->GetPersonElements()[0]->GetElementId(), elementId);
        ASSERT_EQ(image->GetLimits().size(), 1u);
        EXPECT_EQ(image->GetLimits()[0]->GetLimitId(), limitId);
        EXPECT_EQ(image->GetGroups().size(), 1u);
        const auto ids = Manager().GetCatalogueIds();
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());

        // Once allowed, the same object deletes everything.
        Allow();
        Manager().DeleteImage(id, false);
        EXPECT_EQ(RowsOf(id), "QNImage=0 QNElement=0 QNLimit=0 QNGroupImageLink=0 QNThumbnail=0 "
                              "QNPersonElement=0");
        EXPECT_FALSE(fs::exists(file));
        Manager().DeleteGroup(Manager().GetGroups().at(0));
    }
}

// Inside a transaction of the caller the file waits for the outermost commit: when that
// rolls back, the picture is back in the catalogue with its file, and it loads again.
TEST_F(FailureTest, FilesGoOnlyAfterTheOutermostCommit)
{
    Image* image = FullPicture();
    const long id = image->GetImageId();
    const fs::path file = image->GetFilePath();
    const std::string rows = RowsOf(id);
    {
        DatabaseTransaction caller;
        Manager().DeleteImage(id, false);
        EXPECT_TRUE(fs::exists(file));
    } // not committed
    EXPECT_EQ(RowsOf(id), rows);
    EXPECT_TRUE(fs::exists(file));
    Image* again = Manager().GetImageById(id);
    ASSERT_NE(again->GetRecord(), nullptr);
    EXPECT_EQ(again->GetImageId(), id);
    EXPECT_EQ(again->GetPersonElements().size(), 1u);

    {
        DatabaseTransaction caller;
        Manager().DeleteImage(id, false);
        EXPECT_TRUE(fs::exists(file));
        caller.Commit();
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FailureTest, FailedGroupDeleteKeepsTheGroupEverywhere)
{
    Image* image = FullPicture();
    Group* group = image->GetGroups().at(0);
    const long groupId = group->GetGroupId();
    Refuse("DELETE", "QNGroup");
    EXPECT_NE(CodeOf([&] { Manager().DeleteGroup(group); }), 0);
    EXPECT_EQ(group->GetGroupId(), groupId);
    EXPECT_EQ(Manager().GetGroupById(groupId), group);
    EXPECT_EQ(image->GetGroups(), (std::vector<Group*>{group}));
    EXPECT_EQ(CountRows("QNGroupImageLink"), 1);
    EXPECT_EQ(CountRows("QNGroup"), 1);

    Allow();
    Manager().DeleteGroup(group);
    EXPECT_TRUE(image->GetGroups().empty());
    EXPECT_EQ(CountRows("QNGroupImageLink") + CountRows("QNGroup"), 0);
}

// The overspill storage that the deleted picture alone held goes in the picture's transaction:
// a refusal keeps picture and storage whole (it used to come after the commit, so that the
// delete that had succeeded was reported as failed, the cached picture kept no record and the
// empty storage row kept its volume name taken).
TEST_F(FailureTest, TheLastPicturesStorageGoesWithItOrNotAtAll)
{
    const fs::path folder = Dir() / "volume";
    Storage* volume = AddStorage(folder, "Disc 1");
    const long storageId = volume->GetStorageId();
    Image* image = InsertImage(1, volume);
    image->GetRecord()->SetOverspillFileName("a.jpg");
    image->Save();
    const long id = image->GetImageId();
    QNTest::WriteFile(folder / "a.jpg", "picture bytes");

    Refuse("DELETE", "QNStorage");
    EXPECT_NE(CodeOf([&] { Manager().DeleteImage(id, true); }), 0);
    EXPECT_EQ(Manager().GetImageById(id), image);
    ASSERT_NE(image->GetRecord(), nullptr);
    EXPECT_EQ(image->GetImageId(), id);
    EXPECT_EQ(image->GetStorage(), volume);
    EXPECT_EQ(CountRows("QNImage", "imageId = " + std::to_string(id)), 1);
    EXPECT_EQ(volume->GetStorageId(), storageId);
    EXPECT_EQ(Manager().GetStorageById(storageId), volume);
    EXPECT_TRUE(fs::exists(folder / "a.jpg"));

    Allow();
    Manager().DeleteImage(id, true);
    EXPECT_EQ(CountRows("QNImage") + CountRows("QNStorage", "storageId = " + std::to_string(storageId)), 0);
    EXPECT_EQ(Manager().GetStorageById(storageId), nullptr);
    EXPECT_FALSE(Manager().StorageNameExists("Disc 1"));
    EXPECT_FALSE(fs::exists(folder / "a.jpg"));
}

// A storage without row cannot be assigned: the picture would name storage -1.
TEST_F(FailureTest, AStorageWithoutRowIsRefused)
{
    Image* image = InsertImage();
    Storage* unstored = Manager().NewStorage();
    unstored->SetPath((Dir() / "volume").string());
    EXPECT_EQ(CodeOf([&] { image->SetStorage(unstored); }), 74);
    EXPECT_EQ(image->GetStorage(), Manager().GetStorageById(1));
    EXPECT_EQ(image->GetRecord()->GetStorageId(), 1);
    EXPECT_FALSE(image->GetRecord()->IsDirty());
    EXPECT_EQ(Value("SELECT storageId FROM QNImage WHERE imageId = " +
                    std::to_string(image->GetImageId())),
              "1");
    EXPECT_TRUE(Manager().DiscardUnstoredStorage(unstored));
}

} // namespace ImageManagerTest
