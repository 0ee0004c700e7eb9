/*
 * Reads, adds and deletes rows of the three picture link tables for a whole selection of pictures
 * in one call. The methods pick table and column by kind, then reduce the picture ids to a sorted
 * list without duplicates and leave early when it is empty. Writes take the database lock, work
 * through the list in slices inside one transaction and return the number of rows changed. The
 * read goes through a connection of its own or the shared one, and returns its links ordered by
 * picture.
 */
#include "database/entities/SQLiteImageLinkBatchEntity.h"

#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <memory>
#include <string>

namespace QN {

namespace {

SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

// Both names go into the SQL text through a plain %s, without quoting, so they must stay fixed
// literals.
struct LinkTable {
    const char* table;
    const char* column;
};

LinkTable TableOf(ImageLinkBatchEntity::Kind kind)
{
    switch (kind) {
    case ImageLinkBatchEntity::Kind::Author:
        return {"QNAuthorImageLink", "authorId"};
    case ImageLinkBatchEntity::Kind::Company:
        return {"QNCompanyImageLink", "companyId"};
    case ImageLinkBatchEntity::Kind::Group:
        // Group leaves the switch for the return below, which also gives the function a value for
        // a kind that no case names.
        break;
    }
    return {"QNGroupImageLink", "groupId"};
}

// The stored ids (above 0), sorted, each once.
std::vector<long> SortedIds(const std::vector<long>& ids)
{
    std::vector<long> sorted;
    sorted.reserve(ids.size());
    for (long id : ids)
        if (id > 0)
            sorted.push_back(id);
    std::sort(sorted.begin(), sorted.end());
    // std::unique drops only equal neighbours, so the sort has to come first. The ids 7, 3, 0, 7
    // end up as 3, 7.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// "1,2,3" for ids [begin, end): numbers in the C locale's digits, no outside text.
std::string IdList(std::vector<long>::const_iterator begin, std::vector<long>::const_iterator end)
{
    std::string list;
    // Eight characters per id is only an estimate; longer ids make the string grow.
    list.reserve(static_cast<std::size_t>(end - begin) * 8);
    for (auto it = begin; it != end; ++it) {
        if (!list.empty())
            list += ',';
        list += std::to_string(*it);
    }
    return list;
}

// Runs action(list) for every slice of at most IdsPerStatement ids.
template <class Action> void ForEachSlice(const std::vector<long>& ids, Action action)
{
    const std::size_t step = SQLiteImageLinkBatchEntity::IdsPerStatement;
    for (std::size_t at = 0; at < ids.size(); at += step) {
        const auto begin = ids.begin() + static_cast<std::ptrdiff_t>(at);
        // The cap ends the last slice at the end of the list: 4500 ids give the slices [0, 2000),
        // [2000, 4000) and [4000, 4500).
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + step));
        action(IdList(begin, end));
    }
}

// SQLite's changes() tells the row count of the latest INSERT, UPDATE or DELETE on the connection.
// It must therefore be read right after the statement it belongs to, under the same lock.
long Changes()
{
    long changed = 0;
    SQLiteStatement::Query(Site(__LINE__), [&changed](const SQLiteRow& row) { changed = row.Long(0); },
                           "SELECT changes()");
    return changed;
}

} // namespace

std::vector<ImageLinkBatchEntity::Link> SQLiteImageLinkBatchEntity::LinksOf(Kind kind,
                                                                            const std::vector<long>& imageIds,
                                                                            const std::atomic<bool>* stop)
{
    const LinkTable t = TableOf(kind);
    const std::vector<long> ids = SortedIds(imageIds);
    std::vector<Link> links;
    if (ids.empty())
        return links;
    // A worker reads on a connection of its own (the catalogue's mutex is not taken); without
    // one, or when none can be opened, through the catalogue's connection under its mutex.
    std::unique_ptr<SQLiteReaderConnection> reader = stop ? SQLiteReaderConnection::Open() : nullptr;
    // Declared out here so that the lock, taken only when there is no reader, is held until the
    // method returns and covers every query below.
    std::unique_ptr<DatabaseLock> lock;
    if (reader)
        reader->SetStopFlag(stop);
    else
        lock = std::make_unique<DatabaseLock>();
    // Sends each query to whichever connection was chosen above; the caller passes its own line so
    // that an error site names the query and not this helper.
    const auto query = [&reader](int line, const SQLiteStatement::RowCallback& onRow, const std::string& text) {
        if (reader)
            SQLiteStatement::RunTextOnOwn(reader->Handle(), Site(line), text, onRow);
        else
            SQLiteStatement::RunText(Site(line), text, onRow);
    };
    try {
        bool whole = ids.size() >= WholeTableFrom;
        if (whole) {
            // A large selection that is still a small part of a larger table (one group's
            // pictures of a million) reads its own rows through the index rather than every row.
            long last = 0;
            // The largest rowid stands in for the row count because SQLite finds it without
            // walking the table. After deletions it can exceed the real count, which only favours
            // the sliced read. An empty table yields 0.
            query(__LINE__, [&last](const SQLiteRow& row) { last = row.Long(0); },
                  SQLiteStatement::Format(Site(__LINE__), "SELECT coalesce(max(rowid), 0) FROM %s", t.table));
            // With 20000 ids the product is 80000: a table whose last rowid is 80000 is read
            // whole, one that reaches 80001 is read in slices.
            whole = static_cast<long>(ids.size()) * WholeTableShare >= last;
        }
        if (whole) {
            query(
                __LINE__,
                [&links, &ids](const SQLiteRow& row) {
                    const long imageId = row.Long(0);
                    // The whole table passes through here, so rows of other pictures are dropped
                    // in memory. The binary search depends on ids being sorted.
                    if (std::binary_search(ids.begin(), ids.end(), imageId))
                        links.emplace_back(imageId, row.Long(1));
                },
                SQLiteStatement::Format(Site(__LINE__), "SELECT imageId, %s FROM %s", t.column, t.table));
        } else {
            ForEachSlice(ids, [&](const std::string& list) {
                query(
                    __LINE__, [&links](const SQLiteRow& row) { links.emplace_back(row.Long(0), row.Long(1)); },
                    SQLiteStatement::Format(Site(__LINE__),
                                            "SELECT imageId, %s FROM %s WHERE imageId IN (%s) ORDER BY imageId, rowid",
                                            t.column, t.table, list.c_str()));
            });
        }
    } catch (...) {
        // The flag belongs to the caller, so the reader lets go of it on the error path too,
        // before the exception travels on.
        if (reader)
            reader->SetStopFlag(nullptr);
        throw;
    }
    if (reader)
        reader->SetStopFlag(nullptr);
    // The pass over the whole table has no ORDER BY, so its rows are put in picture order here;
    // slices already arrive that way. The stable sort keeps the rows of one picture in the order
    // they were read: (5,2), (3,9), (5,1) becomes (3,9), (5,2), (5,1).
    std::stable_sort(links.begin(), links.end(),
                     [](const Link& a, const Link& b) { return a.first < b.first; });
    return links;
}

// Returns the rows inserted, not the ids given: of three pictures, one already linked and one
// absent from QNImage, the result is 1. A record id below 1 writes nothing.
long SQLiteImageLinkBatchEntity::LinkImages(Kind kind, long recordId, const std::vector<long>& imageIds)
{
    const LinkTable t = TableOf(kind);
    const std::vector<long> ids = SortedIds(imageIds);
    if (ids.empty() || recordId < 1)
        return 0;
    DatabaseLock lock;
    DatabaseTransaction transaction;
    long written = 0;
    const std::string record = std::to_string(recordId);
    // Only pictures the catalogue holds get a row, and none twice.
    ForEachSlice(ids, [&](const std::string& list) {
        SQLiteStatement::Run(
            Site(__LINE__),
            "INSERT INTO %s (%s, imageId) SELECT %s, imageId FROM QNImage WHERE imageId IN (%s) AND NOT "
            "EXISTS (SELECT 1 FROM %s AS l WHERE l.%s = %s AND l.imageId = QNImage.imageId)",
            t.table, t.column, record.c_str(), list.c_str(), t.table, t.column, record.c_str());
        // Added up inside the slice, since the next slice's insert replaces the number.
        written += Changes();
    });
    transaction.Commit();
    return written;
}

// Pictures without a link to the record add nothing to the result, so 0 is an ordinary answer and
// not an error.
long SQLiteImageLinkBatchEntity::UnlinkImages(Kind kind, long recordId, const std::vector<long>& imageIds)
{
    const LinkTable t = TableOf(kind);
    const std::vector<long> ids = SortedIds(imageIds);
    if (ids.empty())
        return 0;
    DatabaseLock lock;
    DatabaseTransaction transaction;
    long removed = 0;
    const std::string record = std::to_string(recordId);
    ForEachSlice(ids, [&](const std::string& list) {
        SQLiteStatement::Run(Site(__LINE__),
                             "DELETE FROM %s WHERE %s = %s AND imageId IN (%s)", t.table, t.column,
                               record.c_str(), list.c_str());
        removed += Changes();
    });
    transaction.Commit();
    return removed;
}

// Deletes the pictures' links to every record of this kind except the kept one. If picture 5 is
// linked to records 1 and 2 and 2 is kept, only the row for 1 goes. A missing link to the kept
// record is not added, and the tables of the other kinds are not touched.
long SQLiteImageLinkBatchEntity::UnlinkOthers(Kind kind, long keptRecordId, const std::vector<long>& imageIds)
{
    const LinkTable t = TableOf(kind);
    const std::vector<long> ids = SortedIds(imageIds);
    if (ids.empty())
        return 0;
    DatabaseLock lock;
    DatabaseTransaction transaction;
    long removed = 0;
    const std::string kept = std::to_string(keptRecordId);
    ForEachSlice(ids, [&](const std::string& list) {
        SQLiteStatement::Run(Site(__LINE__), "DELETE FROM %s WHERE imageId IN (%s) AND %s <> %s", t.table,
                             list.c_str(), t.column, kept.c_str());
        removed += Changes();
    });
    transaction.Commit();
    return removed;
}

} // namespace QN
