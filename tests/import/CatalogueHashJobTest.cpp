// A catalogue from before the hashes: the data upgrade adds their table, and the background
// job hashes every picture, in batches that survive a stop, going on where it stopped.
#include "import/ImportFixture.h"
#include "files/CatalogueHashJob.h"
#include "app/QNDataUpgrade.h"
#include "core/ContentHash.h"
#include "database/ImageHashEntity.h"
#include "database/sqlite/SQLiteStatement.h"
#include "import/QNImportEngine.h"
#include "import/ImportRecovery.h"
#include "model/exceptions/QNException.h"
#include "database/ThumbnailEntity.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "../support/ScopedWriteAheadLog.h"
#include "../support/PageReadWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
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
    // Read from the pictures' own files: both hashes are theirs.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE fileHash = contentHash"), 3);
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

// The job's reads of the whole catalogue (the orphans, the counts, the pictures without rows)
// run on a connection of their own: the window thread holding the catalogue's mutex does not
// keep them waiting, and each ends at once at a stop. Orphans go; a picture's own row stays.
TEST_F(CatalogueHashing, TheJobsLongReadsTakeNoLockAndEndAtAStop)
{
    QNTest::ScopedWriteAheadLog writeAhead;
    ImportAndForget(3);
    QNDataUpgrade::UpgradeCatalogue();
    Database::Disconnect();
    ASSERT_TRUE(Database::Connect());
    if (!SQLiteReaderConnection::Open())
        GTEST_SKIP() << "the write-ahead log cannot be used on this file system";
    const long first = Count("SELECT MIN(imageId) FROM QNImage");
    Sql("INSERT INTO QNImageHash (imageId, contentHash) VALUES ('" + std::to_string(first) + "', 'own')");
    for (long orphan = 900001; orphan <= 900002; ++orphan)
        Sql("INSERT INTO QNImageHash (imageId, contentHash) VALUES ('" + std::to_string(orphan) + "', 'x')");

    std::atomic<bool> stop{false};
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    hashes->SetStopFlag(&stop);
    {
        // At every page the job reads, another thread (the window's) can take the mutex.
        const std::thread::id test = std::this_thread::get_id();
        std::atomic<long> jobReads{0};
        std::atomic<long> heldWhileRead{0};
        PageReadWatch watch([&](long) {
            if (std::this_thread::get_id() == test)
                return;
            ++jobReads;
            const bool free = std::async(std::launch::async, [] {
                                  if (!Database::Mutex().try_lock())
                                      return false;
                                  Database::Mutex().unlock();
                                  return true;
                              }).get();
            if (!free)
                ++heldWhileRead;
        });
        const std::string answer = std::async(std::launch::async, [&] {
                                       return std::to_string(hashes->CountWithout()) + " " +
                                              std::to_string(hashes->CountWithoutTurns()) + " " +
                                              std::to_string(hashes->FilesWithout(0, 10).size()) + " " +
                                              std::to_string(hashes->PerceptualWithoutTurns(0, 10).size());
                                   }).get();
        EXPECT_EQ(answer, "2 0 2 0");
        EXPECT_GT(jobReads.load(), 0);
        EXPECT_EQ(heldWhileRead.load(), 0);
    }
    EXPECT_EQ(hashes->RemoveOrphans(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), 1);

    stop = true;
    const std::vector<std::function<void()>> reads = {
        [&] { hashes->RemoveOrphans(); },
        [&] { hashes->CountWithout(); },
        [&] { hashes->CountWithoutTurns(); },
        [&] { hashes->FilesWithout(0, 10); },
        [&] { hashes->PerceptualWithoutTurns(0, 10); },
    };
    for (std::size_t i = 0; i < reads.size(); ++i)
        EXPECT_THROW(reads[i](), QN::QNException) << "read " << i;

    // The look for new pictures without a thumbnail, the job's first step, is a read of the
    // same kind: beside the held lock, and ended by the stop.
    const long last = Count("SELECT MAX(imageId) FROM QNImage");
    Sql("DELETE FROM QNThumbnail WHERE imageId = '" + std::to_string(last) + "'");
    EXPECT_THROW(ImportRecovery::MakeMissingThumbnails(&stop), QN::QNException);
    std::atomic<bool> go{false};
    std::unique_ptr<ThumbnailEntity> thumbnails(Database::CreateThumbnailEntity());
    std::atomic<long> lookReads{0};
    std::vector<long> lacking;
    {
        const std::thread::id test = std::this_thread::get_id();
        PageReadWatch watch([&](long) { lookReads += std::this_thread::get_id() == test ? 0 : 1; });
        lacking = std::async(std::launch::async, [&] { return thumbnails->GetImageIdsWithout(0, &go); }).get();
    }
    EXPECT_GT(lookReads.load(), 0); // on a connection of its own
    EXPECT_EQ(lacking, std::vector<long>{last});
    CatalogueHashJob job(Repository(), nullptr);
    job.SetFirstStep([](const std::atomic<bool>* flag) { ImportRecovery::MakeMissingThumbnails(flag); });
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNThumbnail WHERE imageId = '" + std::to_string(last) + "'"), 1);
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

// Rows stored before the turned hashes were kept: the upgrade adds their columns once, and the
// job fills them from the thumbnails alone (the files are not read again), as the import
// would have, leaving the stored hashes as they were. A picture whose thumbnail cannot be read
// is passed over; the next run tries it again.
TEST_F(CatalogueHashing, RowsFromBeforeTheTurnedHashesGetThemFromTheirThumbnails)
{
    const int pictures = CatalogueHashJob::BatchSize + 3;
    QStringList list;
    for (int i = 0; i < pictures; ++i)
        list.push_back(QString::fromStdString(Picture("t" + std::to_string(i) + ".png", 40 + i, 30)));
    QNImportEngine engine;
    ASSERT_TRUE(engine.RunFileImport(list));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE turned90Hash IS NOT NULL AND "
                    "turned180Hash IS NOT NULL AND turned270Hash IS NOT NULL"),
              pictures);
    // The table as an earlier version made it, with the same rows.
    Sql("CREATE TABLE ImportedHashes AS SELECT * FROM QNImageHash");
    Sql("DROP TABLE QNImageHash");
    Sql("CREATE TABLE QNImageHash (imageId INTEGER PRIMARY KEY, contentHash TEXT NOT NULL DEFAULT '', "
        "perceptualHash INTEGER NOT NULL DEFAULT 0, perceptualKnown TEXT NOT NULL DEFAULT 'N')");
    Sql("CREATE INDEX QNImageHashByContent ON QNImageHash (contentHash)");
    Sql("INSERT INTO QNImageHash SELECT imageId, contentHash, perceptualHash, perceptualKnown FROM ImportedHashes");
    EXPECT_TRUE(QNDataUpgrade::UpgradeCatalogue());
    EXPECT_FALSE(QNDataUpgrade::UpgradeCatalogue());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE turned90Hash IS NULL"), pictures);
    // The file hash's column too, not known for these rows, and its index.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE fileHash IS NULL"), pictures);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'QNImageHashByFile'"), 1);

    std::filesystem::rename(File("repository"), File("repository aside"));
    const long last = Count("SELECT MAX(imageId) FROM QNImage");
    Sql("UPDATE QNThumbnail SET thumbnail = 'not a picture' WHERE imageId = '" + std::to_string(last) + "'");
    std::vector<std::pair<long, long>> heard;
    CatalogueHashJob job(Repository(), [&](long done, long total) { heard.emplace_back(done, total); });
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(job.Failed(), 0);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), (std::pair<long, long>(0, pictures)));
    EXPECT_EQ(heard.back(), (std::pair<long, long>(pictures, pictures)));
    const std::string same = "SELECT COUNT(*) FROM QNImageHash h JOIN ImportedHashes i ON i.imageId = h.imageId "
                             "WHERE h.contentHash = i.contentHash AND h.perceptualHash = i.perceptualHash AND "
                             "h.perceptualKnown = i.perceptualKnown AND h.turned90Hash = i.turned90Hash AND "
                             "h.turned180Hash = i.turned180Hash AND h.turned270Hash = i.turned270Hash";
    EXPECT_EQ(Count(same), pictures - 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE turned90Hash IS NULL AND imageId = '" +
                    std::to_string(last) + "'"),
              1);

    // Written only over the hash the row was read with.
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    const std::vector<StoredPerceptualHash> left = hashes->PerceptualWithoutTurns(0, 10);
    ASSERT_EQ(left.size(), 1u);
    StoredPerceptualHash changed = left.front();
    changed.hash ^= 1;
    EXPECT_FALSE(hashes->StoreTurnedHashes(changed));

    heard.clear();
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(heard.back(), (std::pair<long, long>(1, 1)));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE turned90Hash IS NULL"), 1);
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

// Pictures deleted while the job reads their files get no hash row, and a new picture that
// took a deleted one's id keeps its own hashes: the deleted picture's file comes in again
// without being called a duplicate.
TEST_F(CatalogueHashing, PicturesDeletedWhileTheirBatchIsHashedLeaveNoRows)
{
    const std::vector<std::string> files = ImportAndForget(4);
    EXPECT_TRUE(QNDataUpgrade::UpgradeCatalogue());
    const std::string deletedHash = ContentHash::OfFile(files[3]);
    const std::string other = Picture("other.png", 90, 20);
    CatalogueHashJob job(Repository(), {});
    job.SetBeforeStore([&](long last) {
        EXPECT_EQ(last, 4);
        Manager().DeleteImage(2, false);
        Manager().DeleteImage(4, false);
        // The next picture gets the highest id again.
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(other)}));
    });
    EXPECT_TRUE(job.Run());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE imageId = 2"), 0);
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    const std::vector<ContentHashMatch> found = hashes->FindByContent(ContentHash::OfFile(other));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().imageId, 4);
    EXPECT_TRUE(hashes->FindByContent(deletedHash).empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), 3);

    // Nothing is written for a picture that is gone, whoever writes.
    ImageHashes row;
    row.imageId = 2;
    row.contentHash = deletedHash;
    hashes->Store(row);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE imageId = 2"), 0);

    duplicateAnswers = {QMessageBox::No};
    QNImportEngine engine;
    EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(files[3])}));
    EXPECT_TRUE(duplicateQuestions.empty()) << duplicateQuestions.front();
}
