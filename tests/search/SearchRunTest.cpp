/*
 * Runs searches against a real SQLite catalogue in a temporary directory and checks which picture
 * ids come back, and in which order. The fixture creates the catalogue, fills it with plain SQL
 * and connects; Find then turns a list of terms into an advanced search and runs it through a
 * SearchEntity. The expected ids follow from the table of pictures below: newest first, unknown
 * dates at the top, pictures with status 0 left out. Further tests look at the logged statement,
 * the failure codes, the stop flag and the shared SearchResultList.
 */
#include "SearchTestSupport.h"

#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "xml/XercesSearchFile.h"
#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "database/SearchEntity.h"
#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace SearchTest {
namespace {

// A small catalogue: six pictures (one still new), groups, usages, elements and a limit.
//   id status creationDate time   camera              width latitude complete
//   1  1      20040105     101010 Canon               800   48.5     N
//   2  1      20041013     120000 O'Brien cam         1024  0        N
//   3  1      unknown      unknown                    0     0        N
//   4  0      20050101     000000 Canon               0     0        N
//   5  1      20041013     130000 Nikon "D70" \       0     0        N
//   6  1      20030101     080000 Canon               0     0        Y
// Groups: Holiday {1, 2, 4}, Work {5}. Usages: 1 x2, 2 x1, 5 x3. Persons: on 2 ("Ann O'Neil"),
// on 4. Other elements: 1 x2, 6 x1. Limits: 6 x1.
const char* const kFixture = R"SQL(
INSERT INTO QNImage (imageId, statusLabel, creationDate, creationTime, camera, width, latitude, cataloguingComplete)
  VALUES (1, 1, 20040105, 101010, 'Canon', 800, 48.5, 'N');
INSERT INTO QNImage (imageId, statusLabel, creationDate, creationTime, camera, width)
  VALUES (2, 1, 20041013, 120000, 'O''Brien cam', 1024);
INSERT INTO QNImage (imageId, statusLabel) VALUES (3, 1);
INSERT INTO QNImage (imageId, statusLabel, creationDate, creationTime, camera)
  VALUES (4, 0, 20050101, 0, 'Canon');
INSERT INTO QNImage (imageId, statusLabel, creationDate, creationTime, camera)
  VALUES (5, 1, 20041013, 130000, 'Nikon "D70" \');
INSERT INTO QNImage (imageId, statusLabel, creationDate, creationTime, camera, cataloguingComplete)
  VALUES (6, 1, 20030101, 80000, 'Canon', 'Y');
INSERT INTO QNGroup (groupId, name) VALUES (1, 'Holiday'), (2, 'Work');
INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (1, 2), (1, 4), (2, 5);
INSERT INTO QNUsage (imageId) VALUES (1), (1), (2), (5), (5), (5);
INSERT INTO QNElement (elementId, imageId, type) VALUES (1, 2, 0), (2, 4, 0), (3, 1, 3), (4, 1, 3), (5, 6, 3);
INSERT INTO QNPersonElement (elementId, languageLabel, name) VALUES (1, 40, 'Ann O''Neil'), (2, 40, 'Ann');
INSERT INTO QNOtherElement (elementId, languageLabel, seen) VALUES (3, 40, 'car'), (4, 40, 'tree'), (5, 40, 'car');
INSERT INTO QNLimit (imageId) VALUES (6);
)SQL";

// Each test gets a catalogue of its own, so rows added or tables dropped by one test do not reach
// the next.
class SearchRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings["DatabasePath"] = (dir / "catalogue.db").string();
        settings["BackupPath1"] = (dir / "backup1.db").string();
        settings["BackupPath2"] = (dir / "backup2.db").string();
        // The tables have to exist before Fill can insert into them, and both happen before the
        // connection is opened.
        QNTest::CreateCatalogue(settings["DatabasePath"]);
        Fill(kFixture);
        // The reader looks keys up with at(), which throws for a key that is not in the map, so
        // whatever setting the database asks for has to be entered above.
        Database::SetSettingReader([this](const std::string& key) { return settings.at(key); });
        database = std::make_unique<SQLiteDatabase>();
        ASSERT_TRUE(Database::Connect());
    }

    void TearDown() override
    {
        // Disconnecting comes first, while the database object still exists. The reader goes as
        // well, because it holds a pointer to this fixture, which is about to be destroyed.
        Database::Disconnect();
        database.reset();
        Database::SetSettingReader({});
    }

    // Test data goes in with plain SQL: the entities of the other record kinds play no part.
    void Fill(const char* sql)
    {
        // Uses a connection of its own, apart from that of Database. That lets it work in SetUp
        // before Connect as well as in the middle of a test.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(settings["DatabasePath"].c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // EXPECT and not ASSERT, since ASSERT would return here and leave the message and the
        // connection unreleased. Freeing a null message does nothing.
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Goes the same way as the application's database layer: the entity comes from the connected
    // Database, takes the search and answers the ids. The caller owns the entity. With matchAll
    // off the terms are joined by OR.
    static std::vector<long> Find(const std::vector<SearchTerm>& terms, bool matchAll = true)
    {
        Search s(Search::AdvancedSearch);
        s.SetMatchAll(matchAll);
        for (const SearchTerm& t : terms)
            s.AddTerm(t);
        std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
        entity->SetSearch(s);
        return entity->Run();
    }

    DebugCapture quiet; // the statements of the runs
    // Declared before the database, so it is destroyed after it and the directory is not removed
    // under an object that still uses it.
    QNTest::TempDir dir;
    std::map<std::string, std::string> settings;
    std::unique_ptr<SQLiteDatabase> database;
};

using Ids = std::vector<long>;

TEST_F(SearchRun, EveryAcceptedPictureNewestFirstUnknownDatesFirst)
{
    // Pictures 5 and 2 share the date 20041013, so the time decides: 130000 comes before 120000.
    // Picture 3 without a date leads, and picture 4 is missing because its status is 0.
    EXPECT_EQ(Find({}), (Ids{3, 5, 2, 1, 6}));
}

TEST_F(SearchRun, SearchesFindTheirPicturesInOrder)
{
    SearchTerm complete = Term("General", "MetadataGeneralCataloguingComplete", SearchTerm::Is);
    complete.SetBoolValue(true);
    SearchTerm latitude = Term("General", "MetadataGeneralLatitude", SearchTerm::Is);
    latitude.SetRealValue(48.5);
    SearchTerm before = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsLessThan);
    before.SetDateTimeValue(DateTime(2004, 6, 1, -2, -2, -2));
    SearchTerm after = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsMoreThan);
    after.SetDateTimeValue(DateTime(2004, 6, 1, -2, -2, -2));
    // The bound is exactly the date of picture 6, so this term shows that "at least" includes its
    // end.
    SearchTerm atLeast = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsMoreThanOrEqualTo);
    atLeast.SetDateTimeValue(DateTime(2003, 1, 1, -2, -2, -2));
    SearchTerm atMost = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsLessThanOrEqualTo);
    atMost.SetDateTimeValue(DateTime(2004, 12, 31, -2, -2, -2));
    // In contrast to the ordered comparisons, "is not" takes picture 3 in: an unknown date is not
    // 5 January 2004.
    SearchTerm isNot = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsNot);
    isNot.SetDateTimeValue(DateTime(2004, 1, 5, -2, -2, -2));
    // Picture 6 has the time 08:00 and falls out here, while 23:00 in the next term lets all
    // pictures with a time through.
    SearchTerm timeAfter = Term("General", "MetadataGeneralCreationTime", SearchTerm::IsMoreThan);
    timeAfter.SetDateTimeValue(DateTime(-2, -2, -2, 9, 0, 0));
    SearchTerm timeBefore = Term("General", "MetadataGeneralCreationTime", SearchTerm::IsLessThan);
    timeBefore.SetDateTimeValue(DateTime(-2, -2, -2, 23, 0, 0));
    // Picture 6's limit has no stop date: it runs on past any date, and ends before none.
    SearchTerm stopAfter = Term("Limit", "MetadataLimitStopDate", SearchTerm::IsMoreThan);
    stopAfter.SetDateTimeValue(DateTime(2030, 1, 1, -2, -2, -2));
    SearchTerm stopAtLeast = Term("Limit", "MetadataLimitStopDate", SearchTerm::IsMoreThanOrEqualTo);
    stopAtLeast.SetDateTimeValue(DateTime(2030, 1, 1, -2, -2, -2));
    SearchTerm stopBefore = Term("Limit", "MetadataLimitStopDate", SearchTerm::IsLessThan);
    stopBefore.SetDateTimeValue(DateTime(2030, 1, 1, -2, -2, -2));

    // Conditions are given as codes here: 0 is, 1 is not, 2 in the group, 3 not in it, 4 more
    // than, 5 less than, 6 at least, 7 at most, 10 contains, and 9 compares the end of the text.
    // Amounts count linked rows, and a picture without such rows counts as 0: "usages fewer than
    // 2" finds 3 and 6 with none and 2 with one.
    const struct {
        const char* what;
        std::vector<SearchTerm> terms;
        Ids ids;
    } cases[] = {
        {"camera contains", {TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can")}, {1, 6}},
        {"camera is, any case", {TextTerm("Technical", "MetadataTechnicalCamera", 0, "canon")}, {1, 6}},
        {"apostrophe", {TextTerm("Technical", "MetadataTechnicalCamera", 10, "O'Brien")}, {2}},
        {"double quote and backslash", {TextTerm("Technical", "MetadataTechnicalCamera", 9, "\"D70\" \\")}, {5}},
        {"width more than", {IntTerm("Technical", "MetadataTechnicalWidth", 4, 800)}, {2}},
        {"width at least", {IntTerm("Technical", "MetadataTechnicalWidth", 6, 800)}, {2, 1}},
        {"date before", {before}, {1, 6}},
        // Picture 3 has no date: neither before nor after any.
        {"date after", {after}, {5, 2}},
        {"date at least", {atLeast}, {5, 2, 1, 6}},
        {"date at most", {atMost}, {5, 2, 1, 6}},
        {"date is not", {isNot}, {3, 5, 2, 6}},
        // Picture 3 has no time either: neither before nor after any.
        {"time after", {timeAfter}, {5, 2, 1}},
        {"time before", {timeBefore}, {5, 2, 1, 6}},
        {"limit stops later", {stopAfter}, {6}},
        {"limit stops at the date or later", {stopAtLeast}, {6}},
        {"limit stops before", {stopBefore}, {}},
        {"real", {latitude}, {1}},
        {"boolean", {complete}, {6}},
        {"group", {TextTerm("Group", "MetadataGroupName", 2, "Holiday")}, {2, 1}},
        {"not in group", {TextTerm("Group", "MetadataGroupName", 3, "Holiday")}, {3, 5, 6}},
        {"no usage", {IntTerm("Usage", "MetadataUsageAmount", 0, 0)}, {3, 6}},
        {"some usage", {IntTerm("Usage", "MetadataUsageAmount", 1, 0)}, {5, 2, 1}},
        {"usages fewer than 2", {IntTerm("Usage", "MetadataUsageAmount", 5, 2)}, {3, 2, 6}},
        {"usages at most 2", {IntTerm("Usage", "MetadataUsageAmount", 7, 2)}, {3, 2, 1, 6}},
        {"usages more than 1", {IntTerm("Usage", "MetadataUsageAmount", 4, 1)}, {5, 1}},
        {"usages exactly 2", {IntTerm("Usage", "MetadataUsageAmount", 0, 2)}, {1}},
        {"usages not 2", {IntTerm("Usage", "MetadataUsageAmount", 1, 2)}, {3, 5, 2, 6}},
        {"usages at least 0", {IntTerm("Usage", "MetadataUsageAmount", 6, 0)}, {3, 5, 2, 1, 6}},
        {"no limit", {IntTerm("Limit", "MetadataLimitAmount", 0, 0)}, {3, 5, 2, 1}},
        {"two other elements", {IntTerm("Other", "MetadataOtherAmount", 0, 2)}, {1}},
        {"no person", {IntTerm("Person", "MetadataPersonAmount", 5, 1)}, {3, 5, 1, 6}},
        {"person name, apostrophe", {TextTerm("Person", "MetadataPersonName", 10, "o'neil")}, {2}},
        {"other seen", {TextTerm("Other", "MetadataOtherSeen", 0, "car")}, {1, 6}},
        {"other seen not", {TextTerm("Other", "MetadataOtherSeen", 11, "car")}, {3, 5, 2}},
        {"id range",
         {IntTerm("Technical", "MetadataTechnicalId", 6, 2), IntTerm("Technical", "MetadataTechnicalId", 7, 5)},
         {3, 5, 2}},
        {"all of two", {TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can"),
                        TextTerm("Group", "MetadataGroupName", 2, "Holiday")}, {1}},
    };
    // The lists are compared unsorted, so the order is part of each case. In "other seen not"
    // picture 1 stays out although its second element is a tree: one matching element is enough to
    // exclude the picture, while pictures without elements are included.
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.terms), c.ids) << c.what;
}

// Every comparison on a real compares what shows: the General block shows six significant
// digits, a value typed with more digits shows, and finds, the same, and a range typed from two
// shown values holds the pictures that show as its ends.
TEST_F(SearchRun, EveryComparisonOnARealComparesWhatShows)
{
    // Pairs that differ as stored but look alike with six significant digits. Pictures 11 and 12
    // both show latitude 43.7712, picture 13 shows 43.7713, and 99.99999 shows as 100, so a search
    // for 100 finds 14 and 15 while 99.9999 finds nothing. The earlier pictures take part too:
    // number 1 has latitude 48.5, and the others are found as 0.
    Fill(R"SQL(
INSERT INTO QNImage (imageId, statusLabel, latitude, longitude, altitude) VALUES
  (11, 1, 43.77123456789, -11.25581234, 1234.5678),
  (12, 1, 43.7712, -11.2558, 1234.57),
  (13, 1, 43.77125, 11.2558, 1234.565),
  (14, 1, 99.99999, 0.000123456, -3.5),
  (15, 1, 100, 0.0001234564, -3.50000001),
  (16, 1, -0.5, 0.00012346, 0);
)SQL");
    struct Typed {
        int condition;
        double value;
    };
    // Terms of one case are joined by AND, which makes ranges. More than 0.000123456 and at most
    // 0.00012346 leaves picture 16 alone, because 14 and 15 both show as the excluded lower end.
    // The ids in "found" have to be listed in ascending order.
    struct Case {
        const char* key;
        std::vector<Typed> terms; // all of them
        Ids found;
    } cases[] = {
        {"MetadataGeneralLatitude", {{SearchTerm::Is, 43.7712}}, {11, 12}},
        {"MetadataGeneralLatitude", {{SearchTerm::Is, 43.77123456789}}, {11, 12}},
        {"MetadataGeneralLatitude", {{SearchTerm::Is, 43.7713}}, {13}},
        {"MetadataGeneralLatitude", {{SearchTerm::Is, 100}}, {14, 15}},
        {"MetadataGeneralLatitude", {{SearchTerm::Is, 99.9999}}, {}},
        {"MetadataGeneralLatitude", {{SearchTerm::Is, -0.5}}, {16}},
        {"MetadataGeneralLatitude", {{SearchTerm::IsNot, 43.7712}}, {1, 2, 3, 5, 6, 13, 14, 15, 16}},
        {"MetadataGeneralLongitude", {{SearchTerm::Is, -11.2558}}, {11, 12}},
        {"MetadataGeneralLongitude", {{SearchTerm::Is, 11.2558}}, {13}},
        {"MetadataGeneralLongitude", {{SearchTerm::Is, 0.000123456}}, {14, 15}},
        {"MetadataGeneralAltitude", {{SearchTerm::Is, 1234.57}}, {11, 12, 13}},
        {"MetadataGeneralAltitude", {{SearchTerm::Is, -3.5}}, {14, 15}},
        {"MetadataGeneralAltitude", {{SearchTerm::Is, 0}}, {1, 2, 3, 5, 6, 16}},
        // What shows as the value is at most and at least it, never more or less than it.
        {"MetadataGeneralLatitude", {{SearchTerm::IsLessThanOrEqualTo, 43.7712}}, {2, 3, 5, 6, 11, 12, 16}},
        {"MetadataGeneralLatitude", {{SearchTerm::IsMoreThan, 43.7712}}, {1, 13, 14, 15}},
        {"MetadataGeneralLatitude", {{SearchTerm::IsMoreThanOrEqualTo, 43.7713}}, {1, 13, 14, 15}},
        {"MetadataGeneralLatitude", {{SearchTerm::IsLessThan, 43.7713}}, {2, 3, 5, 6, 11, 12, 16}},
        {"MetadataGeneralLatitude",
         {{SearchTerm::IsMoreThanOrEqualTo, 43.7712}, {SearchTerm::IsLessThanOrEqualTo, 43.7712}},
         {11, 12}},
        {"MetadataGeneralLatitude",
         {{SearchTerm::IsMoreThanOrEqualTo, 43.7713}, {SearchTerm::IsLessThanOrEqualTo, 100}},
         {1, 13, 14, 15}},
        {"MetadataGeneralLongitude", {{SearchTerm::IsMoreThanOrEqualTo, -11.2558}},
         {1, 2, 3, 5, 6, 11, 12, 13, 14, 15, 16}},
        {"MetadataGeneralLongitude",
         {{SearchTerm::IsMoreThan, 0.000123456}, {SearchTerm::IsLessThanOrEqualTo, 0.00012346}},
         {16}},
        {"MetadataGeneralAltitude", {{SearchTerm::IsLessThan, 1234.57}}, {1, 2, 3, 5, 6, 14, 15, 16}},
        {"MetadataGeneralAltitude",
         {{SearchTerm::IsMoreThanOrEqualTo, -3.5}, {SearchTerm::IsLessThan, 0}},
         {14, 15}},
        {"MetadataGeneralAltitude", {{SearchTerm::IsMoreThan, 0}}, {11, 12, 13}},
    };
    for (const Case& c : cases) {
        std::vector<SearchTerm> terms;
        std::string what = c.key;
        for (const Typed& t : c.terms) {
            SearchTerm term = Term("General", c.key, t.condition);
            term.SetRealValue(t.value);
            terms.push_back(term);
            // Labels a failing case with its conditions and values. The label has only six
            // decimals, so 0.000123456 appears in it as 0.000123.
            what += " " + std::to_string(t.condition) + ":" + std::to_string(t.value);
        }
        SCOPED_TRACE(what);
        Ids found = Find(terms);
        // The added pictures have no date or time, so ordering by these leaves their sequence
        // open; sorting makes the comparison independent of it.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
}

// The status condition has to apply to the whole group of OR terms. Joined to the first term
// alone, it would let picture 4 in through its group.
TEST_F(SearchRun, AnyOfSeveralTermsNeverFindsNewPictures)
{
    // Picture 4 (new) has a Canon camera and is in Holiday.
    EXPECT_EQ(Find({TextTerm("Technical", "MetadataTechnicalCamera", 10, "Nikon"),
                    TextTerm("Group", "MetadataGroupName", 2, "Holiday")},
                   false),
              (Ids{5, 2, 1}));
    // Picture 4 meets both terms, with a Canon camera and a person named exactly Ann, and still
    // stays out. Picture 2 is missing because "Ann O'Neil" is not equal to "Ann".
    EXPECT_EQ(Find({TextTerm("Technical", "MetadataTechnicalCamera", 10, "Canon"),
                    TextTerm("Person", "MetadataPersonName", 0, "Ann")},
                   false),
              (Ids{1, 6}));
}

TEST_F(SearchRun, TextsMatchIgnoringCaseInEveryLanguage)
{
    // Puts one more person on each accepted picture: Müller on 3, Straße on 6, the two spellings
    // of Izmir on 5 and 2, Diyarbakır on 1.
    Fill("INSERT INTO QNElement (elementId, imageId, type) VALUES (6, 3, 0), (7, 6, 0), (8, 5, 0), "
         "(9, 2, 0), (10, 1, 0);"
         "INSERT INTO QNPersonElement (elementId, languageLabel, name) VALUES (6, 40, 'Jörg Müller'), "
         "(7, 40, 'Straße'), (8, 40, 'İZMİR'), (9, 40, 'izmir'), (10, 40, 'Diyarbakır');");
    // SQLite's own LIKE ignores case for ASCII letters only, so these cases depend on a wider
    // comparison. STRASSE has to equal Straße, and dotted and dotless i count as the same letter.
    // In "stra_e" the underscore stands for one character, here the ß.
    const struct {
        int condition;
        const char* value;
        Ids ids;
    } cases[] = {
        {SearchTerm::Contains, "MÜLLER", {3}},
        {SearchTerm::BeginsWith, "JÖRG", {3}},
        {SearchTerm::Is, "STRASSE", {6}},
        {SearchTerm::Is, "stra_e", {6}},
        {SearchTerm::Contains, "o'NEIL", {2}},
        {SearchTerm::Is, "izmir", {5, 2}},
        {SearchTerm::Is, "İZMİR", {5, 2}},
        {SearchTerm::Is, "DIYARBAKIR", {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find({TextTerm("Person", "MetadataPersonName", c.condition, c.value)}), c.ids) << c.value;
}

// SQLite refuses expressions nested more than 1000 deep; a simple search word makes seven
// terms, all joined by OR.
TEST_F(SearchRun, SearchesOfManyWordsFindWhatTheirFewMatchingWordsFind)
{
    // Builds the search with the helper for simple searches instead of seven hand-made terms per
    // word. The flag has to be turned off, since a new Search starts with matching all.
    auto simple = [](const std::vector<std::string>& words) {
        Search s(Search::SimpleSearch);
        s.SetMatchAll(false);
        for (const std::string& w : words)
            XercesSearchFile::AddSimpleSearchWord(&s, w);
        std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
        entity->SetSearch(s);
        return entity->Run();
    };
    const Ids few = simple({"car", "Ann"});
    // The word car is on pictures 1 and 6, and Ann is part of the name on 2. The long searches
    // have to give the same ids.
    ASSERT_EQ(few, (Ids{2, 1, 6}));
    // 150 words make 1050 terms, just over the depth limit if they were simply chained; 1000 words
    // make 7000.
    for (const std::size_t count : {150u, 1000u}) {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < count; ++i)
            words.push_back("nothing" + std::to_string(i));
        // The two words that match stand at the very ends, so a search that lost its first or last
        // part would miss pictures.
        words[0] = "car";
        words[count - 1] = "Ann";
        EXPECT_EQ(simple(words), few) << count << " words";
        // A repeated word must not list its pictures twice.
        words[count / 2] = "car";
        EXPECT_EQ(simple(words), few) << count << " words, one twice";
    }

    // Any of many terms of several forms, one of them negated.
    const std::vector<SearchTerm> mixed = {TextTerm("Technical", "MetadataTechnicalCamera", 10, "Nikon"),
                                           TextTerm("Group", "MetadataGroupName", 3, "Holiday"),
                                           TextTerm("Other", "MetadataOtherSeen", 0, "car")};
    // Nikon gives 5, not in Holiday gives 3, 5 and 6, and car gives 1 and 6. Picture 2 meets none
    // of the three.
    ASSERT_EQ(Find(mixed, false), (Ids{3, 5, 1, 6}));
    std::vector<SearchTerm> many;
    // Alternates group and element terms that match nothing, so neighbouring terms are of
    // different forms. The three matching terms then replace one near the start, one in the middle
    // and the last.
    for (int i = 0; i < 300; ++i)
        many.push_back(TextTerm(i % 2 ? "Other" : "Group", i % 2 ? "MetadataOtherSeen" : "MetadataGroupName",
                                i % 2 ? 0 : 2, "nothing" + std::to_string(i)));
    many[10] = mixed[0];
    many[150] = mixed[1];
    many[299] = mixed[2];
    EXPECT_EQ(Find(many, false), (Ids{3, 5, 1, 6}));

    // All of many terms: the same as the one term repeated.
    const SearchTerm canon = TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can");
    const SearchTerm wide = IntTerm("Technical", "MetadataTechnicalWidth", 6, 800);
    // The same depth question for terms joined by AND.
    std::vector<SearchTerm> all(1500, canon);
    EXPECT_EQ(Find(all), (Ids{1, 6}));
    // A single different term among the repeats must still count: of pictures 1 and 6 only 1 is at
    // least 800 wide.
    all[700] = wide;
    EXPECT_EQ(Find(all), (Ids{1}));
}

TEST_F(SearchRun, StatementGoesToTheDebugOutput)
{
    // Opened just before the run, so it holds the output of this search alone. The whole line is
    // fixed, including the status condition in front of the term, the sort order and the final
    // newline.
    DebugCapture capture;
    Find({TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can")});
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0],
              "SELECT imageId FROM QNImage WHERE statusLabel = 1 AND camera LIKE '%Can%' ORDER BY "
              "creationDate DESC, creationTime DESC\n");
}

TEST_F(SearchRun, RefusedTermRunsNoStatementAndKeepsTheResult)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    Search s(Search::AdvancedSearch);
    s.AddTerm(TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can"));
    std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
    entity->SetSearch(s);
    // A run that works comes first, so the later refusal is due to the added term and not to the
    // entity or the connection.
    ASSERT_EQ(entity->Run(), (Ids{1, 6}));

    // Field, condition and value are valid here and only the category is exchanged, so the refusal
    // shows that the category counts as well.
    SearchTerm unknown = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    unknown.SetCategory(d.CategoryByName("NoSuchCategory"));
    s.AddTerm(unknown);
    entity->SetSearch(s);
    DebugCapture capture;
    EXPECT_EQ(Failure([&] { entity->Run(); }), std::make_pair(17, std::string("Unknown search field.")));
    // The statement is logged when a search runs, so an empty capture means that the refusal came
    // before any SQL went out.
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(SearchRun, FailingStatementIsCode16)
{
    // Leaves the search itself valid and lets SQLite fail, which separates code 16 from code 17
    // for a refused term. The message has to carry the name of the table, so the cause reported by
    // SQLite is passed on.
    Fill("DROP TABLE QNUsage;");
    std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
    Search s;
    s.AddTerm(IntTerm("Usage", "MetadataUsageAmount", 0, 1));
    entity->SetSearch(s);
    const auto failure = Failure([&] { entity->Run(); });
    EXPECT_EQ(failure.first, 16);
    EXPECT_NE(failure.second.find("QNUsage"), std::string::npos) << failure.second;
}

TEST_F(SearchRun, ResultListKeepsOnlyTheLastRun)
{
    // One list shared by the whole process, so it may still hold ids from an earlier test. The
    // checks therefore look at it only after a run of their own.
    SearchResultList& list = SearchResultList::Instance();
    Search canon;
    canon.AddTerm(TextTerm("Technical", "MetadataTechnicalCamera", 10, "Canon"));
    EXPECT_EQ(list.Run(&canon), 2);
    EXPECT_EQ(list.GetImageIds(), (Ids{1, 6}));

    const Search none;
    // A search without terms finds all five accepted pictures. They replace the two ids from
    // before and are not appended to them.
    EXPECT_EQ(list.Run(&none), 5);
    EXPECT_EQ(list.GetImageIds(), (Ids{3, 5, 2, 1, 6}));

    Search bad;
    SearchTerm t = TextTerm("Technical", "MetadataTechnicalCamera", 10, "x");
    t.SetCondition(12);
    bad.AddTerm(t);
    EXPECT_EQ(Failure([&] { list.Run(&bad); }).first, 17);
    // The five ids of the previous run must be gone after a refusal, so that nobody takes them for
    // the answer to the new search.
    EXPECT_TRUE(list.GetImageIds().empty());
}

// A stop flag set from another thread stops the statement (set here before the run, the
// statement stops at its first check): code 16, and the flag watches only the run it was
// given to, so the next runs go to the end.
TEST_F(SearchRun, StopFlagStopsTheRun)
{
    // Enough rows that the statement makes more than a few steps (none of them a Canon).
    Fill("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
         "INSERT INTO QNImage (imageId, statusLabel, creationDate, camera) SELECT i, 1, 20000101, 'Other' FROM n;");
    Search s;
    s.AddTerm(TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can"));
    // Declared before the entity, which is given its address, so the flag outlives the entity.
    std::atomic<bool> stop{false};
    std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
    entity->SetSearch(s);
    entity->SetStopFlag(&stop);
    // A flag that is attached but not set changes nothing; the search still finds its two pictures
    // among the added rows.
    EXPECT_EQ(entity->Run(), (Ids{1, 6}));

    // Set after SetStopFlag and still effective, because the entity watches the flag itself and
    // not the value it had then.
    stop = true;
    const auto failure = Failure([&] { entity->Run(); });
    EXPECT_EQ(failure.first, 16);
    EXPECT_NE(failure.second.find("interrupted"), std::string::npos) << failure.second;

    // The flag is still set here. A new entity without it runs to the end on the same connection,
    // so no interruption is left behind.
    EXPECT_EQ(Find({TextTerm("Technical", "MetadataTechnicalCamera", 10, "Can")}), (Ids{1, 6}));
    // Detaching the flag is enough to make the same entity usable again, although stop remains
    // true.
    entity->SetStopFlag(nullptr);
    EXPECT_EQ(entity->Run(), (Ids{1, 6}));

    // The result list with a runner of its own: what it answers is the list, what it throws
    // leaves the list empty.
    SearchResultList& list = SearchResultList::Instance();
    // The runner decides how the prepared entity is run; its ids become the content of the list,
    // and Run returns their number.
    EXPECT_EQ(list.Run(&s, [](SearchEntity& e) { return e.Run(); }), 2);
    EXPECT_EQ(list.GetImageIds(), (Ids{1, 6}));
    EXPECT_EQ(Failure([&] {
                  // The runner is the place to attach a flag, as it gets the entity before the
                  // statement starts. With stop still true, the failure passes through the list to
                  // the caller with its code 16.
                  list.Run(&s, [&stop](SearchEntity& e) {
                      e.SetStopFlag(&stop);
                      return e.Run();
                  });
              }).first,
              16);
    EXPECT_TRUE(list.GetImageIds().empty());
}

} // namespace
} // namespace SearchTest
