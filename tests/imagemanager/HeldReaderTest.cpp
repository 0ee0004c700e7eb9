// Operations while another program holds a read transaction on the catalogue: every commit
// waits the busy timeout and fails. After each operation the objects in memory must say what
// the rows say: no id whose row rolled back, no child that left or joined a picture only in
// memory, no storage that exists only here.

#include "ImageManagerFixture.h"

#include "model/records/Group.h"
#include "model/records/Limit.h"
#include "model/elements/PersonElement.h"
#include "model/records/Usage.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "../support/HeldReader.h"
#include "../support/MemoryAgainstRows.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace ImageManagerTest {

namespace {

class HeldReaderTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        m_timeout = SQLiteDatabase::BusyTimeout();
        SQLiteDatabase::SetBusyTimeout(20); // applies to the connection that SetUp opens
        CatalogueTest::SetUp();
    }
    void TearDown() override
    {
        CatalogueTest::TearDown();
        SQLiteDatabase::SetBusyTimeout(m_timeout);
    }

    static std::string CataloguePath() { return Database::ReadSetting("DatabasePath"); }

    PersonElement Person(const std::string& name)
    {
        PersonElement person;
        person.AddLanguage(Language("en"));
        person.SetName(Language("en"), name);
        return person;
    }

    // A stored picture with a stored person element, limit and usage.
    Image* StoredPicture(const std::string& name)
    {
        Image* image = InsertImage();
        image->AddOrUpdatePersonElement(Person(name), nullptr);
        image->AddLimit(Limit());
        image->AddUsage(Usage());
        return image;
    }

    // Runs the operation while the reader holds its transaction; answers whether it failed.
    static bool FailsUnderReader(const std::function<void()>& operation)
    {
        QNTest::HeldReader reader(CataloguePath());
        try {
            operation();
        } catch (const QNException&) {
            return true;
        }
        return false;
    }

    std::string Differences(const std::vector<Image*>& images)
    {
        return QNTest::MemoryAgainstRows(images);
    }

private:
    int m_timeout = 0;
};

} // namespace

// Elements, limits and usages added to several pictures in one transaction: its failed commit
// takes them all out again; the next new element of another picture then gets an id that no
// object in memory holds.
TEST_F(HeldReaderTest, ChildrenAddedToSeveralPicturesLeaveThemWhenTheCommitFails)
{
    std::vector<Image*> images{StoredPicture("a"), StoredPicture("b"), StoredPicture("c")};
    ASSERT_EQ(Differences(images), "");
    EXPECT_TRUE(FailsUnderReader([&] {
        DatabaseTransaction transaction;
        for (Image* image : images) {
            image->AddOrUpdatePersonElement(Person("new"), nullptr);
            image->AddLimit(Limit());
            image->AddUsage(Usage());
        }
        transaction.Commit();
    }));
    EXPECT_EQ(Differences(images), "");
    for (Image* image : images) {
        EXPECT_EQ(image->GetPersonElements().size(), 1u);
        EXPECT_EQ(image->GetLimits().size(), 1u);
        EXPECT_EQ(image->GetUsages().size(), 1u);
        EXPECT_FALSE(image->IsDirty());
    }

    // The ids the rolled back rows had go to the next rows; nobody else claims them.
    Image* other = StoredPicture("other");
    other->AddOrUpdatePersonElement(Person("second"), nullptr);
    images.push_back(other);
    EXPECT_EQ(Differences(images), "");
}

// A child whose rows were deleted inside a transaction that rolls back is back in its picture,
// and so are links added or removed in it.
TEST_F(HeldReaderTest, RemovalsAndLinksComeBackWithTheRows)
{
    Image* image = StoredPicture("a");
    Group* kept = Manager().NewGroup();
    kept->SetName("kept");
    Manager().SaveGroupIfDirty(kept);
    Group* added = Manager().NewGroup();
    added->SetName("added");
    Manager().SaveGroupIfDirty(added);
    ASSERT_TRUE(image->AddGroup(kept));
    PersonElement* person = image->GetPersonElements().at(0);
    Limit* limit = image->GetLimits().at(0);
    const long personId = person->GetElementId();

    EXPECT_TRUE(FailsUnderReader([&] {
        DatabaseTransaction transaction;
        image->RemoveElement(person);
        image->RemoveLimit(limit);
        EXPECT_TRUE(image->GetPersonElements().empty());
        image->RemoveGroup(kept);
        image->AddGroup(added);
        transaction.Commit();
    }));
    EXPECT_EQ(Differences({image}), "");
    ASSERT_EQ(image->GetPersonElements().size(), 1u);
    EXPECT_EQ(image->GetPersonElements()[0], person);
    EXPECT_EQ(person->GetElementId(), personId);
    EXPECT_EQ(image->GetLimits(), (std::vector<Limit*>{limit}));
    EXPECT_EQ(image->GetGroups(), (std::vector<Group*>{kept}));

    // Without a reader the same removal goes through.
    image->RemoveElement(person);
    EXPECT_TRUE(image->GetPersonElements().empty());
    EXPECT_EQ(Differences({image}), "");
}

// A picture whose insert rolls back with an enclosing transaction leaves the cache; its
// record has no id; the next picture takes the id without meeting it.
TEST_F(HeldReaderTest, AnInsertThatRollsBackLeavesNoPictureBehind)
{
    Image* image = Manager().CreateImage();
    image->GetRecord()->SetFormat(Format(1));
    image->SetStorage(Manager().GetStorageById(1));
    image->AddLimit(Limit());
    long id = -1;
    EXPECT_TRUE(FailsUnderReader([&] {
        DatabaseTransaction transaction;
        Manager().InsertNewImage(image);
        id = image->GetImageId();
        transaction.Commit();
    }));
    ASSERT_GT(id, 0);
    EXPECT_EQ(image->GetImageId(), -1);
    EXPECT_TRUE(image->GetRecord()->IsDirty());
    EXPECT_EQ(image->GetLimits().at(0)->GetLimitId(), -1);
    EXPECT_EQ(Differences({image}), "");

    Image* next = InsertImage();
    EXPECT_EQ(next->GetImageId(), id);
    EXPECT_EQ(Manager().GetImageById(id), next);
    EXPECT_EQ(Differences({image, next}), "");
}

// Edits saved on their own: the failed save leaves them dirty for the next one.
TEST_F(HeldReaderTest, AFailedSaveKeepsTheEditsForTheNextSave)
{
    Image* image = StoredPicture("a");
    image->GetRecord()->SetCamera("camera");
    PersonElement* person = image->GetPersonElements().at(0);
    person->SetName(Language("en"), "changed");
    person->SetDirty(true);
    image->GetLimits().at(0)->SetDescription("described");
    image->GetLimits().at(0)->SetDirty(true);
    EXPECT_TRUE(FailsUnderReader([&] { image->Save(); }));
    EXPECT_TRUE(image->GetRecord()->IsDirty());
    EXPECT_TRUE(person->IsDirty());
    EXPECT_TRUE(image->GetLimits().at(0)->IsDirty());
    EXPECT_EQ(Differences({image}), "");

    image->Save();
    EXPECT_FALSE(image->IsDirty());
    const std::string id = std::to_string(image->GetImageId());
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = " + id), "camera");
    EXPECT_EQ(Value("SELECT description FROM QNLimit WHERE imageId = " + id), "described");
}

// A picture moved onto a new storage in one transaction (the overspill export's put-back): the
// failed commit puts it back on its storage, and the new storage leaves the manager with its
// id, so that the next storage's id is nobody else's.
TEST_F(HeldReaderTest, ANewStorageOfAFailedMoveLeavesTheManager)
{
    Image* image = StoredPicture("a");
    image->GetRecord()->SetOverspillFileName("");
    Storage* created = nullptr;
    ImageRecord* record = image->GetRecord();
    EXPECT_TRUE(FailsUnderReader([&] {
        DatabaseTransaction transaction;
        // What the caller itself changed in the record it puts back (the export does so).
        transaction.OnRollBack([record] {
            record->SetOverspillFileName("");
            record->SetStorageId(1);
            record->SetDirty(false);
        });
        created = Manager().NewStorage();
        created->SetPath((Dir() / "volume").string());
        created->SetVolumeName("Disc");
        Manager().SaveStorageIfDirty(created);
        image->GetRecord()->SetStorageId(created->GetStorageId());
        image->GetRecord()->SetOverspillFileName("a.jpg");
        image->Save();
        image->SetStorage(created);
        transaction.Commit();
    }));
    EXPECT_EQ(created->GetStorageId(), -1);
    EXPECT_EQ(Manager().GetStorageByPathAndName((Dir() / "volume").string(), "Disc"), nullptr);
    EXPECT_FALSE(Manager().StorageNameExists("Disc"));
    EXPECT_EQ(image->GetStorage(), Manager().GetStorageById(1));
    EXPECT_FALSE(image->IsDirty());
    EXPECT_EQ(Differences({image}), "");

    Storage* next = AddStorage(Dir() / "other", "Other disc");
    EXPECT_GT(next->GetStorageId(), 1);
    EXPECT_EQ(Differences({image}), "");
}

// A delete that fails leaves the picture whole, cached and in the catalogue; without the
// reader the same object deletes everything, the storage it alone held included.
TEST_F(HeldReaderTest, AFailedDeleteLeavesThePictureWhole)
{
    const fs::path folder = Dir() / "volume";
    Storage* volume = AddStorage(folder, "Disc 1");
    Image* image = InsertImage(1, volume);
    image->GetRecord()->SetOverspillFileName("a.jpg");
    image->AddOrUpdatePersonElement(Person("a"), nullptr);
    image->Save();
    const long id = image->GetImageId();
    EXPECT_TRUE(FailsUnderReader([&] { Manager().DeleteImage(id, false); }));
    EXPECT_EQ(Manager().GetImageById(id), image);
    ASSERT_NE(image->GetRecord(), nullptr);
    EXPECT_EQ(image->GetStorage(), volume);
    EXPECT_EQ(Differences({image}), "");

    Manager().DeleteImage(id, false);
    EXPECT_EQ(CountRows("QNImage") + CountRows("QNElement"), 0);
    EXPECT_FALSE(Manager().StorageNameExists("Disc 1"));
    EXPECT_EQ(Differences({}), "");
}

} // namespace ImageManagerTest
