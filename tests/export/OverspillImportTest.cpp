// Import as overspill: the storage of a new volume folder is stored together with the
// picture's entry, so a picture that cannot be entered leaves no storage behind.

#include "export/ExportFixture.h"

#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace QNExportTest;
namespace fs = std::filesystem;

namespace {

class OverspillImport : public ExportFixture {};

TEST_F(OverspillImport, AFailedEntryLeavesNoStorageAndTheVolumeNameFree)
{
    fs::create_directories(File("volume"));
    const std::string path = File("volume/a.jpg").string();
    ASSERT_TRUE(QNImportTest::Pattern(120, 90).save(QString::fromStdString(path), "JPEG"));
    const std::string bytes = QNTest::ReadFile(path);
    const std::size_t storages = Manager().GetStorages().size();

    QNImportEngine engine;
    engine.SetImportAsOverspill(1);
    engine.SetOverspillVolume("DVD1");
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON QNImage BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(engine.ImportFile(QString::fromStdString(path)));
    EXPECT_NE(engine.LastFailure().toStdString().find("refused"), std::string::npos)
        << engine.LastFailure().toStdString();
    Exec("DROP TRIGGER refuse;");

    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNImage"), "0");
    EXPECT_EQ(Manager().GetStorages().size(), storages);
    EXPECT_FALSE(Manager().StorageNameExists("DVD1"));
    EXPECT_TRUE(QNTest::ReadFile(path) == bytes) << path;

    // The same import goes through now, on one new storage.
    ASSERT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNStorage"), "2");
    EXPECT_EQ(Value("SELECT volumeName FROM QNStorage WHERE storageId <> 1"), "DVD1");
    Image* image = Reloaded(tray->added.back());
    EXPECT_EQ(image->GetStorage()->GetVolumeName(), "DVD1");
    EXPECT_EQ(image->GetRecord()->GetOverspillFileName(), "a.jpg");
    EXPECT_EQ(Manager().GetStorages().size(), storages + 1);
}

} // namespace
