// A repository on a real exFAT volume (through FUSE), which has neither the refusing rename
// nor hard links: pictures are placed by an exclusive copy, and a file no entry owns under a
// new picture's name is set aside there, never replaced.
#include "import/ImportFixture.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"
#include "support/ExfatVolume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace QNImportTest;

namespace {

class ImportExfat : public ImportFixture {};

TEST_F(ImportExfat, PicturesArePlacedAndUnknownFilesSetAsideOnAnExfatRepository)
{
    QNTest::ExfatVolume volume;
    if (!volume.Mounted())
        GTEST_SKIP() << "no exFAT volume here: " << volume.SkipReason();
    const fs::path repository = volume.Path() / "repository";
    fs::create_directories(repository);
    Configuration().SetString("RepositoryPath", repository.string());
    const std::string one = Picture("one.png", 50, 40);
    const std::string two = Picture("two.png", 51, 40);
    QNImportEngine engine;
    ASSERT_TRUE(engine.RunFileImport({QString::fromStdString(one), QString::fromStdString(two)}))
        << engine.LastFailure().toStdString();
    EXPECT_TRUE(QNTest::ReadFile(repository / "image1.png") == QNTest::ReadFile(one));
    EXPECT_TRUE(QNTest::ReadFile(repository / "image2.png") == QNTest::ReadFile(two));

    QNTest::WriteFile(repository / "image3.png", "not the catalogue's");
    const std::string three = Picture("three.png", 52, 40);
    ASSERT_TRUE(engine.RunFileImport({QString::fromStdString(three)})) << engine.LastFailure().toStdString();
    EXPECT_TRUE(QNTest::ReadFile(repository / "image3.png") == QNTest::ReadFile(three));
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Pending(repository.string());
    ASSERT_EQ(waiting.files.size(), 1u);
    EXPECT_EQ(QNTest::ReadFile(waiting.files[0]), "not the catalogue's");
    // Nothing of the run is left on the volume beside them.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(repository)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 5u) << "three pictures, the folder set aside and its note";
}

} // namespace
