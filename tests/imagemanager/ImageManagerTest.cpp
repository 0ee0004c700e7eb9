// The manager: the cache, the tray's batches, the catalogue working list, file locations,
// removal of pictures with their files, groups, storages, thumbnails and statistics.

#include "ImageManagerFixture.h"

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/records/Author.h"
#include "model/records/Group.h"
#include "model/records/Limit.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "core/ProcessObjects.h"
#include "core/RemovalNote.h"
#include "database/DatabaseTransaction.h"
#include "model/search/Search.h"
#include "model/records/Usage.h"

#include <cstring>
#include <functional>
#include <thread>

namespace ImageManagerTest {

namespace {

using ManagerTest = CatalogueTest;

std::string Id(long id) { return std::to_string(id); }

void Touch(const fs::path& path) { QNTest::WriteFile(path, "picture bytes"); }

ByteBuffer Bytes(const char* text)
{
    ByteBuffer buffer;
    buffer.Assign(text, static_cast<int>(std::strlen(text)));
    return buffer;
}

std::string Text(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()),
                       static_cast<std::size_t>(buffer.GetSize()));
}

// What the removal note heard: each file with whether it still existed and a transaction was
// open (its commit still to come), and how often the note was settled with the files gone.
struct NoteHeard {
    std::vector<std::string> files;
    bool beforeCommit = true;
    int settled = 0;
    bool settledAfterRemoval = true;
};
NoteHeard heard;

class RemovalNoteTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        heard = NoteHeard();
        RemovalNote::Install(
            [](const std::string& file) {
                heard.files.push_back(file);
                heard.beforeCommit = heard.beforeCommit && fs::exists(file) && DatabaseTransaction::Depth() > 0;
            },
            [] {
                ++heard.settled;
                for (const std::string& file : heard.files)
                    heard.settledAfterRemoval = heard.settledAfterRemoval && !fs::exists(file);
                heard.settledAfterRemoval = heard.settledAfterRemoval && DatabaseTransaction::Depth() == 0;
            });
    }
    void TearDown() override
    {
        RemovalNote::Install(nullptr, nullptr);
        CatalogueTest::TearDown();
    }
};

} // namespace

TEST_F(ManagerTest, SameIdSameObjectWithoutSecondRead)
{
    const long id = AddImageRow(1);
    Image* first = Manager().GetImageById(id);
    EXPECT_EQ(first->GetRecord()->GetImageId(), id);
    Exec("UPDATE QNImage SET camera = 'changed behind its back' WHERE imageId = " + Id(id));
    Image* second = Manager().GetImageById(id);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetRecord()->GetCamera(), "");

    // An id without row: defaults, nothing linked, cached under that id all the same.
    Image* missing = Manager().GetImageById(4711);
    EXPECT_EQ(missing->GetImageId(), -1);
    EXPECT_EQ(missing->GetStorage(), nullptr);
    EXPECT_TRUE(missing->GetAllElements().empty());
    EXPECT_EQ(Manager().GetImageById(4711), missing);

    // An inserted picture is served from the cache.
    Image* inserted = InsertImage();
    EXPECT_EQ(Manager().GetImageById(inserted->GetImageId()), inserted);
}

TEST_F(ManagerTest, ThreadsShareOneObjectPerPicture)
{
    std::vector<long> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(AddImageRow(1));
    Manager();
    // The tray's loaders and the window thread ask for the same pictures at the same time.
    std::vector<std::vector<Image*>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (long id : ids)
                seen[t].push_back(Manager().GetImageById(id));
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(seen[0][i]->GetImageId(), ids[i]);
}

TEST_F(ManagerTest, ConstructorAndCreateNeedAConnection)
{
    Database::Disconnect();
    ImageManager::ResetInstance();
    EXPECT_EQ(CodeOf([] { ImageManager::Instance(); }), 64);
    // The failed first call left nothing behind: the next one builds the manager.
    ASSERT_TRUE(Database::Connect());
    ImageManager& manager = ImageManager::Instance();
    EXPECT_EQ(&ImageManager::Instance(), &manager);
    EXPECT_NE(manager.GetStorageById(1), nullptr);

    Database::Disconnect();
    EXPECT_EQ(CodeOf([&] { delete manager.CreateImage(); }), 64);
    ASSERT_TRUE(Database::Connect());
}

TEST_F(ManagerTest, InsertRefusesAPictureThatIsNotNew)
{
    Image* image = Manager().CreateImage();
    image->GetRecord()->SetFormat(Format(1));
    image->SetStorage(Manager().GetStorageById(1));
    image->GetRecord()->SetImageId(12);
    try {
        Manager().InsertNewImage(image);
        ADD_FAILURE() << "no exception";
    } catch (const QNCoreException& e) {
        EXPECT_EQ(e.GetCode(), 69);
        EXPECT_EQ(e.GetMessage(), "Imagemanager: Tried to insert image with Id != -1 (not new)");
        EXPECT_EQ(e.GetSourceFile(), "common/source/core/ImageManager");
    }
    EXPECT_EQ(CountRows("QNImage"), 0);
    EXPECT_NE(Manager().GetImageById(12), image);
    delete image;
}

TEST_F(ManagerTest, BatchesOfTenTenFiveNone)
{
    std::vector<long> ids;
    for (int i = 0; i < 25; ++i)
        ids.push_back(AddImageRow(1));
    std::vector<Image*> images;
    EXPECT_EQ(Manager().FetchNextImages(1, images, 10), 10);
    EXPECT_EQ(Manager().FetchNextImages(1, images, 10), 10);
    // The status counts only while the id list is empty.
    EXPECT_EQ(Manager().FetchNextImages(0, images, 10), 5);
    EXPECT_EQ(Manager().FetchNextImages(1, images, 10), 0);
    ASSERT_EQ(images.size(), 25u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(images[i]->GetImageId(), ids[i]);

    // A new query starts again from the first id.
    Manager().RunImageQuery(1);
    std::vector<Image*> again;
    EXPECT_EQ(Manager().FetchNextImages(1, again, 3), 3);
    EXPECT_EQ(again[0], images[0]);

    // Nothing of a status: every call runs the query and hands out nothing.
    Manager().RunImageQuery(0);
    EXPECT_EQ(Manager().FetchNextImages(0, again, 10), 0);
    AddImageRow(0);
    EXPECT_EQ(Manager().FetchNextImages(0, again, 10), 1);
}

TEST_F(ManagerTest, CatalogueIdsStayUnique)
{
    Manager().AddCatalogueIds({5, 3, 5});
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{5, 3}));
    Manager().AddCatalogueId(3);
    Manager().AddCatalogueId(7);
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{5, 3, 7}));
    Manager().ClearCatalogueIds();
    EXPECT_TRUE(Manager().GetCatalogueIds().empty());
    // Ids on either side of a word of the set's bits, and far beyond them, each once however
    // often they come; a cleared list takes them again.
    const long far = 1L << 40;
    for (int round = 0; round < 2; ++round) {
        Manager().AddCatalogueIds({63, 64, far, 0, 64, 127, far, 128});
        Manager().AddCatalogueIds({128, 63, far + 1});
        Manager().AddCatalogueId(far);
        EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{63, 64, far, 0, 127, 128, far + 1}));
        Manager().ClearCatalogueIds();
    }
}

TEST_F(ManagerTest, DeletedPictureLeavesTheWorkingListAndTheTrayQuery)
{
    const long a = AddImageRow(1);
    const long b = AddImageRow(1);
    const long c = AddImageRow(1);
    Manager().AddCatalogueIds({a, b, c});
    std::vector<Image*> images;
    ASSERT_EQ(Manager().FetchNextImages(1, images, 1), 1);
    Manager().GetImageById(b);

    Manager().DeleteImage(a, false); // before the cursor
    Manager().DeleteImage(b, false); // at the cursor
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{c}));
    // The tray goes on with the pictures that are left, never with a deleted one.
    images.clear();
    EXPECT_EQ(Manager().FetchNextImages(1, images, 10), 1);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->GetImageId(), c);

    // An id that is not cached is ignored, also by the working list.
    Manager().DeleteImage(c + 100, false);
    Manager().AddCatalogueId(c + 100);
    Manager().DeleteImage(c + 100, false);
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{c, c + 100}));
}

TEST_F(ManagerTest, FileNames)
{
    EXPECT_EQ(ImageManager::RepositoryFileName(27, "png"), "image27.png");
    EXPECT_EQ(ImageManager::PreviewFileName(27), "image27_preview.jpg");

    Exec("INSERT INTO QNImage (imageId, formatId, storageId) VALUES (27, 2, 1)");
    Image* image = Manager().GetImageById(27);
    const std::string expected = Repository().string() + "/image27.png";
    EXPECT_EQ(image->GetFilePath(), expected);
    EXPECT_EQ(image->GetPreviewPath(), expected); // its own preview
    EXPECT_EQ(Manager().GetImageFilePath(image), expected);
    EXPECT_EQ(image->GetFilePath().find('\\'), std::string::npos);

    Storage* volume = AddStorage(Dir() / "volume", "Disc 1");
    Exec("INSERT INTO QNImage (imageId, formatId, storageId, overspillFileName) VALUES (28, 1, " +
         Id(volume->GetStorageId()) + ", 'holiday 1.jpg')");
    Image* overspilled = Manager().GetImageById(28);
    EXPECT_EQ(overspilled->GetStorage(), volume);
    EXPECT_EQ(overspilled->GetFilePath(), (Dir() / "volume").string() + "/holiday 1.jpg");
    EXPECT_EQ(overspilled->GetPreviewPath(), Repository().string() + "/image28_preview.jpg");

    // A picture without storage has no file.
    Image* fresh = Manager().CreateImage();
    EXPECT_EQ(CodeOf([&] { fresh->GetFilePath(); }), 72);
    delete fresh;
}

TEST_F(ManagerTest, OverspillNamesMustBePlainFileNames)
{
    const fs::path outside = Dir() / "outside.jpg";
    Storage* volume = AddStorage(Dir() / "volume", "Disc 1");
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"picture.jpg", true},
        {"..picture.jpg", true},
        {"../outside.jpg", false},
        {outside.string(), false},
        {"sub/outside.jpg", false},
        {"..", false},
        {".", false},
        {"", false},
        {"back\\slash.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageManager::IsPlainFileName(c.name), c.plain);
        if (c.plain)
            continue;
        Touch(outside);
        Image* image = InsertImage(1, volume);
        image->GetRecord()->SetOverspillFileName(c.name);
        image->Save();
        EXPECT_EQ(CodeOf([&] { image->GetFilePath(); }), 73);
        // Deleting the picture with its file must never reach outside the volume's folder.
        Manager().DeleteImage(image->GetImageId(), true);
        EXPECT_TRUE(fs::exists(outside));
        EXPECT_EQ(CountRows("QNImage"), 0);
        volume = AddStorage(Dir() / "volume", "Disc 1"); // the last picture took it along
    }
}

// A kill between the commit and the removal of the files must leave them to the next start:
// each file a delete removes is noted before the commit, and the note is settled once they are
// gone (with an enclosing transaction: not by the delete, whose files wait for that commit).
TEST_F(RemovalNoteTest, ADeleteNotesItsFilesBeforeTheCommit)
{
    Image* repository = InsertImage();
    const std::string file = repository->GetFilePath();
    Touch(file);
    Manager().DeleteImage(repository->GetImageId(), false);
    EXPECT_EQ(heard.files, std::vector<std::string>{file});
    EXPECT_TRUE(heard.beforeCommit);
    EXPECT_EQ(heard.settled, 1);
    EXPECT_TRUE(heard.settledAfterRemoval);

    // An overspilled picture: its file only when it goes too, its preview always (the
    // volume's storage goes with its last picture).
    for (const bool deleteFile : {false, true}) {
        SCOPED_TRACE(deleteFile);
        heard = NoteHeard();
        Storage* volume = AddStorage(Dir() / "volume", "Disc 1");
        Image* image = InsertImage(1, volume);
        image->GetRecord()->SetOverspillFileName(deleteFile ? "b.jpg" : "a.jpg");
        image->Save();
        Touch(image->GetFilePath());
        Touch(image->GetPreviewPath());
        std::vector<std::string> expected{image->GetPreviewPath()};
        if (deleteFile)
            expected.insert(expected.begin(), image->GetFilePath());
        Manager().DeleteImage(image->GetImageId(), deleteFile);
        EXPECT_EQ(heard.files, expected);
        EXPECT_TRUE(heard.beforeCommit);
        EXPECT_EQ(heard.settled, 1);
        EXPECT_TRUE(heard.settledAfterRemoval);
    }

    // Inside a caller's transaction, committed or rolled back.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        heard = NoteHeard();
        Image* image = InsertImage();
        const std::string path = image->GetFilePath();
        Touch(path);
        {
            DatabaseTransaction caller;
            Manager().DeleteImage(image->GetImageId(), false);
            EXPECT_EQ(heard.files, std::vector<std::string>{path});
            EXPECT_TRUE(heard.beforeCommit);
            if (commit)
                caller.Commit();
        }
        EXPECT_EQ(heard.settled, 0);
        EXPECT_EQ(fs::exists(path), !commit);
    }
}

TEST_F(ManagerTest, RemoveDeletesRowsLinksThumbnailAndFile)
{
    Exec("INSERT INTO QNAuthor (authorId, name) VALUES (NULL, 'Ann')");
    Exec("INSERT INTO QNCompany (companyId, name) VALUES (NULL, 'Ltd')");
    Exec("INSERT INTO QNGroup (groupId, name) VALUES (NULL, 'G')");
    LanguageDefinition* en = Language("en");
    Image* keep = InsertImage();
    Image* image = InsertImage();
    const long id = image->GetImageId();
    PersonElement person;
    person.AddLanguage(en);
    image->AddOrUpdatePersonElement(person, nullptr);
    EventElement event;
    event.AddLanguage(en);
    image->AddOrUpdateEventElement(event, nullptr);
    LocationElement location;
    location.AddLanguage(en);
    image->AddOrUpdateLocationElement(location, nullptr);
    OtherElement other;
    other.AddLanguage(en);
    image->AddOrUpdateOtherElement(other, nullptr);
    CommentElement comment;
    comment.AddLanguage(en);
    image->AddOrUpdateCommentElement(comment, nullptr);
    image->AddLimit(Limit());
    image->AddUsage(Usage());
    ASSERT_TRUE(image->AddGroup(Manager().GetGroups().at(0)));
    ASSERT_TRUE(image->AddAuthor(Manager().GetAuthors().at(0)));
    ASSERT_TRUE(image->AddCompany(Manager().GetCompanies().at(0)));
    ASSERT_TRUE(keep->AddGroup(Manager().GetGroups().at(0)));
    Manager().StoreThumbnail(Bytes("thumb"), id);
    const fs::path file = image->GetFilePath();
    Touch(file);
    Touch(keep->GetFilePath());

    Manager().DeleteImage(id, false);
    const std::string where = "imageId = " + Id(id);
    EXPECT_EQ(CountRows("QNImage", where), 0);
    EXPECT_EQ(CountRows("QNElement"), 0);
    for (const char* table : {"QNPersonElement", "QNEventElement", "QNLocationElement",
                              "QNOtherElement", "QNCommentElement"})
        EXPECT_EQ(CountRows(table), 0) << table;
    EXPECT_EQ(CountRows("QNLimit") + CountRows("QNUsage"), 0);
    EXPECT_EQ(CountRows("QNGroupImageLink", where), 0);
    EXPECT_EQ(CountRows("QNAuthorImageLink") + CountRows("QNCompanyImageLink"), 0);
    EXPECT_EQ(CountRows("QNThumbnail"), 0);
    EXPECT_FALSE(fs::exists(file));

    // The other picture, its link, its file and the linked records stay.
    EXPECT_EQ(CountRows("QNImage"), 1);
    EXPECT_EQ(CountRows("QNGroupImageLink"), 1);
    EXPECT_TRUE(fs::exists(keep->GetFilePath()));
    EXPECT_EQ(CountRows("QNGroup") + CountRows("QNAuthor") + CountRows("QNCompany"), 3);
    // The cache forgot the id: a new object without row comes for it.
    EXPECT_EQ(Manager().GetImageById(id)->GetImageId(), -1);
}

TEST_F(ManagerTest, RemoveOnAnOverspillVolume)
{
    const fs::path folder = Dir() / "volume";
    Storage* volume = AddStorage(folder, "Disc 1");
    const long storageId = volume->GetStorageId();
    Image* first = InsertImage(1, volume);
    first->GetRecord()->SetOverspillFileName("a.jpg");
    first->Save();
    Image* second = InsertImage(1, volume);
    second->GetRecord()->SetOverspillFileName("b.jpg");
    second->Save();
    for (Image* image : {first, second}) {
        Touch(image->GetFilePath());
        Touch(image->GetPreviewPath());
    }
    const fs::path firstPreview = first->GetPreviewPath();
    const fs::path secondPreview = second->GetPreviewPath();

    // Without the flag the file stays on the volume; the preview goes.
    Manager().DeleteImage(first->GetImageId(), false);
    EXPECT_TRUE(fs::exists(folder / "a.jpg"));
    EXPECT_FALSE(fs::exists(firstPreview));
    // The volume still holds a picture.
    EXPECT_EQ(Manager().GetStorageById(storageId), volume);
    EXPECT_EQ(CountRows("QNStorage", "storageId = " + Id(storageId)), 1);

    // With the flag the file goes too, and with the last picture the storage.
    Manager().DeleteImage(second->GetImageId(), true);
    EXPECT_FALSE(fs::exists(folder / "b.jpg"));
    EXPECT_FALSE(fs::exists(secondPreview));
    EXPECT_EQ(Manager().GetStorageById(storageId), nullptr);
    EXPECT_EQ(CountRows("QNStorage", "storageId = " + Id(storageId)), 0);
    EXPECT_EQ(CountRows("QNStorage"), 1); // the repository
}

TEST_F(ManagerTest, StorageLookupsAndDeletion)
{
    const fs::path folder = Dir() / "volume";
    Storage* volume = AddStorage(folder, "Disc 1");
    EXPECT_EQ(Manager().GetStorageByPathAndName(folder.string(), "Disc 1"), volume);
    EXPECT_EQ(Manager().GetStorageByPathAndName(folder.string(), "Disc 2"), nullptr);
    EXPECT_EQ(Manager().GetStorageByPathAndName(folder.string(), "disc 1"), nullptr);
    EXPECT_TRUE(Manager().StorageNameExists("Disc 1"));
    EXPECT_FALSE(Manager().StorageNameExists("Disc 2"));

    InsertImage(1, volume);
    EXPECT_EQ(Manager().GetStorageImageCount(volume), 1);
    EXPECT_FALSE(Manager().DeleteStorageIfUnused(volume));
    EXPECT_EQ(Manager().GetStorageById(volume->GetStorageId()), volume);

    // The repository row stays whatever it holds.
    Storage* repository = Manager().GetStorageById(1);
    EXPECT_EQ(Manager().GetStorageImageCount(repository), 0);
    EXPECT_FALSE(Manager().DeleteStorageIfUnused(repository));
    EXPECT_EQ(CountRows("QNStorage", "storageId = 1"), 1);

    // Storages are loaded once, with their ids and clean.
    ImageManager::ResetInstance();
    Storage* loaded = Manager().GetStorageByPathAndName(folder.string(), "Disc 1");
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->IsDirty());
    EXPECT_EQ(Manager().GetStorages().size(), 2u);
}

// The authors of many names at once are, name by name, what the single look-up gives: the
// first of exactly that name (case and spaces count), or null; through inserts, renames in
// place, deletes, a rolled back insert and a reload of the lists.
TEST_F(ManagerTest, AuthorsByNamesAreTheFirstOfEachExactName)
{
    auto insert = [](const std::string& name) {
        Author author;
        author.SetName(name);
        return Manager().InsertAuthor(author);
    };
    const std::vector<std::string> names = {"Ann", "ann", "Ann ", " Ann", "Bob", "Cy", "Dee", "", "Bob", "Eve"};
    // Each step changes the book; then every name must find what GetAuthorByName finds, and
    // the first of a name the step names.
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* name;   // a name whose author the step sets
        int expectedIndex;  // that author's place in the authors' list, -1 for none
    };
    const Step steps[] = {
        {"an empty book", [] {}, "Ann", -1},
        {"inserted", [&] { insert("Ann"); insert("Bob"); insert("Ann"); insert("ann"); }, "Ann", 0},
        {"a second of one name is not the first", [&] { insert("Bob"); }, "Bob", 1},
        {"renamed in place, saved",
         [] {
             Author* first = Manager().GetAuthors().at(0);
             first->SetName("Cy");
             Manager().SaveAuthorIfDirty(first);
         },
         "Ann", 2},
        {"renamed in place, not saved", [] { Manager().GetAuthors().at(1)->SetName("Dee"); }, "Bob", 4},
        {"deleted", [] { Manager().DeleteAuthor(Manager().GetAuthors().at(2)); }, "Ann", -1},
        {"a new one, unsaved", [] { Manager().NewAuthor()->SetName("Eve"); }, "Eve", 4},
        {"an insert rolled back",
         [&] {
             DatabaseTransaction transaction;
             insert("Ann");
         },
         "Ann", -1},
        {"reloaded",
         [] {
             Manager().SaveAuthorIfDirty(Manager().GetAuthors().at(1));
             Manager().SaveAuthorIfDirty(Manager().GetAuthors().at(4));
             ImageManager::ResetInstance();
         },
         "Dee", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::vector<Author*> found = Manager().GetAuthorsByNames(names);
        ASSERT_EQ(found.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(found[i], Manager().GetAuthorByName(names[i])) << "[" << names[i] << "]";
        const std::vector<Author*> all = Manager().GetAuthors();
        Author* wanted = step.expectedIndex < 0 ? nullptr : all.at(static_cast<std::size_t>(step.expectedIndex));
        EXPECT_EQ(Manager().GetAuthorsByNames({step.name}).at(0), wanted);
    }
    EXPECT_TRUE(Manager().GetAuthorsByNames({}).empty());
}

TEST_F(ManagerTest, GroupsWithCountsAndDeletion)
{
    Group* holidays = Manager().NewGroup();
    holidays->SetName("Holidays");
    Manager().SaveGroupIfDirty(holidays);
    ASSERT_TRUE(holidays->IsStored());
    Group* empty = Manager().NewGroup();
    empty->SetName("Empty");
    Manager().SaveGroupIfDirty(empty);
    Exec("UPDATE QNGroup SET name = 'renamed' WHERE groupId = " + Id(empty->GetGroupId()));
    Manager().SaveGroupIfDirty(empty); // clean: nothing written
    EXPECT_EQ(Value("SELECT name FROM QNGroup WHERE groupId = " + Id(empty->GetGroupId())),
              "renamed");

    Image* accepted = InsertImage(1, nullptr, 1);
    Image* fresh = InsertImage(1, nullptr, 0);
    accepted->AddGroup(holidays);
    fresh->AddGroup(holidays);
    const auto counts = Manager().GetGroupsWithImageCounts();
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], ImageManager::GroupCount(holidays, 1u));
    EXPECT_EQ(counts[1], ImageManager::GroupCount(empty, 0u));
    EXPECT_EQ(Manager().GetGroupByName("Holidays"), holidays);
    EXPECT_EQ(Manager().GetGroupByName("holidays"), nullptr);

    Manager().DeleteGroup(holidays);
    EXPECT_TRUE(accepted->GetGroups().empty());
    EXPECT_TRUE(fresh->GetGroups().empty());
    EXPECT_EQ(CountRows("QNGroupImageLink"), 0);
    EXPECT_EQ(CountRows("QNGroup"), 1);
    EXPECT_EQ(Manager().GetGroups(), (std::vector<Group*>{empty}));
}

TEST_F(ManagerTest, ThumbnailsPassThrough)
{
    const long id = AddImageRow(1);
    ByteBuffer buffer = Bytes("unchanged");
    Manager().LoadThumbnail(buffer, id); // no row: no failure, buffer as it was
    EXPECT_EQ(Text(buffer), "unchanged");
    Manager().StoreThumbnail(Bytes("thumb \x01\x02 bytes"), id);
    ByteBuffer loaded;
    Manager().LoadThumbnail(loaded, id);
    EXPECT_EQ(Text(loaded), "thumb \x01\x02 bytes");
}

TEST_F(ManagerTest, StatisticsPassThrough)
{
    AddImageRow(1);
    AddImageRow(1);
    AddImageRow(0);
    Exec("UPDATE QNImage SET fileSize = 1000, creationDate = 20040709");
    EXPECT_EQ(Manager().CountAllImages(), 3);
    EXPECT_EQ(Manager().CountImagesByStatus(1), 2);
    EXPECT_DOUBLE_EQ(Manager().SumFileSize(1, true, true), 2000.0);
    EXPECT_DOUBLE_EQ(Manager().SumFileSize(1, false, false), 0.0);
    EXPECT_EQ(Manager().GetImageCountsPerMonth(),
              (std::vector<ImageManager::MonthCount>{ImageManager::MonthCount(2004, 7, 2u)}));
}

TEST_F(ManagerTest, ProcessObjectsAreBuiltBeforeMain)
{
    // Built by static initialisation; building again changes nothing.
    std::recursive_mutex* mutex = &ImageManager::ImageManagerMutex();
    ProcessObjects::BuildStatics();
    EXPECT_EQ(&ImageManager::ImageManagerMutex(), mutex);
    EXPECT_TRUE(QN::Search::GetLastSearch().GetMatchAll());
    EXPECT_TRUE(QN::Search::GetLastSearch().GetTerms().empty());
}

} // namespace ImageManagerTest
