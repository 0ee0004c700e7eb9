// Camera pictures changed after their import (trimmed, turned or given other tones in the image
// editor and saved; a picture the import converted, turned; a picture rewritten by another
// program while the tray watches it), then the program ends uncleanly: the start's look at the
// repository finds each file its entry's own by its bytes, sets nothing aside, names no entry,
// and the entry keeps its file and what it describes. Also when the save fails at any of its
// steps, with every picture handed to another program, and after a restore of a backup made
// before the edits.

#include "editor/EditorFixture.h"

#include "core/ContentHash.h"
#include "database/Database.h"
#include "database/ImageHashEntity.h"
#include "files/PictureFileHashes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/PerceptualImageHash.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"
#include "model/exceptions/QNException.h"
#include "model/values/ByteBuffer.h"
#include "tray/QNImageTray.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Editor = QNImageEditor;

const fs::path Cameras = "/work/shared/samples/cameras";

ImageHashes Row(long id)
{
    ImageHashes row;
    std::unique_ptr<ImageHashEntity> entity(Database::CreateImageHashEntity());
    EXPECT_TRUE(entity->Load(id, row)) << "picture " << id << " has no hash row";
    return row;
}

class EditedPictureIdentity : public QNEditorTest::EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        fs::create_directories(File("in"));
    }
    void TearDown() override
    {
        PictureFileHashes::SetStepHook({});
        PictureFileHashes::SetEditNotePath(std::string());
        EditorFixture::TearDown();
    }

    // The picture imported as the user imports it, taken in two days ago (so that the start
    // looks at a file changed since).
    Image* Import(const std::string& path)
    {
        QNImportEngine engine;
        // The same camera file comes in again for each case.
        engine.SetDuplicatePolicy(2);
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(path)}));
        Image* image = Manager().GetImageById(std::stol(Sql("SELECT MAX(imageId) FROM QNImage;")));
        std::time_t then = std::time(nullptr) - 2 * 24 * 3600;
        std::tm local{};
        ::localtime_r(&then, &local);
        image->GetRecord()->SetImportDateTime(DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                       local.tm_hour, local.tm_min, local.tm_sec));
        image->Save();
        return image;
    }
    Image* ImportCamera(const std::string& name)
    {
        const fs::path copy = File("in/" + name);
        fs::copy_file(Cameras / name, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        return Import(copy.string());
    }

    void Trim(double fraction)
    {
        const int w = Canvas().Bitmap().GetWidth();
        ASSERT_TRUE(QNEditorTest::TrimAroundMiddle(*editor, fraction));
        EXPECT_NEAR(Canvas().Bitmap().GetWidth(), w * fraction, w * 0.03);
    }

    // The program ends without its orderly exit; the next start looks at the repository as
    // it does after a run that died, or, with a backup, as it does after the catalogue was
    // restored from it (every file looked at).
    RepositorySetAside::Waiting UncleanEndAndStart(const std::string& backup = std::string())
    {
        if (editor) {
            editor->DiscardUndoHistory();
            delete editor.data();
        }
        frame.reset();
        ImageManager::ResetInstance();
        Database::Disconnect();
        if (!backup.empty())
            fs::copy_file(backup, File("catalogue.db"), fs::copy_options::overwrite_existing);
        EXPECT_TRUE(Database::Connect());
        RepositorySetAside::Options options;
        options.checkIdentity = true;
        options.changedSince = backup.empty() ? RepositorySetAside::SinceNewestImport : -1;
        return RepositorySetAside::Run(File("repository").string(), options);
    }

    // Nothing set aside or named, and the entry with its file (holding bytes) and what it
    // described.
    void ExpectKept(const RepositorySetAside::Waiting& waiting, long id, const std::string& bytes,
                    const std::string& camera)
    {
        EXPECT_TRUE(waiting.files.empty()) << waiting.files.front();
        EXPECT_TRUE(waiting.entries.empty());
        EXPECT_TRUE(waiting.doubtful.empty());
        EXPECT_FALSE(fs::exists(File("repository") / RepositorySetAside::NoteName));
        Image* image = Manager().GetImageById(id);
        ASSERT_NE(image, nullptr);
        const std::string file = image->GetFilePath();
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(ContentHash::OfFile(file), bytes);
        EXPECT_EQ(image->GetRecord()->GetCamera(), camera);
        EXPECT_FALSE(image->GetRecord()->GetPriorFileName().empty());
    }

    // Another program's save: the picture's file read, changed, written beside it and renamed
    // over it, as many programs save. The picture written (null when the file did not read).
    QImage RewriteAsAnotherProgram(Image* image, const std::function<QImage(const QImage&)>& change)
    {
        const std::string path = image->GetFilePath();
        const QImage picture(QString::fromStdString(path));
        EXPECT_FALSE(picture.isNull()) << path;
        if (picture.isNull())
            return picture;
        const QImage changed = change(picture);
        const std::string beside = File("repository/.other-program.jpg").string();
        EXPECT_TRUE(changed.save(QString::fromStdString(beside), "JPEG", 90));
        fs::rename(beside, path);
        return changed;
    }
    static QImage TrimmedToThreeFifths(const QImage& picture)
    {
        return picture.copy(picture.width() / 5, picture.height() / 5, picture.width() * 3 / 5,
                            picture.height() * 3 / 5);
    }

    // The row as the import makes it for the file now in place: its bytes, the look of its
    // stored thumbnail, and the content hash of the file the picture came from.
    void ExpectRowOfFile(long id, const std::string& cameFrom)
    {
        const ImageHashes row = Row(id);
        EXPECT_EQ(row.contentHash, cameFrom);
        EXPECT_EQ(row.fileHash, ContentHash::OfFile(Manager().GetImageById(id)->GetFilePath()));
        ByteBuffer thumbnail;
        Manager().LoadThumbnail(thumbnail, id);
        PerceptualHash::WithTurns look;
        ASSERT_TRUE(PerceptualImageHash::OfThumbnail(thumbnail, look));
        EXPECT_TRUE(row.hasPerceptualHash);
        EXPECT_EQ(row.perceptualHash, look.hash);
        EXPECT_TRUE(row.hasTurnedHashes);
        EXPECT_EQ(row.turnedHashes, look.turned);
    }
};

} // namespace

TEST_F(EditedPictureIdentity, APictureSavedByTheEditorKeepsItsFileAfterAnUncleanEnd)
{
    struct Case {
        const char* camera;
        const char* model;
        const char* change;
        double trim; // 0: no trim
        std::vector<int> commands;
    };
    const Case cases[] = {
        {"canon-ixus40.jpg", "Canon DIGITAL IXUS 40", "trimmed to 85 %", 0.85, {}},
        {"canon-ixus40.jpg", "Canon DIGITAL IXUS 40", "trimmed to 70 %", 0.70, {}},
        {"canon-powershot-sx60hs.jpg", "Canon PowerShot SX60 HS", "trimmed to 60 %", 0.60, {}},
        {"canon-powershot-sx60hs.jpg", "Canon PowerShot SX60 HS", "turned right", 0, {Editor::CommandRotateCW}},
        {"canon-ixus40.jpg", "Canon DIGITAL IXUS 40", "turned left and trimmed", 0.75, {Editor::CommandRotateCCW}},
        {"canon-ixus40.jpg", "Canon DIGITAL IXUS 40", "tones stretched and mirrored", 0,
         {Editor::CommandEqualize, Editor::CommandFlipHorizontally}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.camera) + " " + c.change);
        Image* image = ImportCamera(c.camera);
        const long id = image->GetImageId();
        const std::string cameFrom = ContentHash::OfFile((Cameras / c.camera).string());
        ASSERT_EQ(Row(id).contentHash, cameFrom);

        OpenEditor(image);
        for (int command : c.commands)
            ASSERT_TRUE(editor->ExecuteCommand(command));
        if (c.trim > 0)
            Trim(c.trim);
        ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        const std::string saved = ContentHash::OfFile(image->GetFilePath());
        ASSERT_NE(saved, cameFrom);
        ExpectRowOfFile(id, cameFrom);

        ExpectKept(UncleanEndAndStart(), id, saved, c.model);
        if (HasFailure())
            return;
    }
}

// The import converts a BMP to PNG: the row holds the BMP's bytes as where it came from, and the
// turned PNG's as its file.
TEST_F(EditedPictureIdentity, APictureConvertedAtImportAndTurnedInTheEditorKeepsItsFile)
{
    QImage camera(QString::fromStdString((Cameras / "canon-ixus40.jpg").string()));
    ASSERT_FALSE(camera.isNull());
    const std::string bmp = File("in/scan.bmp").string();
    ASSERT_TRUE(camera.scaledToWidth(600).save(QString::fromStdString(bmp), "BMP"));
    Image* image = Import(bmp);
    const long id = image->GetImageId();
    ASSERT_EQ(fs::path(image->GetFilePath()).extension(), ".png");
    const std::string cameFrom = ContentHash::OfFile(bmp);
    ASSERT_EQ(Row(id).contentHash, cameFrom);

    OpenEditor(image);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandRotateCW));
    Trim(0.7);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
    const std::string saved = ContentHash::OfFile(image->GetFilePath());
    ExpectRowOfFile(id, cameFrom);

    ExpectKept(UncleanEndAndStart(), id, saved, "");
}

// A save fails at a step: once the new file is read (nothing committed), once the catalogue
// took it (before it replaces the old one), or once it is in place (the disk full from then
// on). Before the rename the save fails and the old file stays with its entry as it was (put
// back in the catalogue when it had taken the new one); after it the editor says that the
// picture was saved and has nothing left to save. Either way the entry is true to the file in
// place (its size, thumbnail and look) and the next start keeps it, also for a picture whose
// row the catalogue's background hashing had not made yet.
TEST_F(EditedPictureIdentity, ASaveThatFailsAtAnyStepLeavesTheEntryTrueToTheFileInPlace)
{
    using Step = PictureFileHashes::Step;
    struct Case {
        Step step;
        bool hadRow;
        bool replaced; // the new file is in place
    };
    const Case cases[] = {{Step::ReplacementRead, true, false}, {Step::ReplacementNoted, true, false},
                          {Step::Replaced, true, true},         {Step::ReplacementRead, false, false},
                          {Step::ReplacementNoted, false, false}, {Step::Replaced, false, true}};
    const std::string cameFrom = ContentHash::OfFile((Cameras / "canon-ixus40.jpg").string());
    for (const Case& c : cases) {
        SCOPED_TRACE("failing at step " + std::to_string(static_cast<int>(c.step)) + ", " +
                     (c.hadRow ? "with" : "without") + " a row before");
        Image* image = ImportCamera("canon-ixus40.jpg");
        const long id = image->GetImageId();
        const std::string path = image->GetFilePath();
        if (!c.hadRow)
            Sql("DELETE FROM QNImageHash WHERE imageId = " + std::to_string(id) + ";");
        // An edit saved before: the file is no longer the one the picture came from.
        OpenEditor(image);
        ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandRotateCW));
        if (c.hadRow) {
            ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
        }
        const std::string previous = ContentHash::OfFile(path);
        const std::string sizeBefore = Sql("SELECT width, height, fileSize FROM QNImage WHERE imageId = " + std::to_string(id) + ";");

        Trim(0.65);
        const Step end = c.step;
        PictureFileHashes::SetStepHook([end](Step step) {
            if (step == end)
                throw QNException(1, "test", 0, "No space left on device");
        });
        prompts.clear();
        if (c.replaced) {
            EXPECT_NO_THROW(editor->SaveEditedImage());
            EXPECT_FALSE(editor->IsChanged());
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_NE(prompts.front().find("The picture was saved"), std::string::npos) << prompts.front();
        } else {
            EXPECT_THROW(editor->SaveEditedImage(), QNException);
            EXPECT_TRUE(editor->IsChanged());
            EXPECT_EQ(Sql("SELECT width, height, fileSize FROM QNImage WHERE imageId = " + std::to_string(id) + ";"),
                      sizeBefore);
        }
        PictureFileHashes::SetStepHook({});
        const std::string inPlace = ContentHash::OfFile(path);
        EXPECT_EQ(inPlace != previous, c.replaced);
        if (c.hadRow || c.replaced)
            ExpectRowOfFile(id, c.hadRow ? cameFrom : previous);
        const ImageFileInfo info = ImageFileReader::ReadInfo(path);
        EXPECT_EQ(image->GetRecord()->GetWidth(), info.DisplayWidth());
        EXPECT_EQ(image->GetRecord()->GetFileSize(), fs::file_size(path));
        for (const auto& e : fs::directory_iterator(File("repository")))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path() << " is left in the repository";

        ExpectKept(UncleanEndAndStart(), id, inPlace, "Canon DIGITAL IXUS 40");
        if (HasFailure())
            return;
    }
}

// "Open with another program": the other program writes the picture anew, trimmed, and the
// catalogue sees it, through the tray's watch of the picture's folder or through Refresh changed
// thumbnails. It takes the new file's size, thumbnail and hashes together, and the next start
// keeps the file with its entry.
TEST_F(EditedPictureIdentity, APictureRewrittenByAnotherProgramKeepsItsFileAfterAnUncleanEnd)
{
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "seen by the watch" : "seen by Refresh changed thumbnails");
        Image* image = ImportCamera("canon-powershot-sx60hs.jpg");
        const long id = image->GetImageId();
        const std::string path = image->GetFilePath();
        const std::string cameFrom = ContentHash::OfFile((Cameras / "canon-powershot-sx60hs.jpg").string());
        // Recorded as changed long before the other program's save.
        image->GetRecord()->SetModifiedDateTime(DateTime(2000, 1, 1, 0, 0, 0));
        image->Save();
        auto tray = std::make_unique<QNImageTray>();
        tray->AddImageWithThumbnail(image, false);
        int reloads = 0;
        QObject::connect(tray.get(), &QNImageTray::WatchedImageReloaded, [&reloads](Image*) { ++reloads; });
        if (watched) {
            tray->WatchImageFolder(image);
            QTest::qWait(200);
        }

        const QImage trimmed = RewriteAsAnotherProgram(image, TrimmedToThreeFifths);
        ASSERT_FALSE(trimmed.isNull());
        const std::string changed = ContentHash::OfFile(path);
        if (watched) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return reloads > 0 && Row(id).fileHash == changed; }, 6000));
        } else {
            tray->SelectAll(false);
            tray->RefreshChangedThumbnails();
        }
        EXPECT_EQ(image->GetRecord()->GetWidth(), trimmed.width());
        EXPECT_EQ(Sql("SELECT width FROM QNImage WHERE imageId = " + std::to_string(id) + ";"),
                  std::to_string(trimmed.width()));
        ExpectRowOfFile(id, cameFrom);
        QNImageTray::StopFolderWatcher();
        tray.reset();

        ExpectKept(UncleanEndAndStart(), id, changed, "Canon PowerShot SX60 HS");
        if (HasFailure())
            return;
    }
}

// Two pictures handed to another program in one run, each rewritten by it in turn (the first
// after the second was handed over): the catalogue sees both, and after an unclean end both
// keep their files with their entries.
TEST_F(EditedPictureIdentity, EveryPictureHandedToAnotherProgramIsWatchedUntilTheRunEnds)
{
    const char* names[] = {"canon-ixus40.jpg", "canon-powershot-sx60hs.jpg"};
    const char* models[] = {"Canon DIGITAL IXUS 40", "Canon PowerShot SX60 HS"};
    Image* images[2];
    for (int i = 0; i < 2; ++i)
        images[i] = ImportCamera(names[i]);
    const long ids[2] = {images[0]->GetImageId(), images[1]->GetImageId()};
    auto tray = std::make_unique<QNImageTray>();
    for (Image* image : images) {
        tray->AddImageWithThumbnail(image, false);
        tray->WatchImageFolder(image);
    }
    EXPECT_EQ(QNImageTray::WatchedImages(), (std::vector<Image*>{images[0], images[1]}));
    QTest::qWait(200);
    std::string changed[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const QImage trimmed = RewriteAsAnotherProgram(images[i], TrimmedToThreeFifths);
        ASSERT_FALSE(trimmed.isNull());
        changed[i] = ContentHash::OfFile(images[i]->GetFilePath());
        const long id = ids[i];
        ASSERT_TRUE(QTest::qWaitFor([&] { return Row(id).fileHash == changed[i]; }, 6000));
        EXPECT_EQ(images[i]->GetRecord()->GetWidth(), trimmed.width());
        ExpectRowOfFile(id, ContentHash::OfFile((Cameras / names[i]).string()));
    }
    QNImageTray::StopFolderWatcher();
    EXPECT_TRUE(QNImageTray::WatchedImages().empty());
    tray.reset();

    const RepositorySetAside::Waiting waiting = UncleanEndAndStart();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        ExpectKept(waiting, ids[i], changed[i], models[i]);
    }
}

// The catalogue restored from a backup made before the pictures were edited: a picture
// trimmed hard and turned in the editor, and one rewritten by another program while watched,
// since the backup. The profile's note of the pictures' own edits outlives the restore, and
// the look keeps both files with their entries.
TEST_F(EditedPictureIdentity, APictureEditedSinceTheBackupIsKeptAfterARestore)
{
    PictureFileHashes::SetEditNotePath(File("qncatalogue.edits").string());
    Image* edited = ImportCamera("canon-ixus40.jpg");
    Image* outside = ImportCamera("canon-powershot-sx60hs.jpg");
    const long editedId = edited->GetImageId();
    const long outsideId = outside->GetImageId();
    // The backup, as the restore puts it back.
    Database::Disconnect();
    fs::copy_file(File("catalogue.db"), File("backup.db"));
    ASSERT_TRUE(Database::Connect());

    OpenEditor(edited);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandRotateCW));
    Trim(0.45);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
    const std::string editedBytes = ContentHash::OfFile(edited->GetFilePath());

    auto tray = std::make_unique<QNImageTray>();
    tray->AddImageWithThumbnail(outside, false);
    tray->WatchImageFolder(outside);
    QTest::qWait(200);
    ASSERT_FALSE(RewriteAsAnotherProgram(outside, [](const QImage& picture) {
                     return picture.copy(0, 0, picture.width() / 3, picture.height() / 3).mirrored(false, true);
                 }).isNull());
    const std::string outsideBytes = ContentHash::OfFile(outside->GetFilePath());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Row(outsideId).fileHash == outsideBytes; }, 6000));
    QNImageTray::StopFolderWatcher();
    tray.reset();

    // The restore: the backup's catalogue, the repository as it is now.
    const RepositorySetAside::Waiting waiting = UncleanEndAndStart(File("backup.db").string());
    ExpectKept(waiting, editedId, editedBytes, "Canon DIGITAL IXUS 40");
    ExpectKept(waiting, outsideId, outsideBytes, "Canon PowerShot SX60 HS");
}
