// The links of a whole selection, read and written through a few statements: what the groups
// block, the group browse panel and the author and distributor blocks show and save for
// thousands of pictures.

#include "ImageManagerFixture.h"

#include "core/SelectionLinks.h"
#include "model/records/Author.h"
#include "model/records/Group.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/entities/SQLiteImageLinkBatchEntity.h"
#include "../support/HeldReader.h"

#include "database/sqlite/SQLiteReaderConnection.h"
#include "../support/ScopedWriteAheadLog.h"

#include <atomic>
#include <future>
#include <unordered_map>

namespace ImageManagerTest {

namespace {

class SelectionLinksTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        Exec("INSERT INTO QNGroup (groupId, name) VALUES (1, 'A'), (2, 'B'), (3, 'C')");
        Exec("INSERT INTO QNAuthor (authorId, name) VALUES (1, 'One'), (2, 'Two')");
        for (int i = 0; i < 4; ++i)
            m_ids.push_back(AddImageRow(1));
        // 1: A, B   2: A   3: (none)   4: A, and A once more (a doubled row)
        Exec(Links("QNGroupImageLink", "groupId", {{1, 1}, {2, 1}, {1, 2}, {1, 4}, {1, 4}}));
        Exec(Links("QNAuthorImageLink", "authorId", {{2, 1}, {1, 1}, {2, 2}, {1, 4}, {2, 4}}));
    }

    static std::string Links(const char* table, const char* column, std::vector<std::pair<long, long>> rows)
    {
        std::string sql = std::string("INSERT INTO ") + table + " (" + column + ", imageId) VALUES ";
        for (std::size_t i = 0; i < rows.size(); ++i)
            sql += (i ? ", (" : "(") + std::to_string(rows[i].first) + ", " + std::to_string(rows[i].second) + ")";
        return sql;
    }
    std::vector<Image*> Pictures() const
    {
        std::vector<Image*> images;
        for (long id : m_ids)
            images.push_back(Manager().GetImageById(id));
        return images;
    }
    static std::string Members(long groupId)
    {
        std::string text;
        SQLiteStatement::RunText(QN_SQL_SITE(16),
                                 "SELECT imageId FROM QNGroupImageLink WHERE groupId = " + std::to_string(groupId) +
                                     " ORDER BY imageId",
                                 [&text](const SQLiteRow& row) { text += row.Text(0) + ";"; });
        return text;
    }

    std::vector<long> m_ids;
};

TEST_F(SelectionLinksTest, CountsPerRecordAndIdsPerPicture)
{
    std::vector<Image*> images = Pictures();
    // A null entry, an unsaved picture and a picture listed twice, as a selection may hold.
    std::unique_ptr<Image> unsaved(Manager().CreateImage());
    images.push_back(nullptr);
    images.push_back(unsaved.get());
    images.push_back(images.front());
    const std::unordered_map<long, std::size_t> groups = SelectionLinks::CountLinks(SelectionLinks::Kind::Group, images);
    EXPECT_EQ(groups, (std::unordered_map<long, std::size_t>{{1, 4}, {2, 2}}));

    const std::vector<std::vector<long>> authors = SelectionLinks::LinkedIds(SelectionLinks::Kind::Author, images);
    ASSERT_EQ(authors.size(), images.size());
    EXPECT_EQ(authors[0], (std::vector<long>{2, 1})); // in the order of the rows
    EXPECT_EQ(authors[1], (std::vector<long>{2}));
    EXPECT_TRUE(authors[2].empty());
    EXPECT_EQ(authors[3], (std::vector<long>{1, 2}));
    EXPECT_TRUE(authors[4].empty());
    EXPECT_TRUE(authors[5].empty());
    EXPECT_EQ(authors[6], authors[0]);
    EXPECT_TRUE(SelectionLinks::CountLinks(SelectionLinks::Kind::Company, images).empty());

    // The counts agree with the pictures' own lists once these are read.
    for (Image* image : Pictures())
        image->GetGroups();
    EXPECT_EQ(SelectionLinks::CountLinks(SelectionLinks::Kind::Group, Pictures()),
              (std::unordered_map<long, std::size_t>{{1, 3}, {2, 1}}));
}

TEST_F(SelectionLinksTest, ALargeSelectionReadsTheWholeTableWithTheSameResult)
{
    const long first = m_ids.back() + 1;
    const long count = static_cast<long>(SQLiteImageLinkBatchEntity::WholeTableFrom);
    Exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(first + count - 1) + ") INSERT INTO QNImage (imageId, statusLabel) SELECT i, 1 FROM n");
    Exec("INSERT INTO QNGroupImageLink (groupId, imageId) SELECT 3, imageId FROM QNImage WHERE imageId % 2 = 0 "
         "AND imageId >= " + std::to_string(first));
    std::vector<Image*> images = Pictures();
    std::vector<long> all = m_ids;
    for (long id = first; id < first + count; ++id)
        all.push_back(id);
    Manager().PreloadImages(all);
    for (long id = first; id < first + count; ++id)
        images.push_back(Manager().GetImageById(id));
    const auto counts = SelectionLinks::CountLinks(SelectionLinks::Kind::Group, images);
    EXPECT_EQ(counts.at(1), 3u);
    EXPECT_EQ(counts.at(2), 1u);
    EXPECT_EQ(counts.at(3), static_cast<std::size_t>(count / 2));
    // Pictures outside the selection do not count.
    images.resize(images.size() - 2);
    EXPECT_EQ(SelectionLinks::CountLinks(SelectionLinks::Kind::Group, images).at(3), static_cast<std::size_t>(count / 2 - 1));

    // Written in one go as well: every picture of the selection in group 3, none twice.
    EXPECT_EQ(SelectionLinks::SetGroup(Manager().GetGroupById(3), images, true), 0u);
    EXPECT_EQ(CountRows("QNGroupImageLink", "groupId = 3"), static_cast<int>(images.size()) + 1);
    EXPECT_EQ(SelectionLinks::SetGroup(Manager().GetGroupById(3), images, false), 0u);
    EXPECT_EQ(CountRows("QNGroupImageLink", "groupId = 3"), 1);
}

// The same selection when the table holds many more rows (links of pictures outside it): its
// rows are read through the index, with the same counts.
TEST_F(SelectionLinksTest, ALargeSelectionInAMuchLargerTableHasTheSameResult)
{
    const long first = m_ids.back() + 1;
    const long count = static_cast<long>(SQLiteImageLinkBatchEntity::WholeTableFrom);
    Exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(first + count - 1) + ") INSERT INTO QNImage (imageId, statusLabel) SELECT i, 1 FROM n");
    Exec("INSERT INTO QNGroupImageLink (groupId, imageId) SELECT 3, imageId FROM QNImage WHERE imageId % 2 = 0 "
         "AND imageId >= " + std::to_string(first));
    const long others = first + count;
    const long filler = SQLiteImageLinkBatchEntity::WholeTableShare * count * 2;
    Exec("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(others) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(others + filler - 1) + ") INSERT INTO QNGroupImageLink (groupId, imageId) SELECT 2, i FROM n");
    std::vector<Image*> images = Pictures();
    std::vector<long> all = m_ids;
    for (long id = first; id < first + count; ++id)
        all.push_back(id);
    Manager().PreloadImages(all);
    for (long id = first; id < first + count; ++id)
        images.push_back(Manager().GetImageById(id));
    const auto counts = SelectionLinks::CountLinks(SelectionLinks::Kind::Group, images);
    EXPECT_EQ(counts.at(1), 3u);
    EXPECT_EQ(counts.at(2), 1u);
    EXPECT_EQ(counts.at(3), static_cast<std::size_t>(count / 2));
    const std::vector<std::vector<long>> linked = SelectionLinks::LinkedIds(SelectionLinks::Kind::Group, images);
    ASSERT_EQ(linked.size(), images.size());
    EXPECT_EQ(linked.back(), (first + count - 1) % 2 == 0 ? std::vector<long>{3} : std::vector<long>{});
}

TEST_F(SelectionLinksTest, SetGroupWritesRowsAndTheListsThatAreInMemory)
{
    std::vector<Image*> images = Pictures();
    Group* b = Manager().GetGroupById(2);
    // Picture 2 has its lists in memory: they follow the rows; the others read them later.
    Image* loaded = images[1];
    EXPECT_TRUE(loaded->GetGroups().size() == 1);
    EXPECT_FALSE(images[2]->HasDetails());
    EXPECT_EQ(SelectionLinks::SetGroup(b, images, true), 0u);
    EXPECT_EQ(Members(2), "1;2;3;4;");
    EXPECT_EQ(loaded->GetGroups(), (std::vector<Group*>{Manager().GetGroupById(1), b}));
    EXPECT_FALSE(images[2]->HasDetails());
    EXPECT_EQ(images[2]->GetGroups(), (std::vector<Group*>{b}));

    EXPECT_EQ(SelectionLinks::SetGroup(b, {images[0], images[1]}, false), 0u);
    EXPECT_EQ(Members(2), "3;4;");
    EXPECT_EQ(loaded->GetGroups(), (std::vector<Group*>{Manager().GetGroupById(1)}));

    // An unsaved picture and a group without row cannot be linked; nothing is written for them.
    std::unique_ptr<Image> unsaved(Manager().CreateImage());
    EXPECT_EQ(SelectionLinks::SetGroup(b, {unsaved.get(), nullptr, images[0]}, true), 1u);
    EXPECT_EQ(Members(2), "1;3;4;");
    Group* fresh = Manager().NewGroup();
    EXPECT_EQ(SelectionLinks::SetGroup(fresh, images, true), images.size());
    EXPECT_EQ(CountRows("QNGroupImageLink"), 7);
}

TEST_F(SelectionLinksTest, ReplaceLinksLeavesOneRecordOrNoneAndSkipsListsInMemory)
{
    std::vector<Image*> images = Pictures();
    images[3]->GetAuthors(); // its lists are in memory: the caller links it one by one
    std::unique_ptr<Image> unsaved(Manager().CreateImage());
    const std::vector<Image*> chosen{images[0], images[1], images[2], images[3], unsaved.get(), nullptr};
    EXPECT_EQ(SelectionLinks::ReplaceLinks(SelectionLinks::Kind::Author, 1, chosen), 2u);
    const auto linked = SelectionLinks::LinkedIds(SelectionLinks::Kind::Author, images);
    EXPECT_EQ(linked, (std::vector<std::vector<long>>{{1}, {1}, {1}, {1, 2}}));
    EXPECT_EQ(SelectionLinks::ReplaceLinks(SelectionLinks::Kind::Author, -1, {images[0], images[2]}), 0u);
    EXPECT_EQ(SelectionLinks::LinkedIds(SelectionLinks::Kind::Author, images),
              (std::vector<std::vector<long>>{{}, {1}, {}, {1, 2}}));
    // The groups are another kind: untouched.
    EXPECT_EQ(Members(1), "1;2;4;4;");
}

TEST_F(SelectionLinksTest, AFailedWriteLeavesRowsAndListsAsTheyWere)
{
    // Another program's read transaction makes the commit wait 20 ms and fail.
    const int timeout = SQLiteDatabase::BusyTimeout();
    ImageManager::ResetInstance();
    Database::Disconnect();
    SQLiteDatabase::SetBusyTimeout(20);
    ASSERT_TRUE(Database::Connect());
    SQLiteDatabase::SetBusyTimeout(timeout);
    std::vector<Image*> images = Pictures();
    Group* c = Manager().GetGroupById(3);
    images[0]->GetGroups();
    {
        QNTest::HeldReader reader(Database::ReadSetting("DatabasePath"));
        EXPECT_THROW(SelectionLinks::SetGroup(c, images, true), QNDatabaseException);
    }
    EXPECT_EQ(Members(3), "");
    EXPECT_EQ(images[0]->GetGroups(), (std::vector<Group*>{Manager().GetGroupById(1), Manager().GetGroupById(2)}));
    EXPECT_EQ(SelectionLinks::SetGroup(c, images, true), 0u);
    EXPECT_EQ(Members(3), "1;2;3;4;");
}

// A worker's read (pictures by id, with a stop flag, on a connection of its own): the same
// answer as the window's read, and a failure once the flag is set.
TEST_F(SelectionLinksTest, AWorkersReadByIdGivesTheSameAnswerAndStopsOnTheFlag)
{
    QNTest::ScopedWriteAheadLog writeAhead;
    ASSERT_TRUE(Database::Connect());
    if (!SQLiteReaderConnection::Open())
        GTEST_SKIP() << "the write-ahead log cannot be used on this file system";
    std::vector<long> ids = m_ids;
    ids.push_back(-1);          // a null entry or an unsaved picture
    ids.push_back(ids.front()); // a picture listed twice
    std::atomic<bool> stop{false};
    // On a thread of its own, as the blocks' worker reads.
    auto counts = std::async(std::launch::async, [&] {
        return SelectionLinks::CountLinks(SelectionLinks::Kind::Group, ids, &stop);
    });
    auto linked = std::async(std::launch::async, [&] {
        return SelectionLinks::LinkedIds(SelectionLinks::Kind::Author, ids, &stop);
    });
    EXPECT_EQ(counts.get(), (std::unordered_map<long, std::size_t>{{1, 4}, {2, 2}}));
    const std::vector<std::vector<long>> authors = linked.get();
    ASSERT_EQ(authors.size(), ids.size());
    EXPECT_EQ(authors[0], (std::vector<long>{2, 1}));
    EXPECT_EQ(authors[3], (std::vector<long>{1, 2}));
    EXPECT_TRUE(authors[4].empty());
    EXPECT_EQ(authors[5], authors[0]);

    stop = true;
    EXPECT_THROW(SelectionLinks::CountLinks(SelectionLinks::Kind::Group, ids, &stop), QN::QNException);
}

} // namespace

} // namespace ImageManagerTest
