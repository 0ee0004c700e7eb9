// Limits and usages of pictures: round trips of every column with unknown date parts.

#include "CatalogueFixture.h"

#include "model/definitions/EnumerationOption.h"
#include "model/definitions/LanguageDefinition.h"
#include "database/LimitEntity.h"
#include "database/UsageEntity.h"

#include <functional>
#include <memory>

namespace EntitiesTest {
namespace {

// Saves limits and usages of pictures through their entities and checks the result twice: as
// column text fetched by plain SQL, and as values read back into another entity. Tables of cases
// drive the round trips, and their order matters because the listings are expected to return rows
// in the order of saving. Other tests follow one record through update, move to another picture
// and removal, read rows with codes that have no definition, and drop the tables to see which
// exception comes out. U marks a date or time part as unknown, both in the input and in the
// expected values.
const int U = DateTime::Unknown;

struct DateParts {
    int year, month, day;
};

// Compares part by part with EXPECT, so a failure shows which of the three parts differs and the
// others are still checked.
void ExpectDate(const DateTime& d, const DateParts& p)
{
    EXPECT_EQ(d.GetYear(), p.year);
    EXPECT_EQ(d.GetMonth(), p.month);
    EXPECT_EQ(d.GetDay(), p.day);
}

// ---- Limits.

struct LimitCase {
    // Goes to SCOPED_TRACE, so that a failure inside a loop names the case it belongs to.
    const char* name;
    // Handed to the setter with its time part, which is not expected back; startBack therefore
    // lists the date alone.
    DateTime start;
    DateTime stop;
    std::string description;
    // Code of an option in MetadataLimitType; the typeLabel column must hold the same number.
    int type;
    const char* startText; // as the column holds it
    const char* stopText;
    DateParts startBack;
    DateParts stopBack;
};

// A date column holds year * 10000 + month * 100 + day, with 9999 for an unknown year and 99 for
// an unknown month or day. An unknown year with 17 May gives 99990517. There are no leading zeros,
// so 4 March 987 gives 9870304 and 1 January of year 1 gives 10101.
const LimitCase kLimitCases[] = {
    {"complete", DateTime(2004, 10, 13, 12, 30, 5), DateTime(2005, 1, 2, 0, 0, 0), "Agency's own",
     1, "20041013", "20050102", {2004, 10, 13}, {2005, 1, 2}},
    {"stop unknown", DateTime(2004, 10, 13, U, U, U), DateTime(U), "''quoted''", 2, "20041013",
     "99999999", {2004, 10, 13}, {U, U, U}},
    {"year only", DateTime(2004, U, U, U, U, U), DateTime(U, 5, 17, U, U, U), "'", 5, "20049999",
     "99990517", {2004, U, U}, {U, 5, 17}},
    {"early year", DateTime(987, 3, 4, U, U, U), DateTime(1, 1, 1, U, U, U), "",
     0, "9870304", "10101", {987, 3, 4}, {1, 1, 1}},
};

using LimitTest = CatalogueTest;

// Works in two passes: the first saves each case and looks at its row by SQL, the second reads all
// rows through one entity. An error made alike in writing and reading would pass the second check
// but not the first.
TEST_F(LimitTest, EveryColumnRoundTrips)
{
    // One picture owns all the cases, so a single listing can bring them all back later.
    const long image = AddImage(1);
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        // A new entity has no id yet, so its Save inserts a row. The factory's raw pointer is
        // owned by the test from here on.
        std::unique_ptr<LimitEntity> saved(Database::CreateLimitEntity());
        saved->SetImageId(image);
        saved->SetStartDate(c.start);
        saved->SetStopDate(c.stop);
        saved->SetDescription(c.description);
        saved->SetTypeLabel(Elements().OptionByCode("MetadataLimitType", c.type));
        saved->Save();
        const long id = saved->GetLimitId();
        // Stops the test on failure, since the id is needed in the query below; -1 is the id of an
        // entity without a row.
        ASSERT_NE(id, -1);
        EXPECT_FALSE(saved->IsDirty());
        const auto row = Rows("SELECT imageId, startDate, stopDate, description, typeLabel FROM "
                              "QNLimit WHERE limitId = " + std::to_string(id));
        ASSERT_EQ(row.size(), 1u);
        // The description must be stored character for character: ''quoted'' keeps both
        // apostrophes on each side, although SQL text would read a doubled one as one.
        EXPECT_EQ(row[0], (std::vector<std::string>{std::to_string(image), c.startText,
                                                     c.stopText, c.description,
                                                     std::to_string(c.type)}));
    }

    std::unique_ptr<LimitEntity> loaded(Database::CreateLimitEntity());
    ASSERT_TRUE(loaded->LoadForImage(image));
    // Walks the cases in the order they were saved, so the listing must return the rows in that
    // order.
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loaded->Next());
        EXPECT_EQ(loaded->GetImageId(), image);
        EXPECT_NE(loaded->GetLimitId(), -1);
        ExpectDate(loaded->GetStartDate(), c.startBack);
        ExpectDate(loaded->GetStopDate(), c.stopBack);
        // Only the date parts are stored: the time parts read back as 99.
        for (const DateTime* d : {&loaded->GetStartDate(), &loaded->GetStopDate()}) {
            EXPECT_EQ(d->GetHour(), 99);
            EXPECT_EQ(d->GetMinute(), 99);
            EXPECT_EQ(d->GetSecond(), 99);
        }
        EXPECT_EQ(loaded->GetDescription(), c.description);
        EXPECT_EQ(loaded->GetTypeLabel(), Elements().OptionByCode("MetadataLimitType", c.type));
        // Filling the object from a row must not count as a change to be saved.
        EXPECT_FALSE(loaded->IsDirty());
    }
    EXPECT_FALSE(loaded->Next());
}

// Follows one limit through insert, update and delete, checking the table after each step.
TEST_F(LimitTest, SaveMovesAndRemoveDeletes)
{
    const long first = AddImage(1), second = AddImage(1);
    std::unique_ptr<LimitEntity> limit(Database::CreateLimitEntity());
    limit->SetImageId(first);
    limit->SetDescription("before");
    limit->Save();
    const long id = limit->GetLimitId();

    // A second save updates the row, the owning picture included.
    limit->SetImageId(second);
    limit->SetDescription("after");
    limit->Save();
    // An unchanged id together with a row count of 1 shows an update; an insert would have left
    // two rows.
    EXPECT_EQ(limit->GetLimitId(), id);
    EXPECT_EQ(CountRows("QNLimit"), 1);
    EXPECT_EQ(Value("SELECT imageId FROM QNLimit"), std::to_string(second));
    EXPECT_EQ(Value("SELECT description FROM QNLimit"), "after");

    // A separate entity does the listing, so the answers come from the table and not from what
    // limit still holds. The former picture must have no limits left.
    std::unique_ptr<LimitEntity> cursor(Database::CreateLimitEntity());
    EXPECT_FALSE(cursor->LoadForImage(first));
    EXPECT_FALSE(cursor->Next());
    ASSERT_TRUE(cursor->LoadForImage(second));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->GetLimitId(), id);

    limit->Remove();
    // The id goes back to -1, the mark of an entity without a row, which the second Remove below
    // relies on.
    EXPECT_EQ(limit->GetLimitId(), -1);
    EXPECT_EQ(CountRows("QNLimit"), 0);
    limit->Remove(); // not stored: nothing
    EXPECT_EQ(CountRows("QNLimit"), 0);
}

TEST_F(LimitTest, UndefinedTypeReadsAsTheDefaultOption)
{
    // Written by SQL to get a type code without an option into the table. The date columns are
    // left out, so the schema fills them.
    Exec("INSERT INTO QNLimit (limitId, imageId, typeLabel) VALUES (NULL, 7, 9999)");
    std::unique_ptr<LimitEntity> limit(Database::CreateLimitEntity());
    ASSERT_TRUE(limit->LoadForImage(7));
    ASSERT_TRUE(limit->Next());
    EXPECT_EQ(limit->GetTypeLabel(), Elements().DefaultOption());
    // The schema's default dates are unknown.
    ExpectDate(limit->GetStartDate(), {U, U, U});
}

// ---- Usages.

struct UsageCase {
    const char* name;
    std::string username;
    DateTime when;
    // Code of an option in MetadataUsageMedia, expected unchanged in the mediaLabel column.
    int media;
    std::string method;
    int language;
    const char* dateText;
    const char* timeText;
    // A usage keeps its time as well, so the expected value is a whole DateTime and not just three
    // date parts.
    DateTime back;
};

// The time column works like the date: hour * 10000 + minute * 100 + second, with 99 for an
// unknown part. So 9:30:00 gives 93000, 12 hours and 59 seconds with unknown minutes give 129959,
// and one second past midnight gives just 1. An unknown part in the middle must not disturb its
// neighbours.
const UsageCase kUsageCases[] = {
    {"complete", "Ann", DateTime(2004, 10, 13, 9, 30, 0), 1, "print run", 2, "20041013", "93000",
     DateTime(2004, 10, 13, 9, 30, 0)},
    {"apostrophes", "O'Neil", DateTime(1999, 12, 31, 23, 59, 59), 0, "it's ''here''", 40,
     "19991231", "235959", DateTime(1999, 12, 31, 23, 59, 59)},
    {"unknown parts", "", DateTime(2004, U, 5, 12, U, 59), 1, "", 0, "20049905", "129959",
     DateTime(2004, U, 5, 12, U, 59)},
    {"all unknown", "x", DateTime(U), 0, "y", 183, "99999999", "999999", DateTime(U)},
    {"early", "z", DateTime(5, 1, 2, 0, 0, 1), 0, "", 1, "50102", "1", DateTime(5, 1, 2, 0, 0, 1)},
};

// Checks the six parts separately, so a failure tells which one was lost in storage.
void ExpectDateTime(const DateTime& d, const DateTime& e)
{
    EXPECT_EQ(d.GetYear(), e.GetYear());
    EXPECT_EQ(d.GetMonth(), e.GetMonth());
    EXPECT_EQ(d.GetDay(), e.GetDay());
    EXPECT_EQ(d.GetHour(), e.GetHour());
    EXPECT_EQ(d.GetMinute(), e.GetMinute());
    EXPECT_EQ(d.GetSecond(), e.GetSecond());
}

using UsageTest = CatalogueTest;

// Reads the saved rows back in two ways, by id with Load and as a listing with LoadForImage, and
// holds both to the same expectations.
TEST_F(UsageTest, EveryColumnRoundTrips)
{
    const long image = AddImage(1);
    // Filled in case order, so that ids[i] belongs to kUsageCases[i] in both loops below.
    std::vector<long> ids;
    for (const UsageCase& c : kUsageCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<UsageEntity> saved(Database::CreateUsageEntity());
        saved->SetImageId(image);
        saved->SetUsername(c.username);
        saved->SetUsageDateTime(c.when);
        saved->SetMediaLabel(Elements().OptionByCode("MetadataUsageMedia", c.media));
        saved->SetMethod(c.method);
        saved->SetLanguageLabel(Elements().LanguageByCode(c.language));
        saved->Save();
        ASSERT_NE(saved->GetUsageId(), -1);
        EXPECT_FALSE(saved->IsDirty());
        ids.push_back(saved->GetUsageId());
        const auto row = Rows("SELECT imageId, username, usageDate, usageTime, mediaLabel, "
                              "method, languageLabel FROM QNUsage WHERE usageId = " +
                              std::to_string(saved->GetUsageId()));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0], (std::vector<std::string>{std::to_string(image), c.username,
                                                     c.dateText, c.timeText,
                                                     std::to_string(c.media), c.method,
                                                     std::to_string(c.language)}));
    }

    // Shared by both ways of reading; it captures this to reach Elements().
    auto expectCase = [this, image](const UsageEntity& u, const UsageCase& c) {
        EXPECT_EQ(u.GetImageId(), image);
        EXPECT_EQ(u.GetUsername(), c.username);
        ExpectDateTime(u.GetUsageDateTime(), c.back);
        EXPECT_EQ(u.GetMediaLabel(), Elements().OptionByCode("MetadataUsageMedia", c.media));
        EXPECT_EQ(u.GetMethod(), c.method);
        EXPECT_EQ(u.GetLanguageLabel(), Elements().LanguageByCode(c.language));
        EXPECT_FALSE(u.IsDirty());
    };

    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(kUsageCases[i].name);
        // A new entity for each id, so that no value left from the case before can hide a column
        // that Load failed to set.
        std::unique_ptr<UsageEntity> loaded(Database::CreateUsageEntity());
        loaded->Load(ids[i]);
        EXPECT_EQ(loaded->GetUsageId(), ids[i]);
        expectCase(*loaded, kUsageCases[i]);
    }

    std::unique_ptr<UsageEntity> cursor(Database::CreateUsageEntity());
    ASSERT_TRUE(cursor->LoadForImage(image));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(kUsageCases[i].name);
        ASSERT_TRUE(cursor->Next());
        EXPECT_EQ(cursor->GetUsageId(), ids[i]);
        expectCase(*cursor, kUsageCases[i]);
    }
    // Exactly one row per case: an extra one would show here.
    EXPECT_FALSE(cursor->Next());
}

TEST_F(UsageTest, SaveMovesReloadRereadsRemoveDeletes)
{
    const long first = AddImage(1), second = AddImage(1);
    std::unique_ptr<UsageEntity> usage(Database::CreateUsageEntity());
    usage->SetImageId(first);
    usage->SetMethod("before");
    usage->Save();
    const long id = usage->GetUsageId();

    usage->SetImageId(second);
    // The method is not set again before this save, yet the row must keep it: the Reload further
    // down still finds "before".
    usage->Save();
    EXPECT_EQ(usage->GetUsageId(), id);
    EXPECT_EQ(CountRows("QNUsage"), 1);
    EXPECT_EQ(Value("SELECT imageId FROM QNUsage"), std::to_string(second));

    // Changed in memory without a save, so that Reload has something to throw away; it must
    // restore the stored text and clear the dirty mark.
    usage->SetMethod("unsaved");
    usage->Reload();
    EXPECT_EQ(usage->GetMethod(), "before");
    EXPECT_FALSE(usage->IsDirty());

    // Load of an id without a row leaves the object as it was.
    usage->Load(id + 100);
    EXPECT_EQ(usage->GetUsageId(), id);

    std::unique_ptr<UsageEntity> cursor(Database::CreateUsageEntity());
    // The usage was moved to the second picture, so the first must list nothing.
    EXPECT_FALSE(cursor->LoadForImage(first));
    EXPECT_FALSE(cursor->Next());

    usage->Remove();
    EXPECT_EQ(usage->GetUsageId(), -1);
    EXPECT_EQ(CountRows("QNUsage"), 0);
    usage->Remove();
    usage->Reload(); // not stored: nothing
    EXPECT_EQ(usage->GetUsageId(), -1);
}

TEST_F(UsageTest, UndefinedCodesReadAsDefaults)
{
    // The id is fixed at 3 so that Load can name the row. Both codes are ones for which the
    // defaults are expected.
    Exec("INSERT INTO QNUsage (usageId, imageId, mediaLabel, languageLabel) VALUES (3, 7, 9999, "
         "30000)");
    std::unique_ptr<UsageEntity> usage(Database::CreateUsageEntity());
    usage->Load(3);
    EXPECT_EQ(usage->GetLanguageLabel(), Elements().DefaultLanguage());
    EXPECT_EQ(usage->GetMediaLabel(), Elements().DefaultOption());
    // The insert names neither the date nor the time column, so both must come back entirely
    // unknown.
    ExpectDateTime(usage->GetUsageDateTime(), DateTime(U));
}

// ---- Failures: codes of their own for limits, 16 for usages; the class's file and the line of
// the statement.

TEST_F(CatalogueTest, LimitAndUsageFailuresCarryCodeFileAndLine)
{
    const std::string limitFile = "common/source/database/entities/SQLiteLimitEntity";
    const std::string usageFile = "common/source/database/entities/SQLiteUsageEntity";
    struct Case {
        const char* name;
        // Decides whether both entities are saved before the tables go. That selects the branch of
        // Save: an update with an id, an insert without one.
        bool stored;
        std::function<void()> action;
        int code;
        std::string file;
        int line;
    };
    // Declared ahead of the cases because their lambdas capture these pointers by reference; each
    // round resets them, and the action then works on the current objects.
    std::shared_ptr<LimitEntity> limit;
    std::shared_ptr<UsageEntity> usage;
    const std::vector<Case> cases = {
        {"limit update", true, [&] { limit->Save(); }, 25, limitFile, 100},
        {"limit insert", false, [&] { limit->Save(); }, 26, limitFile, 116},
        {"limit delete", true, [&] { limit->Remove(); }, 27, limitFile, 138},
        {"limit listing", false, [&] { limit->LoadForImage(1); }, 24, limitFile, 158},
        {"usage load", false, [&] { usage->Load(1); }, 16, usageFile, 110},
        {"usage update", true, [&] { usage->Save(); }, 16, usageFile, 141},
        {"usage insert", false, [&] { usage->Save(); }, 16, usageFile, 163},
        {"usage delete", true, [&] { usage->Remove(); }, 16, usageFile, 193},
        {"usage listing", false, [&] { usage->LoadForImage(1); }, 16, usageFile, 214},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before dropped both tables, so each case needs a catalogue of its own.
        FreshCatalogue();
        limit.reset(Database::CreateLimitEntity());
        usage.reset(Database::CreateUsageEntity());
        limit->SetImageId(1);
        usage->SetImageId(1);
        if (c.stored) {
            limit->Save();
            usage->Save();
        }
        // Remembered before the failure; both are -1 when the case does not store its entities.
        const long limitId = limit->GetLimitId(), usageId = usage->GetUsageId();
        // Dropped only after the saves, so that the preparation succeeds and the action is what
        // fails.
        Exec("DROP TABLE QNLimit");
        Exec("DROP TABLE QNUsage");
        const QNDatabaseException e = CatchDatabaseFailure(c.action);
        EXPECT_EQ(e.GetCode(), c.code);
        EXPECT_EQ(e.GetSourceFile(), c.file);
        EXPECT_EQ(e.GetLine(), c.line);
        // rfind with position 0 looks only at the start, so this tests a prefix that fits the
        // messages for both tables.
        EXPECT_EQ(e.GetMessage().rfind("no such table: QN", 0), 0u) << e.GetMessage();
        // The failed statement must leave the ids alone: an insert stays at -1, and a delete keeps
        // the id of its row.
        EXPECT_EQ(limit->GetLimitId(), limitId);
        EXPECT_EQ(usage->GetUsageId(), usageId);
    }
}

} // namespace
} // namespace EntitiesTest
