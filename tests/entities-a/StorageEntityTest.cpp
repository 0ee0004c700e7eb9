/*
 * Checks that storage records survive the way into the database and back, and that the links
 * between pictures and storages are read, changed and counted correctly. Tests fill an entity from
 * a small set of values, save it, and compare either a second entity or the raw rows. The
 * catalogue starts with one storage, the repository with id 1, and several expected ids and counts
 * include it. Pictures are inserted with plain SQL, so only the storage entity is under test.
 */
#include "EntitiesFixture.h"

#include "database/StorageEntity.h"
#include "database/entities/SQLiteStorageEntity.h"

#include <memory>
#include <typeinfo>

using namespace EntitiesTest;

namespace {

// Path that failures of the storage entity must report, compared together with the line numbers in
// the last failure test.
const char* const kSource = "common/source/database/entities/SQLiteStorageEntity";

// Everything a storage row holds except its id; filled by position in the cases below.
struct StorageValues {
    const char* volumeName;
    const char* path;
    bool fixedMedia;
    bool writableMedia;
};

void Fill(Storage& s, const StorageValues& v)
{
    s.SetVolumeName(v.volumeName);
    s.SetPath(v.path);
    s.SetFixedMedia(v.fixedMedia);
    s.SetWritableMedia(v.writableMedia);
}

// Leaves out the id and the dirty flag, which the tests check separately because they differ
// between loaded, unsaved and failed records.
void ExpectValues(const Storage& s, const StorageValues& v)
{
    EXPECT_EQ(s.GetVolumeName(), v.volumeName);
    EXPECT_EQ(s.GetPath(), v.path);
    EXPECT_EQ(s.GetFixedMedia(), v.fixedMedia);
    EXPECT_EQ(s.GetWritableMedia(), v.writableMedia);
}

} // namespace

class StorageEntityTest : public Catalogue {};

TEST_F(StorageEntityTest, EveryColumnRoundTrips)
{
    const StorageValues cases[] = {
        {"Disc 1", "/media/disc1", false, false},
        {"O'Brien's \"backup\"", "/mnt/it's here/%d %q", true, false},
        {"Zürich ünd 東京", "", false, true},
        {"", "/", true, true},
    };
    for (const StorageValues& v : cases) {
        SCOPED_TRACE(v.volumeName);
        SQLiteStorageEntity saved;
        Fill(saved, v);
        saved.Save();
        ASSERT_TRUE(saved.IsStored());
        // Id 1 is taken by the repository, so a new storage must get a higher one.
        EXPECT_GT(saved.GetStorageId(), 1);
        EXPECT_FALSE(saved.IsDirty());

        SQLiteStorageEntity loaded;
        loaded.Load(saved.GetStorageId());
        ExpectValues(loaded, v);
        EXPECT_EQ(loaded.GetStorageId(), saved.GetStorageId());
        EXPECT_FALSE(loaded.IsDirty());
    }
}

TEST_F(StorageEntityTest, FlagsAreStoredAsYAndN)
{
    SQLiteStorageEntity storage;
    Fill(storage, {"Both off", "/x", false, false});
    storage.Save();
    const std::string id = std::to_string(storage.GetStorageId());
    EXPECT_EQ(Rows("SELECT fixedMedia, writableMedia FROM QNStorage WHERE storageId = " + id), "N|N");
    // The first save inserted the row, so this one also checks how the update writes the flags,
    // and that the other flag keeps its N.
    storage.SetFixedMedia(true);
    storage.Save();
    EXPECT_EQ(Rows("SELECT fixedMedia, writableMedia FROM QNStorage WHERE storageId = " + id), "Y|N");
}

TEST_F(StorageEntityTest, SecondSaveUpdatesTheSameRow)
{
    SQLiteStorageEntity storage;
    Fill(storage, {"First", "/a", false, true});
    storage.Save();
    const long id = storage.GetStorageId();
    storage.SetVolumeName("Second");
    storage.Save();
    EXPECT_EQ(storage.GetStorageId(), id);
    // The repository and the one storage saved twice; a second insert would give 3.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage"), "2");
    EXPECT_EQ(Value("SELECT volumeName FROM QNStorage WHERE storageId = " + std::to_string(id)),
              "Second");
}

// Id 42 has no row, so the values, the id of -1 and the dirty flag must all stay as Fill left
// them.
TEST_F(StorageEntityTest, LoadOfAMissingIdLeavesTheObjectUnchanged)
{
    SQLiteStorageEntity storage;
    Fill(storage, {"Kept", "/kept", true, false});
    storage.Load(42);
    ExpectValues(storage, {"Kept", "/kept", true, false});
    EXPECT_EQ(storage.GetStorageId(), -1);
    EXPECT_TRUE(storage.IsDirty());
}

TEST_F(StorageEntityTest, LoadForImageFillsFromThePicturesStorage)
{
    // The lookup goes from the picture to its storage id and from there to the storage row:
    // picture 10 leads to storage 1.
    Sql("INSERT INTO QNImage (imageId, storageId) VALUES (10, 1)");
    SQLiteStorageEntity storage;
    storage.LoadForImage(10);
    EXPECT_EQ(storage.GetStorageId(), 1);
    EXPECT_TRUE(storage.IsRepository());
    ExpectValues(storage, {"Repository", "", true, true});

    // A picture on a storage whose row is gone, and no picture at all: unchanged.
    Sql("INSERT INTO QNImage (imageId, storageId) VALUES (11, 77)");
    SQLiteStorageEntity other;
    Fill(other, {"Mine", "/m", false, false});
    other.LoadForImage(11);
    other.LoadForImage(12);
    ExpectValues(other, {"Mine", "/m", false, false});
    EXPECT_EQ(other.GetStorageId(), -1);
}

TEST_F(StorageEntityTest, AssignImageAndCountImages)
{
    Sql("INSERT INTO QNImage (imageId, statusLabel, storageId) VALUES (1, 0, 1)");
    Sql("INSERT INTO QNImage (imageId, statusLabel, storageId) VALUES (2, 1, 1)");
    Sql("INSERT INTO QNImage (imageId, statusLabel, storageId) VALUES (5000000000, 1, 1)");

    // Without an id there is nothing to assign to. The calls answer false and -1, which differs
    // from the 0 of a stored storage without pictures, and the picture keeps its storage.
    SQLiteStorageEntity unsaved;
    EXPECT_FALSE(unsaved.AssignImage(1));
    EXPECT_EQ(unsaved.CountImages(), -1);
    EXPECT_EQ(Value("SELECT storageId FROM QNImage WHERE imageId = 1"), "1");

    SQLiteStorageEntity overspill;
    Fill(overspill, {"Overspill", "/media/o", false, true});
    overspill.Save();
    EXPECT_EQ(overspill.CountImages(), 0);
    EXPECT_TRUE(overspill.AssignImage(1));          // status 0
    EXPECT_TRUE(overspill.AssignImage(5000000000L)); // status 1, id beyond 32 bits
    EXPECT_TRUE(overspill.AssignImage(999));         // no such picture: still true
    // Three assignments succeeded but 999 matched no picture, so two count. Both statuses are
    // included.
    EXPECT_EQ(overspill.CountImages(), 2);

    SQLiteStorageEntity repository;
    repository.Load(1);
    // Of the three pictures that began in the repository, only picture 2 is left.
    EXPECT_EQ(repository.CountImages(), 1);
    EXPECT_EQ(Value("SELECT storageId FROM QNImage WHERE imageId = 5000000000"),
              std::to_string(overspill.GetStorageId()));
}

TEST_F(StorageEntityTest, RemoveDeletesOnlyTheStorageRow)
{
    SQLiteStorageEntity storage;
    Fill(storage, {"Gone", "/g", false, true});
    storage.Save();
    const std::string id = std::to_string(storage.GetStorageId());
    Sql("INSERT INTO QNImage (imageId, storageId) VALUES (3, " + id + ")");
    storage.Remove();
    EXPECT_EQ(storage.GetStorageId(), -1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage WHERE storageId = " + id), "0");
    // The picture keeps pointing to the removed storage; moving such pictures elsewhere is up to
    // the caller.
    EXPECT_EQ(Value("SELECT storageId FROM QNImage WHERE imageId = 3"), id);
    storage.Remove(); // not stored: nothing
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage"), "1");
}

TEST_F(StorageEntityTest, ReloadRereadsTheRow)
{
    SQLiteStorageEntity storage;
    storage.Reload(); // not stored: nothing
    EXPECT_EQ(storage.GetStorageId(), -1);
    Fill(storage, {"Before", "/b", false, true});
    storage.Save();
    // The row is changed behind the object's back, so the new name can only come from reading it
    // again.
    Sql("UPDATE QNStorage SET volumeName = 'After' WHERE storageId = " +
        std::to_string(storage.GetStorageId()));
    storage.Reload();
    EXPECT_EQ(storage.GetVolumeName(), "After");
}

TEST_F(StorageEntityTest, LoadAllAndNextWalkEveryRow)
{
    SQLiteStorageEntity storage;
    EXPECT_FALSE(storage.Next()); // before any listing
    SQLiteStorageEntity saved;
    Fill(saved, {"Second", "/s", false, false});
    saved.Save();

    ASSERT_TRUE(storage.LoadAll());
    EXPECT_EQ(storage.GetStorageId(), -1); // listing leaves the object alone
    ASSERT_TRUE(storage.Next());
    // The repository, with the lowest id, is expected first.
    EXPECT_EQ(storage.GetStorageId(), 1);
    ExpectValues(storage, {"Repository", "", true, true});
    ASSERT_TRUE(storage.Next());
    EXPECT_EQ(storage.GetStorageId(), saved.GetStorageId());
    ExpectValues(storage, {"Second", "/s", false, false});
    EXPECT_FALSE(storage.IsDirty());
    EXPECT_FALSE(storage.Next());
    ExpectValues(storage, {"Second", "/s", false, false}); // as the last row left it

    // An empty listing must also replace the old one, so that Next does not return rows from
    // before.
    Sql("DELETE FROM QNStorage");
    EXPECT_FALSE(storage.LoadAll());
    EXPECT_FALSE(storage.Next());
}

TEST_F(StorageEntityTest, AnUnreadableIdInAListingIsABadCast)
{
    // The shipped table cannot hold such an id; a table without the key can.
    Sql("DROP TABLE QNStorage");
    // Columns without a type make SQLite keep the text as it is given. The id '1 ' is still read
    // as 1 despite the blank, while the letter in '9x' makes it unreadable.
    Sql("CREATE TABLE QNStorage (storageId, volumeName, path, fixedMedia, writableMedia)");
    Sql("INSERT INTO QNStorage VALUES ('1 ', 'Good', '/g', 'Y', 'Y')");
    Sql("INSERT INTO QNStorage VALUES ('9x', 'Bad', '/b', 'Y', 'Y')");
    SQLiteStorageEntity storage;
    Fill(storage, {"Kept", "/k", false, false});
    // Fill left the object dirty. Clearing the flag lets the check below notice a failed listing
    // that touched the object.
    storage.SetDirty(false);
    // The ids are read while the listing is built, so the error appears here and not in Next.
    EXPECT_THROW(storage.LoadAll(), std::bad_cast);
    ExpectValues(storage, {"Kept", "/k", false, false});
    EXPECT_FALSE(storage.IsDirty());
    // The rows read before the bad one stay listed.
    ASSERT_TRUE(storage.Next());
    EXPECT_EQ(storage.GetStorageId(), 1);
    EXPECT_FALSE(storage.Next());
    ExpectValues(storage, {"Good", "/g", true, true});
}

TEST_F(StorageEntityTest, FailingStatementsReportCode16AndTheirLines)
{
    SQLiteStorageEntity stored;
    // Must run before the tables are dropped, because it gives the record the id that the later
    // calls need.
    stored.Load(1);
    SQLiteStorageEntity fresh;
    // The picture table goes first. The storage table still exists, so the three failures below
    // come from statements that use pictures.
    Sql("DROP TABLE QNImage");
    ExpectDatabaseFailure([&] { stored.LoadForImage(1); }, 16, kSource, 106);
    ExpectDatabaseFailure([&] { stored.AssignImage(1); }, 16, kSource, 171);
    ExpectDatabaseFailure([&] { stored.CountImages(); }, 16, kSource, 195);
    Sql("DROP TABLE QNStorage");
    // The numbers are lines in kSource and move with edits there. The stored record reports the
    // update at 131 and the new one the insert at 147; neither may change its id through the
    // failure.
    ExpectDatabaseFailure([&] { stored.Load(1); }, 16, kSource, 87);
    ExpectDatabaseFailure([&] { stored.Save(); }, 16, kSource, 131);
    ExpectDatabaseFailure([&] { fresh.Save(); }, 16, kSource, 147);
    ExpectDatabaseFailure([&] { stored.Remove(); }, 16, kSource, 226);
    ExpectDatabaseFailure([&] { stored.LoadAll(); }, 16, kSource, 245);
    EXPECT_EQ(stored.GetStorageId(), 1);
    EXPECT_EQ(fresh.GetStorageId(), -1);
}

TEST_F(StorageEntityTest, TheFactoryMakesTheSQLiteEntity)
{
    std::unique_ptr<StorageEntity> entity(Database::CreateStorageEntity());
    ASSERT_NE(dynamic_cast<SQLiteStorageEntity*>(entity.get()), nullptr);
    // Loading the repository through the base class shows that the calls reach the SQLite
    // implementation.
    entity->Load(1);
    EXPECT_TRUE(entity->IsRepository());
}
