// A catalogue from before the hashes: the data upgrade adds their table, and the background
// job hashes every picture, in batches that survive a stop, going on where it stopped.
#include "import/ImportFixture.h"
#include "app/CatalogueHashJob.h"
#include "app/QNDataUpgrade.h"
#include "core/ContentHash.h"
#include "database/ImageHashEntity.h"
#include "database/sqlite/SQLiteStatement.h"
#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using namespace QNImportTest;

namespace {

void Sql(const std::string& sql) { QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql); }

long Count(const std::string& sql)
{
    long n = 0;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const QN::SQLiteRow& row) { n = row.Long(0); });
    return n;
}

class CatalogueHashing : public ImportFixture {
protected:
    // Pictures imported, then the catalogue made as an earlier version left it.
    std::vector<std::string> ImportAndForget(int count)
    {
        std::vector<std::string> files;
        QStringList list;
        for (int i = 0; i < count; ++i) {
            files.push_back(Picture("p" + std::to_string(i) + ".png", 40 + i, 30));
            list.push_back(QString::fromStdString(files.back()));
        }
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport(list));
        Sql("DROP TABLE QNImageHash");
        return files;
    }
    std::string Repository() const { return File("repository").string(); }
};

TEST_F(CatalogueHashing, TheUpgradeAddsTheTableOnceAndTheJobHashesEveryPicture)
{
    const std::vector<std::string> files = ImportAndForget(3);
    EXPECT_TRUE(QNDataUpgrade::UpgradeCatalogue());
    EXPECT_FALSE(QNDataUpgrade::UpgradeCatalogue());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), 0);

    std::vector<std::pair<long, long>> heard;
    CatalogueHashJob job(Repository(), [&](long done, long total) { heard.emplace_back(done, total); });
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE perceptualKnown = 'Y' AND contentHash <> ''"), 3);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), (std::pair<long, long>(0, 3)));
    EXPECT_EQ(heard.back(), (std::pair<long, long>(3, 3)));
    // The hashes are those of the repository files, which are copies of the imported ones.
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    for (const std::string& file : files)
        EXPECT_EQ(hashes->FindByContent(ContentHash::OfFile(file)).size(), 1u) << file;

    // A second run has nothing to do and says nothing.
    heard.clear();
    EXPECT_TRUE(job.Run());
    EXPECT_TRUE(heard.empty());
}

TEST_F(CatalogueHashing, AStoppedJobKeepsItsBatchesAndTheNextOneGoesOn)
{
    const int pictures = CatalogueHashJob::BatchSize + 6;
    ImportAndForget(pictures);
    QNDataUpgrade::UpgradeCatalogue();
    {
        std::unique_ptr<CatalogueHashJob> job;
        job = std::make_unique<CatalogueHashJob>(Repository(), [&](long done, long) {
            if (done > 0)
                job->Stop(); // from the job's own thread: only the flag is set
        });
        job->Start();
        while (job->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), CatalogueHashJob::BatchSize);

    // A picture whose file is gone is told and left to do; one without a thumbnail gets its
    // content hash alone.
    const long last = Count("SELECT MAX(imageId) FROM QNImage");
    Sql("DELETE FROM QNThumbnail WHERE imageId = '" + std::to_string(last) + "'");
    const std::filesystem::path gone = File("repository/image" + std::to_string(last - 1) + ".png");
    const std::filesystem::path aside = File("aside.png");
    std::filesystem::rename(gone, aside);
    long lastTotal = -1;
    long lastDone = -1;
    CatalogueHashJob rest(Repository(), [&](long done, long total) {
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_TRUE(rest.Run());
    EXPECT_EQ(lastTotal, 6);
    EXPECT_EQ(lastDone, 6);
    EXPECT_EQ(rest.Failed(), 1);
    EXPECT_FALSE(rest.FailureReason().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), pictures - 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE contentHash = ''"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE perceptualKnown = 'N'"), 1);

    // The next run tries it again: still gone, still told; back, hashed.
    EXPECT_TRUE(rest.Run());
    EXPECT_EQ(lastTotal, 1);
    EXPECT_EQ(rest.Failed(), 1);
    std::filesystem::rename(aside, gone);
    EXPECT_TRUE(rest.Run());
    EXPECT_EQ(rest.Failed(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), pictures);
}

// No file readable: every picture failed and is told, none is marked done.
TEST_F(CatalogueHashing, WhenNoFileCanBeReadNothingIsMarkedDone)
{
    ImportAndForget(3);
    QNDataUpgrade::UpgradeCatalogue();
    CatalogueHashJob job(File("no such repository").string(), {});
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(job.Failed(), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), 0);
}

} // namespace
