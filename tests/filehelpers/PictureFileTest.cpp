// Finding picture files on moved volumes, previews, re-import and sizes.

#include "FileHelpersFixture.h"

#include "picture/QNImagingException.h"
#include "files/ImageFileHelpers.h"

#include <QImageReader>

namespace FileHelpersTest {

namespace {

using PictureFiles = CatalogueTest;

// Asks the reader for the dimensions without decoding the picture; a file it can't read gives an
// invalid size, which fails the comparison.
QSize SizeOnDisk(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    return reader.size();
}

// Directory iteration has no defined order, so the names are sorted to let two listings be
// compared as vectors.
std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// No file is written for this picture, yet both calls return its path, built from the repository
// folder and the image id. A null picture gives an empty path.
TEST_F(PictureFiles, RepositoryPicturesAreNamedWithoutLookingAtTheDisk)
{
    Image* image = InsertImage();
    const std::string expected =
        (Repository() / ("image" + std::to_string(image->GetImageId()) + ".jpg")).generic_string();
    EXPECT_EQ(ImageFilePath(image, true), expected);
    EXPECT_EQ(DisplayImagePath(image), expected);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(ImageFilePath(nullptr, true), "");
    EXPECT_EQ(DisplayImagePath(nullptr), "");
}

// With false as the second argument a missing file yields an empty path and a size of 0, and no
// folder dialog opens.
TEST_F(PictureFiles, OverspillFileFoundWhereItIsAndMissingWithoutAsking)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* image = InsertImage(storage, "beach.jpg");
    WritePicture(disc / "beach.jpg", 40, 30);
    EXPECT_EQ(ImageFilePath(image, false), (disc / "beach.jpg").generic_string());
    EXPECT_EQ(ImageFileSize(image), fs::file_size(disc / "beach.jpg"));

    fs::remove(disc / "beach.jpg");
    EXPECT_EQ(ImageFilePath(image, false), "");
    EXPECT_EQ(ImageFileSize(image), 0u);
    EXPECT_TRUE(titles.empty());
}

TEST_F(PictureFiles, MovedVolumeIsLocatedAndTheStorageFollows)
{
    // The volume's name holds what would be printf conversions: the title shows it as it is.
    Storage* storage = AddStorage(Dir() / "gone", "100% Holiday %s");
    Image* first = InsertImage(storage, "a.jpg");
    Image* second = InsertImage(storage, "b.jpg");
    const fs::path mounted = Dir() / "mnt" / "holiday";
    WritePicture(mounted / "a.jpg", 20, 10);
    WritePicture(mounted / "b.jpg", 20, 10);
    fs::create_directories(Dir() / "elsewhere");
    // The answers to the folder dialogs, in order: first a folder without the picture, then the
    // right one.
    folders = {(Dir() / "elsewhere").string(), mounted.string()};

    // One call goes through both attempts: the first answer brings the error box, the second finds
    // a.jpg and moves the storage's path to that folder.
    EXPECT_EQ(ImageFilePath(first, true), (mounted / "a.jpg").generic_string());
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_TRUE(titles[0].contains(QStringLiteral("\"100% Holiday %s\""))) << titles[0].toStdString();
    EXPECT_EQ(titles[0], titles[1]);
    // The wrong folder: one error box, then the next attempt.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text.toStdString(),
              "The picture is not in this folder. Choose another folder, or cancel.");
    EXPECT_EQ(prompts[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts[0].buttons, QMessageBox::Ok);

    // Every picture of the volume is found there from now on, in memory and in the catalogue.
    EXPECT_EQ(storage->GetPath(), mounted.generic_string());
    EXPECT_EQ(Value("SELECT path FROM QNStorage WHERE storageId = " +
                    std::to_string(storage->GetStorageId())),
              mounted.generic_string());
    // The second picture was never searched for. It resolves through the storage's new path even
    // with asking switched off, and the count of titles stays at 2.
    EXPECT_EQ(ImageFilePath(second, false), (mounted / "b.jpg").generic_string());
    EXPECT_EQ(titles.size(), 2u);
}

// No folder is queued, so each dialog counts as cancelled. The three calls ask once each, giving
// three titles, and the storage must be neither changed nor left dirty for a later save to write.
TEST_F(PictureFiles, CancelledSearchLeavesTheStorageAlone)
{
    Storage* storage = AddStorage(Dir() / "gone", "Disc");
    Image* image = InsertImage(storage, "a.jpg");
    EXPECT_EQ(ImageFilePath(image, true), "");
    EXPECT_EQ(DisplayImagePath(image), "");
    EXPECT_FALSE(ReimportImage(image));
    EXPECT_EQ(titles.size(), 3u);
    EXPECT_EQ(storage->GetPath(), (Dir() / "gone").generic_string());
    EXPECT_FALSE(storage->IsDirty());
    EXPECT_EQ(StorageIdInCatalogue(image), std::to_string(storage->GetStorageId()));
}

// A stored file name must be a plain name inside its volume's folder. A parent step, a subfolder
// and an empty name are each refused by all four entry points, with an exception and not an empty
// result.
TEST_F(PictureFiles, OverspillNamesThatLeaveTheirFolderAreRefused)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    // This file exists, so "../outside.jpg" would lead to a real picture; the refusal can't be put
    // down to a missing file.
    WritePicture(Dir() / "outside.jpg", 20, 10);
    fs::create_directories(disc);
    for (const char* name : {"../outside.jpg", "sub/outside.jpg", ""}) {
        Image* image = InsertImage(storage, name);
        // An answer is ready in case a dialog opens, so a refusal can't be mistaken for a
        // cancelled search.
        folders = {disc.string()};
        EXPECT_EQ(CodeOf([&] { ImageFilePath(image, true); }), 73) << name;
        EXPECT_EQ(CodeOf([&] { DisplayImagePath(image); }), 73) << name;
        EXPECT_EQ(CodeOf([&] { ReimportImage(image); }), 73) << name;
        EXPECT_EQ(CodeOf([&] { ImageFileSize(image); }), 73) << name;
    }
    // Nobody was asked, the file outside stays, nothing was copied or previewed.
    EXPECT_TRUE(titles.empty());
    EXPECT_TRUE(fs::exists(Dir() / "outside.jpg"));
    EXPECT_TRUE(FileNames(Repository()).empty());
}

// The first display call for a picture on a volume creates the preview in the repository and
// returns it. Later calls return the original while it can be reached and fall back to the preview
// once it can't, without opening a dialog.
TEST_F(PictureFiles, PreviewIsMadeOnceAndThenTheFileIsShown)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* upright = InsertImage(storage, "upright.jpg");
    Image* small = InsertImage(storage, "small.jpg");
    WritePicture(disc / "upright.jpg", 1500, 3000);
    WritePicture(disc / "small.jpg", 80, 90);
    const std::string preview = upright->GetPreviewPath();
    ASSERT_EQ(fs::path(preview).parent_path(), Repository());

    EXPECT_EQ(DisplayImagePath(upright), preview);
    // The preview follows the size rules: 1500 x 3000 is capped at 600 high, which makes it 300
    // wide, while 80 x 90 keeps its size.
    EXPECT_EQ(SizeOnDisk(preview), QSize(300, 600));
    EXPECT_EQ(QImageReader(QString::fromStdString(preview)).format(), "jpeg");
    EXPECT_EQ(DisplayImagePath(small), small->GetPreviewPath());
    EXPECT_EQ(SizeOnDisk(small->GetPreviewPath()), QSize(80, 90));

    // Both there: the picture itself. Only the preview (the volume is away): the preview.
    EXPECT_EQ(DisplayImagePath(upright), (disc / "upright.jpg").generic_string());
    fs::remove(disc / "upright.jpg");
    EXPECT_EQ(DisplayImagePath(upright), preview);
    EXPECT_TRUE(titles.empty());
}

// The file exists but holds no image data, so the search succeeds and the loading fails. The
// caller gets an exception, and no partial preview may stay in the repository, where a later call
// could take it for a finished one.
TEST_F(PictureFiles, PreviewThatCannotBeMadeIsReported)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* image = InsertImage(storage, "broken.jpg");
    fs::create_directories(disc);
    QNTest::WriteFile(disc / "broken.jpg", "no picture in here");
    try {
        DisplayImagePath(image);
        ADD_FAILURE() << "a preview path came back for a preview that was not made";
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetCode(), QNImagingException::LoadFailed);
    }
    EXPECT_TRUE(FileNames(Repository()).empty());
}

// The result must be a byte-for-byte copy under the repository name, with storage 1 recorded both
// in memory and in the row. Only then may the volume's file and the old preview be gone.
TEST_F(PictureFiles, ReimportCopiesSwitchesThenRemoves)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* image = InsertImage(storage, "beach.jpg");
    WritePicture(disc / "beach.jpg", 640, 480);
    const std::string bytes = QNTest::ReadFile(disc / "beach.jpg");
    // Displaying the picture first creates the preview that the re-import has to remove.
    const std::string preview = DisplayImagePath(image);
    ASSERT_TRUE(fs::exists(preview));

    ASSERT_TRUE(ReimportImage(image));
    const fs::path target = Repository() / ("image" + std::to_string(image->GetImageId()) + ".jpg");
    EXPECT_EQ(QNTest::ReadFile(target), bytes);
    EXPECT_EQ(image->GetStorage(), Manager().GetStorageById(1));
    EXPECT_EQ(StorageIdInCatalogue(image), "1");
    EXPECT_EQ(ImageFilePath(image, false), target.generic_string());
    // The preview is gone, the picture is its own preview; the old file is gone, nothing else
    // is left in the repository.
    EXPECT_EQ(FileNames(Repository()), std::vector<std::string>{target.filename().string()});
    EXPECT_FALSE(fs::exists(disc / "beach.jpg"));
    EXPECT_FALSE(image->IsDirty());

    // Again: already in the repository, nothing is touched.
    EXPECT_TRUE(ReimportImage(image));
    EXPECT_EQ(QNTest::ReadFile(target), bytes);
    EXPECT_TRUE(titles.empty());
    EXPECT_FALSE(ReimportImage(nullptr));
}

// When the copy itself fails, the result is false and not an exception, and the picture stays
// fully usable on its volume.
TEST_F(PictureFiles, FailedCopyChangesNothing)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* image = InsertImage(storage, "beach.jpg");
    WritePicture(disc / "beach.jpg", 640, 480);
    const std::string preview = DisplayImagePath(image);
    // A folder where the copy has to go: the copy cannot take its place.
    const fs::path target = Repository() / ("image" + std::to_string(image->GetImageId()) + ".jpg");
    fs::create_directory(target);
    // Taken after the preview and the blocking folder were made, so the listing holds both; an
    // equal listing afterwards also shows that no temporary file was left behind.
    const std::vector<std::string> before = FileNames(Repository());

    EXPECT_FALSE(ReimportImage(image));
    EXPECT_EQ(image->GetStorage(), storage);
    EXPECT_EQ(StorageIdInCatalogue(image), std::to_string(storage->GetStorageId()));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::exists(preview));
    EXPECT_TRUE(fs::exists(disc / "beach.jpg"));
    EXPECT_EQ(FileNames(Repository()), before);
    // The preview and the original are both there, so display returns the original, which it finds
    // through the unchanged storage.
    EXPECT_EQ(DisplayImagePath(image), (disc / "beach.jpg").generic_string());
}

// Here the files can be copied but the catalogue refuses the new storage. The error reaches the
// caller as an exception, and the copy must be gone again, or the repository would hold a file for
// a picture recorded on the disc.
TEST_F(PictureFiles, FailedStorageSwitchTakesTheCopyBack)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* image = InsertImage(storage, "beach.jpg");
    WritePicture(disc / "beach.jpg", 64, 48);
    const std::string preview = DisplayImagePath(image);
    const std::vector<std::string> before = FileNames(Repository());
    // The trigger fires only for updates that write the storageId column, so the switch is what
    // fails.
    Exec("CREATE TRIGGER refuse BEFORE UPDATE OF storageId ON QNImage "
         "BEGIN SELECT RAISE(ABORT, 'storage is locked'); END");

    EXPECT_NE(CodeOf([&] { ReimportImage(image); }), 0);
    EXPECT_EQ(image->GetStorage(), storage);
    EXPECT_EQ(StorageIdInCatalogue(image), std::to_string(storage->GetStorageId()));
    EXPECT_EQ(FileNames(Repository()), before);
    EXPECT_TRUE(fs::exists(preview));
    EXPECT_TRUE(fs::exists(disc / "beach.jpg"));
}

// The repository total counts pictures by storage and by state, while the total of a list adds up
// whatever the list holds.
TEST_F(PictureFiles, RecordedSizes)
{
    const fs::path disc = Dir() / "disc";
    Storage* storage = AddStorage(disc, "Disc");
    Image* fresh = InsertImage(nullptr, "", 0);
    // The last argument is the picture's state: 0 for new, 1 for accepted, 2 for deleted.
    Image* accepted = InsertImage(nullptr, "", 1);
    Image* away = InsertImage(storage, "x.jpg", 1);
    Image* deleted = InsertImage(nullptr, "", 2);
    const struct {
        Image* image;
        unsigned size;
    } sizes[] = {{fresh, 1000}, {accepted, 3000000000u}, {away, 50}, {deleted, 7}};
    // 3000000000 fits an unsigned 32-bit field but not a signed one, whose limit is 2147483647.
    for (const auto& s : sizes) {
        s.image->GetRecord()->SetFileSize(s.size);
        s.image->Save();
    }
    // New and accepted pictures in the repository, as doubles (no 32-bit overflow).
    EXPECT_DOUBLE_EQ(RepositorySize(), 3000001000.0);
    // The list adds the 50 of the picture on the disc, and its null entry adds nothing.
    EXPECT_DOUBLE_EQ(TotalFileSize({fresh, accepted, away, nullptr}), 3000001050.0);
    EXPECT_DOUBLE_EQ(TotalFileSize({}), 0.0);
}

} // namespace FileHelpersTest
