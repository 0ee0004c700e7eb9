// Re-import: pictures on an overspill volume are brought into the repository; one that cannot
// be found stays where it was and the user is told.

#include "frame/FrameFixture.h"

#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "database/sqlite/SQLiteStatement.h"
#include "model/records/Storage.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "system/QNFolderChooser.h"
#include "controls/QNProgressWnd.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNFrameTest::FrameFixture;

class ReimportTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        fs::create_directories(File("repository"));
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
    }

    void TearDown() override
    {
        frame.reset();
        ImageManager::ResetInstance();
        FrameFixture::TearDown();
    }

    static ImageManager& Manager() { return ImageManager::Instance(); }

    Storage* Volume(const std::string& folder)
    {
        fs::create_directories(File(folder));
        Storage* storage = Manager().NewStorage();
        storage->SetPath(File(folder).string());
        storage->SetVolumeName("Holiday disc");
        Manager().SaveStorageIfDirty(storage);
        return storage;
    }

    // A picture on the volume whose file is named name there (written when it exists).
    Image* PictureOn(Storage* storage, const std::string& name, bool fileExists)
    {
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
        image->GetRecord()->SetOverspillFileName(name);
        image->SetStorage(storage);
        image = Manager().InsertNewImage(image);
        if (fileExists)
            WriteBytes(fs::path(storage->GetPath()) / name, "picture " + name);
        return image;
    }

    static void WriteBytes(const fs::path& p, const std::string& text) { QNTest::WriteFile(p, text); }
};

TEST_F(ReimportTest, BringsPicturesInAndReportsThoseThatStayOutside)
{
    MakeFrame();
    Storage* volume = Volume("volume");
    Image* found = PictureOn(volume, "a.png", true);
    Image* missing = PictureOn(volume, "b.png", false);
    Image* home = Manager().CreateImage();
    home->GetRecord()->SetFormat(XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
    home->SetStorage(Manager().GetStorageById(1));
    home = Manager().InsertNewImage(home);

    EXPECT_TRUE(QNMainFrame::AnyOutsideRepository({home, found}));
    EXPECT_FALSE(QNMainFrame::AnyOutsideRepository({home}));

    // The search for the missing file is cancelled.
    int asked = 0;
    QNFolderChooser::ScopedHandler cancel([&](QWidget*, const QString&) {
        ++asked;
        return QString();
    });
    EXPECT_EQ(frame->ReimportImages({home, found, missing}), 1);
    EXPECT_EQ(asked, 1);

    EXPECT_TRUE(found->GetStorage()->IsRepository());
    EXPECT_TRUE(fs::exists(found->GetFilePath()));
    EXPECT_FALSE(fs::exists(File("volume/a.png")));
    // The one that was not found keeps its catalogue entry as it was.
    EXPECT_EQ(missing->GetStorage(), volume);
    EXPECT_EQ(missing->GetRecord()->GetOverspillFileName(), "b.png");
    EXPECT_TRUE(home->GetStorage()->IsRepository());

    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find('1'), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[0].find("%d"), std::string::npos) << prompts[0];

    // Everything in the repository: nothing to tell.
    prompts.clear();
    EXPECT_EQ(frame->ReimportImages({home, found}), 0);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(frame->ReimportImages({}), 0);
}

TEST_F(ReimportTest, TheWarningSaysWhyAndACatalogueFailureEndsTheRun)
{
    MakeFrame();
    Storage* volume = Volume("volume");
    Image* a = PictureOn(volume, "a.png", true);
    Image* b = PictureOn(volume, "b.png", true);
    // b's repository name is taken by a picture of a volume whose folder is the repository.
    const std::string bName = ImageManager::RepositoryFileName(
        b->GetImageId(), b->GetRecord()->GetFormat()->GetExtension());
    Storage* repositoryFolder = Manager().NewStorage();
    repositoryFolder->SetPath(File("repository").string());
    repositoryFolder->SetVolumeName("Repository folder");
    Manager().SaveStorageIfDirty(repositoryFolder);
    PictureOn(repositoryFolder, bName, true);

    EXPECT_EQ(frame->ReimportImages({a, b}), 1);
    EXPECT_TRUE(a->GetStorage()->IsRepository());
    EXPECT_EQ(b->GetStorage(), volume);
    EXPECT_EQ(QNTest::ReadFile(File("repository") / bName), "picture " + bName);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("another picture"), std::string::npos) << prompts[0];

    // The catalogue refuses c's switch: c stays whole on the volume, d is not tried.
    prompts.clear();
    Image* c = PictureOn(volume, "c.png", true);
    Image* d = PictureOn(volume, "d.png", true);
    SQLiteStatement::RunText(QN_SQL_SITE(16),
                             "CREATE TRIGGER refuse BEFORE UPDATE ON QNImage WHEN OLD.imageId = " +
                                 std::to_string(c->GetImageId()) +
                                 " AND NEW.storageId = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(frame->ReimportImages({c, d}), QNException);
    EXPECT_TRUE(prompts.empty());
    for (Image* image : {c, d}) {
        EXPECT_EQ(image->GetStorage(), volume);
        EXPECT_TRUE(fs::exists(image->GetFilePath())) << image->GetFilePath();
    }
    EXPECT_FALSE(fs::exists(File("repository") /
                            ImageManager::RepositoryFileName(c->GetImageId(), "png")));
}

// A re-import is not cancelled: a close of the progress window is refused, the window stays
// up until the last picture, and every picture comes back into the repository.
TEST_F(ReimportTest, AProgressWindowThatIsClosedStaysUpUntilTheLastPicture)
{
    MakeFrame();
    Storage* volume = Volume("volume");
    Image* a = PictureOn(volume, "a.png", true);
    Image* b = PictureOn(volume, "b.png", true);
    Image* c = PictureOn(volume, "c.png", true);
    int closes = 0;
    bool stayedUp = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QNProgressWnd*>(w); progress && progress->isVisible()) {
                progress->close();
                ++closes;
                stayedUp = progress->isVisible() && !progress->IsCancelled();
            }
    });
    EXPECT_EQ(frame->ReimportImages({a, b, c}), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(stayedUp);
    for (Image* image : {a, b, c}) {
        EXPECT_TRUE(image->GetStorage()->IsRepository());
        EXPECT_TRUE(fs::exists(image->GetFilePath())) << image->GetFilePath();
    }
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(frame->isEnabled());
}

} // namespace
