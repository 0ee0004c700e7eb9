// Repository files matched to their entries when the catalogue is older than the repository
// (restored, or put back by hand): by their bytes, else by their look, so that a picture edited
// since stays with its entry and another picture under the entry's name goes aside.
#include "import/ImportFixture.h"
#include "core/ContentHash.h"
#include "database/sqlite/SQLiteStatement.h"
#include "import/QNImportEngine.h"
#include "import/ZipTestSupport.h"
#include "import/RepositorySetAside.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

// A scene of coloured discs, a different one for each seed.
QImage Scene(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor(random.bounded(256), random.bounded(256), random.bounded(256)));
        painter.drawEllipse(QPoint(random.bounded(w), random.bounded(h)), random.bounded(w / 4) + 3,
                            random.bounded(h / 4) + 3);
    }
    return image;
}

enum class Change { None, Retouch, Flip };

// The same scene edited: a small mark and a little brighter, or flipped left to right.
QImage Edited(const QImage& scene, Change edit = Change::Retouch)
{
    if (edit == Change::Flip)
        return scene.mirrored(true, false);
    QImage image = scene;
    QPainter painter(&image);
    painter.fillRect(2, 2, 5, 4, Qt::red);
    painter.fillRect(0, 0, image.width(), image.height(), QColor(255, 255, 255, 20));
    return image;
}

class RepositoryIdentity : public ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        // Uncompressed scans stay as they are.
        Configuration().SetString("ConvertBMP", "Not set");
    }
    std::string Save(const QImage& image, const std::string& name)
    {
        const std::string path = File("in/" + name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
        return path;
    }
    long Import(const std::string& path)
    {
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(path)}));
        return tray->added.empty() ? -1 : tray->added.back();
    }
    std::string RepositoryFile(long id) { return Manager().GetImageById(id)->GetFilePath(); }
    // The catalogue as it is now, to be put back later as a restore does.
    void KeepCatalogue() { fs::copy_file(File("catalogue.db"), File("kept.db"), fs::copy_options::overwrite_existing); }
    void PutBackCatalogue()
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        fs::copy_file(File("kept.db"), File("catalogue.db"), fs::copy_options::overwrite_existing);
        ASSERT_TRUE(Database::Connect());
    }
    RepositorySetAside::Waiting Look()
    {
        RepositorySetAside::Options options;
        options.checkIdentity = true;
        options.changedSince = -1;
        return RepositorySetAside::Run(File("repository").string(), options);
    }
};

} // namespace

// Another picture of exactly the same byte size and dimensions under an id given again since
// (uncompressed scans of one setting): set aside, and the entry named. Also when the id was
// given again a moment after the first picture's import, so that its file came within seconds
// of the import time the entry holds.
TEST_F(RepositoryIdentity, AnotherPictureOfTheSameSizeAndDimensionsUnderAReusedIdIsSetAside)
{
    for (const bool moments : {false, true}) {
        SCOPED_TRACE(moments ? "the id given again a moment later" : "the id given again later");
        const std::string before = moments ? "second" : "first";
        const long first = Import(Save(Scene(64, 48, 1), before + ".bmp"));
        KeepCatalogue();
        Manager().DeleteImage(first, false);
        const std::string other = Save(Scene(64, 48, 2), before + "-other.bmp");
        const long reused = Import(other);
        ASSERT_EQ(reused, first);
        const std::string file = RepositoryFile(reused);
        ASSERT_EQ(fs::file_size(file), fs::file_size(File("in/" + before + ".bmp")));
        PutBackCatalogue();
        if (moments) {
            // The entry's import two seconds before the other picture's file came.
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            const std::time_t then = st.st_ctim.tv_sec - 2;
            std::tm local{};
            ::localtime_r(&then, &local);
            char date[16];
            char time[16];
            std::strftime(date, sizeof date, "%Y%m%d", &local);
            std::strftime(time, sizeof time, "%H%M%S", &local);
            QN::SQLiteStatement::RunText(QN_SQL_SITE(16), std::string("UPDATE QNImage SET importDate = ") + date +
                                                              ", importTime = " + time +
                                                              " WHERE imageId = " + std::to_string(first));
        }

        const RepositorySetAside::Waiting waiting = Look();
        EXPECT_EQ(waiting.entries, std::vector<long>{first});
        EXPECT_TRUE(waiting.doubtful.empty());
        ASSERT_EQ(waiting.files.size(), 1u);
        EXPECT_EQ(ContentHash::OfFile(waiting.files[0]), ContentHash::OfFile(other));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(Manager().GetImageById(first)->GetRecord()->GetPriorFileName(), before + ".bmp");
        // The offer answered, its files imported elsewhere: the next case starts from an
        // empty repository.
        RepositorySetAside::Answered(File("repository").string());
        fs::remove_all(waiting.folder);
        Manager().DeleteImage(first, false);
        if (HasFailure())
            return;
    }
}

// A picture edited after the catalogue was written (the same picture, other bytes and another
// size; retouched or flipped), stored as it came or converted: it stays with its entry, and
// nothing is set aside or named. Nor is a converted picture's file that did not change.
TEST_F(RepositoryIdentity, APictureEditedSinceStaysWithItsEntry)
{
    Configuration().SetString("ConvertTIFF", "image/png");
    struct Case {
        const char* name;
        Change edit;
    };
    const Case cases[] = {{"photo.png", Change::Retouch},
                          {"flipped.png", Change::Flip},
                          {"scan.tif", Change::Retouch},
                          {"unchanged.tif", Change::None}};
    int seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage scene = Scene(160, 120, ++seed);
        const long id = Import(Save(scene, c.name));
        const std::string file = RepositoryFile(id);
        KeepCatalogue();
        if (c.edit != Change::None) {
            const std::string before = Slurp(file);
            ASSERT_TRUE(Edited(scene, c.edit).save(QString::fromStdString(file), "PNG"));
            ASSERT_NE(Slurp(file), before);
        }
        PutBackCatalogue();
        const RepositorySetAside::Waiting waiting = Look();
        EXPECT_TRUE(waiting.entries.empty());
        EXPECT_TRUE(waiting.doubtful.empty());
        EXPECT_TRUE(waiting.files.empty());
        EXPECT_TRUE(fs::exists(file));
        RepositorySetAside::Answered(File("repository").string());
    }
}

// Nothing to tell by: an entry without perceptual hashes or thumbnail whose file changed in
// size but not in its dimensions. The file stays with its entry, which the note names.
TEST_F(RepositoryIdentity, AFileThatCannotBeToldStaysWithItsEntryAndIsNamed)
{
    const QImage scene = Scene(80, 60, 3);
    const long id = Import(Save(scene, "photo.png"));
    const std::string file = RepositoryFile(id);
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "UPDATE QNImageHash SET perceptualKnown = 'N'");
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "DELETE FROM QNThumbnail");
    KeepCatalogue();
    ASSERT_TRUE(Edited(scene).save(QString::fromStdString(file), "PNG"));
    PutBackCatalogue();

    const RepositorySetAside::Waiting waiting = Look();
    EXPECT_TRUE(waiting.entries.empty());
    EXPECT_EQ(waiting.doubtful, std::vector<long>{id});
    EXPECT_TRUE(waiting.files.empty());
    EXPECT_TRUE(waiting.folder.empty());
    EXPECT_TRUE(fs::exists(file));
    // Still named at the next look, until the offer was answered.
    EXPECT_EQ(RepositorySetAside::Pending(File("repository").string()).doubtful, std::vector<long>{id});
    RepositorySetAside::Answered(File("repository").string());
    EXPECT_TRUE(RepositorySetAside::Pending(File("repository").string()).doubtful.empty());
}
