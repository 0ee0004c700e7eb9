// The hashing job's first step makes the thumbnails that an import which died left out, on a
// thread of its own, while the window thread deletes pictures (a delete in Check mode right
// after such a start): no picture is freed while the step reads it, and a picture deleted
// meanwhile gets no thumbnail row. Built with -fsanitize=thread this is the race probe:
//   cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread
//         -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
//   cmake --build build-tsan -j3 --target test_import
//   QT_QPA_PLATFORM=offscreen build-tsan/tests/import/test_import --gtest_filter='ThumbnailsWhileDeleting.*'
#include "import/ImportFixture.h"
#include "core/ImageManager.h"
#include "database/sqlite/SQLiteStatement.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QNImportTest;

namespace {

long Count(const std::string& sql)
{
    long n = 0;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const QN::SQLiteRow& row) { n = row.Long(0); });
    return n;
}

std::vector<long> Ids()
{
    std::vector<long> ids;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT imageId FROM QNImage ORDER BY imageId",
                                 [&](const QN::SQLiteRow& row) { ids.push_back(row.Long(0)); });
    return ids;
}

class ThumbnailsWhileDeleting : public ImportFixture {};

TEST_F(ThumbnailsWhileDeleting, APictureDeletedMeanwhileIsNeitherReadFreedNorGivenAThumbnail)
{
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files.push_back(QString::fromStdString(Picture("p" + std::to_string(i) + ".png", 200 + i, 150)));
    QNImportEngine engine;
    ASSERT_TRUE(engine.RunFileImport(files));
    const std::vector<long> ids = Ids();
    ASSERT_EQ(ids.size(), 40u);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "DELETE FROM QNThumbnail");
        ImageManager& manager = ImageManager::Instance();
        // Cached, as the window has them after the start: a delete frees the object.
        std::vector<long> present = Ids();
        for (long id : present)
            manager.GetImageById(id);
        std::atomic<bool> stop{false};
        std::thread step([&] {
            try {
                ImportRecovery::MakeMissingThumbnails(&stop);
            } catch (...) {
                ADD_FAILURE() << "the step failed";
            }
        });
        // From the far end, every third picture, so that the deletes meet the step.
        for (std::size_t i = present.size(); i-- > 0;)
            if (i % 3 == 0)
                manager.DeleteImage(present[i], false);
        step.join();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM QNThumbnail WHERE imageId NOT IN (SELECT imageId FROM QNImage)"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImage WHERE imageId NOT IN (SELECT imageId FROM QNThumbnail)"), 0);
    }
    EXPECT_LT(Ids().size(), 40u);
}

} // namespace
