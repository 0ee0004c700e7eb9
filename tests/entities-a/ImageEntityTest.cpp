/*
 * Runs the SQLite image entity against a catalogue database and checks both what comes back
 * through its getters and what the rows hold when read with plain SQL. Fill copies one ImageValues
 * case into a record, Save writes it, and a second entity loads it so that the comparison cannot
 * be satisfied by values still in memory. The statistics tests skip the entity for writing: they
 * insert rows directly in SetUp and only use the entity to count. Several tests rely on an id of
 * -1 meaning "not stored" and on the dirty flag, which together decide what a record does next.
 * Failure tests drop the table and compare the reported code, source and line.
 */
#include "EntitiesFixture.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "database/ImageEntity.h"
#include "database/entities/SQLiteImageEntity.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "../support/ScopedWriteAheadLog.h"
#include "model/exceptions/QNException.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace EntitiesTest;

namespace {

// Source path, without extension, that a database failure from the image entity must report.
const char* const kSource = "common/source/database/entities/SQLiteImageEntity";
// Stands for an unknown part of a date, both in DateTime arguments and in the year and month of
// CountByCreationDate. Stored forms write it as nines: 9999 for a year, 99 for the other parts.
constexpr int U = DateTime::Unknown;

// Fill picks these keys by position, so the order must match its setters: index 0 goes to
// SetFormat, index 8 to SetTextureLabel.
const char* const kOptionFields[] = {
    "MetadataTechnicalFormat",     "MetadataTechnicalSource",     "MetadataTechnicalPriorMedium",
    "MetadataTechnicalPriorSize",  "MetadataTechnicalColorSpace", "MetadataGeneralSeason",
    "MetadataGeneralLight",        "MetadataGeneralColor",        "MetadataGeneralTexture"};

// The option of a field at a position counted from the end (0 the last), so that the codes
// differ from the record's defaults.
EnumerationOption* OptionFromEnd(const char* fieldKey, size_t fromEnd)
{
    // The expectation below does not stop the test, so the null return is still needed to keep the
    // indexing from running on an empty list. A position too large is clamped to the first option:
    // with three options, fromEnd 0 gives index 2, and fromEnd 5 becomes 2 and gives index 0.
    const auto* options = XercesDataElementManager::Instance().OptionsOfFieldKey(fieldKey);
    EXPECT_TRUE(options && !options->empty()) << fieldKey;
    if (!options || options->empty())
        return nullptr;
    return (*options)[options->size() - 1 - std::min(fromEnd, options->size() - 1)];
}

// One row of test data. The cases initialise it by position, so a new or moved field means
// changing each entry of kCases as well.
struct ImageValues {
    const char* camera;
    const char* scanner;
    const char* program;
    const char* overspillFileName;
    const char* priorFileName;
    int width, height, colorDepth, status;
    DateTime creation, import, modified;
    double latitude, longitude, altitude, direction, incline;
    // Holds 5000000000 in one case, so the tests need a platform where long has 64 bits.
    long storageId;
    bool preview, cataloguingComplete;
    unsigned fileSize;
    size_t optionFromEnd; // which option of every enumerated field
    size_t country;       // index into the country list
};

// Copies a case through the setters and leaves the id alone. Filling an entity that is already
// stored therefore prepares an update of its row, not a new one.
void Fill(ImageRecord& r, const ImageValues& v)
{
    auto& manager = XercesDataElementManager::Instance();
    r.SetCamera(v.camera);
    r.SetScanner(v.scanner);
    r.SetProgram(v.program);
    r.SetOverspillFileName(v.overspillFileName);
    r.SetPriorFileName(v.priorFileName);
    r.SetWidth(v.width);
    r.SetHeight(v.height);
    r.SetColorDepthLabel(v.colorDepth);
    r.SetStatusLabel(v.status);
    r.SetCreationDateTime(v.creation);
    r.SetImportDateTime(v.import);
    r.SetModifiedDateTime(v.modified);
    r.SetLatitude(v.latitude);
    r.SetLongitude(v.longitude);
    r.SetAltitude(v.altitude);
    r.SetDirection(v.direction);
    r.SetIncline(v.incline);
    r.SetStorageId(v.storageId);
    r.SetPreview(v.preview);
    // The qualified name avoids virtual dispatch. The entity's own version writes the column to
    // the database at once when the record is stored, and here only the value in memory should
    // change.
    r.ImageRecord::SetCataloguingComplete(v.cataloguingComplete);
    r.SetFileSize(v.fileSize);
    r.SetFormat(OptionFromEnd(kOptionFields[0], v.optionFromEnd));
    r.SetSourceLabel(OptionFromEnd(kOptionFields[1], v.optionFromEnd));
    r.SetPriorMediumLabel(OptionFromEnd(kOptionFields[2], v.optionFromEnd));
    r.SetPriorSizeLabel(OptionFromEnd(kOptionFields[3], v.optionFromEnd));
    r.SetColorSpaceLabel(OptionFromEnd(kOptionFields[4], v.optionFromEnd));
    r.SetSeasonLabel(OptionFromEnd(kOptionFields[5], v.optionFromEnd));
    r.SetLightLabel(OptionFromEnd(kOptionFields[6], v.optionFromEnd));
    r.SetColorLabel(OptionFromEnd(kOptionFields[7], v.optionFromEnd));
    r.SetTextureLabel(OptionFromEnd(kOptionFields[8], v.optionFromEnd));
    // Unlike the options, the country index is not clamped: the first case uses 5, so the list
    // must hold at least six countries.
    r.SetCreationCountryLabel(manager.Countries().at(v.country));
}

// Compares part by part, so an unknown part must come back as unknown and a failure shows which
// part differs.
void ExpectSameDate(const DateTime& a, const DateTime& b)
{
    EXPECT_EQ(a.GetYear(), b.GetYear());
    EXPECT_EQ(a.GetMonth(), b.GetMonth());
    EXPECT_EQ(a.GetDay(), b.GetDay());
    EXPECT_EQ(a.GetHour(), b.GetHour());
    EXPECT_EQ(a.GetMinute(), b.GetMinute());
    EXPECT_EQ(a.GetSecond(), b.GetSecond());
}

// Every column but the id.
void ExpectSameRecord(const ImageRecord& a, const ImageRecord& b)
{
    // The enumerated fields and the country are compared as pointers. This works because both
    // records get their definitions from the one XercesDataElementManager instance, so equal codes
    // must lead to the same object.
    EXPECT_EQ(a.GetCamera(), b.GetCamera());
    EXPECT_EQ(a.GetScanner(), b.GetScanner());
    EXPECT_EQ(a.GetProgram(), b.GetProgram());
    EXPECT_EQ(a.GetOverspillFileName(), b.GetOverspillFileName());
    EXPECT_EQ(a.GetPriorFileName(), b.GetPriorFileName());
    EXPECT_EQ(a.GetFormat(), b.GetFormat());
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.GetSourceLabel(), b.GetSourceLabel());
    EXPECT_EQ(a.GetPriorMediumLabel(), b.GetPriorMediumLabel());
    EXPECT_EQ(a.GetPriorSizeLabel(), b.GetPriorSizeLabel());
    EXPECT_EQ(a.GetColorDepthLabel(), b.GetColorDepthLabel());
    EXPECT_EQ(a.GetColorSpaceLabel(), b.GetColorSpaceLabel());
    EXPECT_EQ(a.GetSeasonLabel(), b.GetSeasonLabel());
    EXPECT_EQ(a.GetLightLabel(), b.GetLightLabel());
    EXPECT_EQ(a.GetColorLabel(), b.GetColorLabel());
    EXPECT_EQ(a.GetTextureLabel(), b.GetTextureLabel());
    EXPECT_EQ(a.GetStatusLabel(), b.GetStatusLabel());
    EXPECT_EQ(a.GetCreationCountryLabel(), b.GetCreationCountryLabel());
    EXPECT_EQ(a.GetFileSize(), b.GetFileSize());
    ExpectSameDate(a.GetCreationDateTime(), b.GetCreationDateTime());
    ExpectSameDate(a.GetImportDateTime(), b.GetImportDateTime());
    ExpectSameDate(a.GetModifiedDateTime(), b.GetModifiedDateTime());
    // Tolerates a difference of a few units in the last place. RealsKeepTheirDigits checks the
    // same columns for exact equality.
    EXPECT_DOUBLE_EQ(a.GetLatitude(), b.GetLatitude());
    EXPECT_DOUBLE_EQ(a.GetLongitude(), b.GetLongitude());
    EXPECT_DOUBLE_EQ(a.GetAltitude(), b.GetAltitude());
    EXPECT_DOUBLE_EQ(a.GetDirection(), b.GetDirection());
    EXPECT_DOUBLE_EQ(a.GetIncline(), b.GetIncline());
    EXPECT_EQ(a.GetStorageId(), b.GetStorageId());
    EXPECT_EQ(a.GetPreview(), b.GetPreview());
    EXPECT_EQ(a.GetCataloguingComplete(), b.GetCataloguingComplete());
}

// The first case stresses quoting, percent signs and the largest 32-bit file size. The second has
// empty texts, zeros, both flags off, dates with unknown parts and a storage id beyond 32 bits.
// The third has non-ASCII text, coordinates at their limits and a leap day. Other tests pick cases
// by index and depend on their contents, such as the statuses 1, 0 and 2, so append new cases
// rather than reordering these.
const ImageValues kCases[] = {
    {"Camera's \"Pro\" 5", "Scan'O'Matic", "Edit %d %q %s", "over'spill.jpg", "C:/old/it's.tif",
     4000, 3000, 24, 1, DateTime(2004, 10, 13, 9, 30, 5), DateTime(2005, 1, 2, 0, 0, 0),
     DateTime(2006, 12, 31, 23, 59, 59), 47.376887, -122.5, 1234.5, 359.999999, -12.25, 1, true,
     true, 4294967295u, 0, 5},
    {"", "", "", "", "", 0, 0, 0, 0, DateTime(DateTime::Unknown), DateTime(2004, 5, U, 12, U, 59),
     DateTime(U, 7, 1, U, U, U), 0.0, 0.0, 0.0, 0.0, 0.0, 5000000000L, false, false, 0u, 1, 0},
    {"Zürich 東京", "x", "y", "z", "w", 1, 2, 8, 2, DateTime(1999, U, U, 1, 2, 3),
     DateTime(2004, 2, 29, U, 30, U), DateTime(2100, 1, 1, 0, 0, 1), -90.0, 180.0, -0.5, 0.000001,
     90.0, 2, true, false, 123456789u, 2, 1},
};

// Takes a copy so that a returned list can be passed directly; used where the order of ids is not
// part of what is tested.
std::vector<long> Sorted(std::vector<long> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class ImageEntityTest : public Catalogue {};

// Checks two ways of reading: by id straight after each save, then by walking all rows with one
// entity. The saved entities are kept so that the listing can be compared with them afterwards.
TEST_F(ImageEntityTest, EveryColumnRoundTripsThroughLoadAndThroughListing)
{
    std::vector<std::unique_ptr<SQLiteImageEntity>> saved;
    for (const ImageValues& v : kCases) {
        SCOPED_TRACE(v.camera);
        auto image = std::make_unique<SQLiteImageEntity>();
        Fill(*image, v);
        image->Save();
        ASSERT_TRUE(image->IsStored());
        EXPECT_FALSE(image->IsDirty());

        // A fresh entity starts with defaults, so a column that is not written or not read shows
        // up as a difference.
        SQLiteImageEntity loaded;
        loaded.Load(image->GetImageId());
        EXPECT_EQ(loaded.GetImageId(), image->GetImageId());
        EXPECT_FALSE(loaded.IsDirty());
        ExpectSameRecord(loaded, *image);
        saved.push_back(std::move(image));
    }

    SQLiteImageEntity listed;
    ASSERT_TRUE(listed.LoadAll());
    for (const auto& image : saved) {
        // Rows are expected in the order they were saved. The assertion stops the test here, since
        // comparing after a failed Next would only repeat the previous row.
        ASSERT_TRUE(listed.Next());
        SCOPED_TRACE(image->GetCamera());
        EXPECT_EQ(listed.GetImageId(), image->GetImageId());
        EXPECT_FALSE(listed.IsDirty());
        ExpectSameRecord(listed, *image);
    }
    // Proves that the three saves made exactly three rows.
    EXPECT_FALSE(listed.Next());
}

TEST_F(ImageEntityTest, ColumnsHoldTheCodesAndTheDatabaseDateForms)
{
    SQLiteImageEntity image;
    Fill(image, kCases[1]);
    image.Save();
    const std::string id = std::to_string(image.GetImageId());
    // Traces the second case. A wholly unknown moment gives 99999999 and 999999; 2004, May,
    // unknown day at 12:unknown:59 gives 20040599 and 129959; unknown year, 1 July, gives 99990701
    // and 999999.
    EXPECT_EQ(Rows("SELECT creationDate, creationTime, importDate, importTime, modifiedDate, "
                   "modifiedTime, storageId, preview, cataloguingComplete FROM QNImage WHERE "
                   "imageId = " + id),
              "99999999|999999|20040599|129959|99990701|999999|5000000000|N|N");

    // The entity already has an id, so this save updates the same row and checks the update
    // statement's column forms too.
    Fill(image, kCases[0]);
    image.Save();
    const std::string codes = std::to_string(image.GetFormat()->GetDBCode()) + "|" +
                              std::to_string(image.GetCreationCountryLabel()->GetDBCode());
    EXPECT_EQ(Rows("SELECT formatId, creationCountryLabel FROM QNImage WHERE imageId = " + id), codes);
    // The time 09:30:05 reads back as 93005, because a number keeps no leading zero.
    EXPECT_EQ(Rows("SELECT creationDate, creationTime, fileSize, camera FROM QNImage WHERE imageId = " + id),
              "20041013|93005|4294967295|Camera's \"Pro\" 5");
}

// The reals are stored with every digit, on insert and on update, and read back with
// seventeen significant digits: every double comes back as it was.
TEST_F(ImageEntityTest, RealsKeepTheirDigits)
{
    // Latitude, longitude, altitude, direction, incline.
    const double values[][5] = {
        {48.1371541234567, 11.5761249876543, 519.123456789, 359.999999999, -0.00000123456789},
        {-33.8688200000001, 151.209299999999, -0.1, 1e-300, 123456789.123456}};
    // Shared by both passes: the first save inserts the row and the second updates it, so both
    // statements are tested.
    SQLiteImageEntity image;
    for (const auto& v : values) {
        image.SetLatitude(v[0]);
        image.SetLongitude(v[1]);
        image.SetAltitude(v[2]);
        image.SetDirection(v[3]);
        image.SetIncline(v[4]);
        image.Save();
        SQLiteImageEntity loaded;
        loaded.Load(image.GetImageId());
        // Exact comparison on purpose; a tolerant one would hide the loss of the last digits.
        EXPECT_EQ(loaded.GetLatitude(), v[0]);
        EXPECT_EQ(loaded.GetLongitude(), v[1]);
        EXPECT_EQ(loaded.GetAltitude(), v[2]);
        EXPECT_EQ(loaded.GetDirection(), v[3]);
        EXPECT_EQ(loaded.GetIncline(), v[4]);
    }
    // The column must hold a number, not its text. Without a WHERE clause the query would also
    // show a second row, had a pass inserted one.
    EXPECT_EQ(Rows("SELECT typeof(latitude) FROM QNImage"), "real");

    // Values that fifteen digits would change (one latitude of two pictures of one file
    // would show as two values).
    for (const double value : {48.137154123456789, 0.1 + 0.2, -33.868820000000014, 1.0 / 3.0,
                               2.2250738585072014e-308, 1.7976931348623157e308}) {
        // The list includes the smallest normal and the largest finite double, and the negated
        // value checks that the sign survives as well.
        image.SetLatitude(value);
        image.SetIncline(-value);
        image.Save();
        SQLiteImageEntity loaded;
        loaded.Load(image.GetImageId());
        EXPECT_EQ(loaded.GetLatitude(), value);
        EXPECT_EQ(loaded.GetIncline(), -value);
    }

    // Seventeen digits in the row itself.
    image.SetLatitude(48.137154123456789);
    image.Save();
    // The second literal is the first one rounded to fifteen digits. It must compare as unequal,
    // which shows that the row itself holds the longer value and not just the loaded record.
    EXPECT_EQ(Rows("SELECT latitude = 48.137154123456789, latitude = 48.1371541234568 FROM QNImage"),
              "1|0");
}

// The id decides between insert and update: it is -1 before the first save, is assigned by it and
// must stay the same in the next one. The last query has no WHERE clause, so a second inserted row
// would appear in its result.
TEST_F(ImageEntityTest, SaveInsertsOnceAndThenUpdatesTheSameRow)
{
    SQLiteImageEntity image;
    EXPECT_EQ(image.GetImageId(), -1);
    Fill(image, kCases[0]);
    image.Save();
    const long id = image.GetImageId();
    image.SetCamera("Second");
    image.Save();
    EXPECT_EQ(image.GetImageId(), id);
    EXPECT_EQ(Rows("SELECT imageId, camera FROM QNImage"), std::to_string(id) + "|Second");
}

TEST_F(ImageEntityTest, IdsBeyond32BitsAreLoadedUpdatedAndRemoved)
{
    // Cut to 32 bits, 5000000000 would become 705032704 and address another row. The id passes
    // through load, update, listing by status and removal below, so a narrow type in one of them
    // makes the test fail.
    Sql("INSERT INTO QNImage (imageId, camera, statusLabel) VALUES (5000000000, 'big', 1)");
    SQLiteImageEntity image;
    image.Load(5000000000L);
    ASSERT_EQ(image.GetImageId(), 5000000000L);
    EXPECT_EQ(image.GetCamera(), "big");
    image.SetCamera("bigger");
    image.Save();
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = 5000000000"), "bigger");
    EXPECT_EQ(image.GetIdsByStatus(1), std::vector<long>{5000000000L});
    image.Remove();
    // Removal returns the entity to the unstored state; a later Save would have no row to update.
    EXPECT_EQ(image.GetImageId(), -1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNImage"), "0");
}

// No row has id 77, so Load must leave the fields alone, and Reload has no id to read. The filled
// values and the dirty flag must survive both calls.
TEST_F(ImageEntityTest, LoadOfAMissingIdAndReloadOfANewRecordChangeNothing)
{
    SQLiteImageEntity image;
    Fill(image, kCases[2]);
    image.Load(77);
    image.Reload();
    EXPECT_EQ(image.GetImageId(), -1);
    EXPECT_TRUE(image.IsDirty());
    SQLiteImageEntity expected;
    Fill(expected, kCases[2]);
    ExpectSameRecord(image, expected);
}

TEST_F(ImageEntityTest, ReloadRereadsTheRow)
{
    SQLiteImageEntity image;
    Fill(image, kCases[0]);
    image.Save();
    image.SetCamera("changed in memory");
    image.Reload();
    // Reload drops the unsaved change in favour of the row, and the record then counts as
    // unchanged.
    EXPECT_EQ(image.GetCamera(), kCases[0].camera);
    EXPECT_FALSE(image.IsDirty());
}

// A row may carry codes that the definitions do not list. Loading must still succeed and give
// usable definitions.
TEST_F(ImageEntityTest, UnknownCodesGiveTheDefaultDefinitions)
{
    Sql("INSERT INTO QNImage (imageId, formatId, lightLabel, creationCountryLabel) VALUES (1, "
        "31999, 31999, 31999)");
    SQLiteImageEntity image;
    image.Load(1);
    auto& manager = XercesDataElementManager::Instance();
    // The expected option is what the manager itself returns for the same code, so the test does
    // not fix which option serves as the default.
    EXPECT_EQ(image.GetFormat(), manager.OptionByCode("MetadataTechnicalFormat", 31999));
    EXPECT_EQ(image.GetLightLabel(), manager.OptionByCode("MetadataGeneralLight", 31999));
    EXPECT_EQ(image.GetCreationCountryLabel(), manager.DefaultCountry());
}

TEST_F(ImageEntityTest, RemoveDeletesOnlyThatRow)
{
    SQLiteImageEntity first, second;
    Fill(first, kCases[0]);
    Fill(second, kCases[1]);
    first.Save();
    second.Save();
    Sql("INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (" + std::to_string(first.GetImageId()) +
        ", 'x')");
    // Resets the id to -1, which is what turns the second Remove below into a call without effect.
    first.Remove();
    EXPECT_EQ(first.GetImageId(), -1);
    EXPECT_EQ(Value("SELECT imageId FROM QNImage"), std::to_string(second.GetImageId()));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNThumbnail"), "1"); // the owner removes the rest
    first.Remove(); // not stored: nothing
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNImage"), "1");
}

TEST_F(ImageEntityTest, SetCataloguingCompleteWritesOnlyThatColumnAndLeavesTheRecordDirty)
{
    SQLiteImageEntity image;
    Fill(image, kCases[1]);
    image.Save();
    const std::string id = std::to_string(image.GetImageId());
    // Snapshot of the whole row, so that a write to another column cannot go unnoticed.
    const std::string before = Rows("SELECT * FROM QNImage");
    image.SetCamera("not yet saved");
    image.SetCataloguingComplete(true);
    EXPECT_TRUE(image.GetCataloguingComplete());
    EXPECT_TRUE(image.IsDirty());
    std::string expected = before;
    // Both flags of this case are N, and the search from the end picks the later one: "|N|N|"
    // becomes "|N|Y|". This relies on cataloguingComplete being the last such column and on
    // another column following it.
    expected.replace(expected.rfind("|N|"), 3, "|Y|");
    EXPECT_EQ(Rows("SELECT * FROM QNImage"), expected);
    // The changed camera was kept in memory and reaches the row only now, which is why the record
    // had to stay dirty after the flag was written.
    image.Save();
    EXPECT_EQ(Value("SELECT camera FROM QNImage"), "not yet saved");

    // A new record: the flag is set, no row changes.
    SQLiteImageEntity fresh;
    fresh.SetCataloguingComplete(true);
    EXPECT_TRUE(fresh.GetCataloguingComplete());
    // The one row found is the earlier image; the unsaved record added none.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNImage WHERE cataloguingComplete = 'Y'"), "1");
}

// LoadAll and LoadByStatus only prepare a listing and report whether it has rows; Next moves its
// rows into the entity one at a time. When the rows run out, Next returns false and the entity
// keeps the last one.
TEST_F(ImageEntityTest, NextBeforeListingAndAfterTheLastRow)
{
    SQLiteImageEntity image;
    EXPECT_FALSE(image.Next());
    EXPECT_FALSE(image.LoadAll());
    EXPECT_FALSE(image.Next());

    SQLiteImageEntity a, b;
    Fill(a, kCases[0]); // status 1
    Fill(b, kCases[2]); // status 2
    a.Save();
    b.Save();
    ASSERT_TRUE(image.LoadByStatus(2));
    EXPECT_EQ(image.GetImageId(), -1); // listing leaves the record alone
    ASSERT_TRUE(image.Next());
    EXPECT_EQ(image.GetImageId(), b.GetImageId());
    EXPECT_FALSE(image.Next());
    EXPECT_EQ(image.GetImageId(), b.GetImageId()); // as the last row left it
    EXPECT_FALSE(image.LoadByStatus(7));
}

TEST_F(ImageEntityTest, AnUnreadableColumnIsABadCastAndLeavesTheRecordAsItWas)
{
    SQLiteImageEntity image;
    Fill(image, kCases[0]);
    image.Save();
    const long id = image.GetImageId();
    // SQLite accepts text in a numeric column when it cannot be converted, so a plain update is
    // enough to make the width unreadable.
    Sql("UPDATE QNImage SET width = 'wide' WHERE imageId = " + std::to_string(id));
    image.SetCamera("kept");
    EXPECT_THROW(image.Load(id), std::bad_cast);
    // The camera in the row is readable, yet the one in memory is kept: a failing Load must not
    // assign part of a row.
    EXPECT_EQ(image.GetCamera(), "kept");
    EXPECT_TRUE(image.IsDirty());
    EXPECT_THROW(image.LoadAll(), std::bad_cast);
    // Blanks around the digits are accepted, unlike letters.
    Sql("UPDATE QNImage SET width = ' 12 ' WHERE imageId = " + std::to_string(id));
    image.Load(id);
    EXPECT_EQ(image.GetWidth(), 12);
}

// Accepted pictures (status 1) by creation date text, and others that are never counted.
class ImageStatisticsTest : public Catalogue {
protected:
    // The order of the inserts fixes the ids that CountsByStatusAndAll expects: twelve accepted
    // rows get 1 to 12, the four of status 0 get 13 to 16, and the one of status 2 gets 17. Adding
    // or moving a date changes those ids and the counts in the other tests.
    void SetUp() override
    {
        // Must come first, since the inserts need the catalogue that the base class sets up.
        Catalogue::SetUp();
        const char* accepted[] = {"20040500", "20040513", "20040599", "20040601", "20040431",
                                  "20049900", "20049913", "20049999", "20059905", "99999999",
                                  "99999999", "20031213"};
        for (const char* date : accepted)
            Insert(1, date);
        for (const char* date : {"20040513", "20049913", "99999999", "20031213"})
            Insert(0, date);
        Insert(2, "20040513");
    }

    // Sets just the two columns that the counts look at. The date is text of the form year, month,
    // day, such as 20040599 for May 2004 with an unknown day.
    void Insert(int status, const std::string& date)
    {
        Sql("INSERT INTO QNImage (statusLabel, creationDate) VALUES (" + std::to_string(status) +
            ", '" + date + "')");
    }

    SQLiteImageEntity images;
};

TEST_F(ImageStatisticsTest, CountByCreationDateCountsOnlyAcceptedPicturesOfThatMonth)
{
    struct Case {
        int year, month, expected;
    };
    // May 2004 matches 20040500, 20040513 and 20040599. Two more pictures carry 20040513 with
    // status 0 and 2, so a count that ignored the status would give 5. An unknown month is a value
    // of its own and no wildcard: 2003 with an unknown month gives 0 although 20031213 exists.
    const Case cases[] = {
        {2004, 5, 3},   // days 00 to 99 of May, none of June or April
        {2004, 6, 1},   {2004, 4, 1},  {2004, 12, 0}, {2003, 12, 1}, {2003, 11, 0},
        {2004, U, 3},   // only the month-99 dates of 2004
        {2005, U, 1},   {2003, U, 0},
        {U, U, 2},      // only 99999999
        {U, 5, 2},      // whatever the month
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month));
        EXPECT_EQ(images.CountByCreationDate(c.year, c.month), c.expected);
    }
}

TEST_F(ImageStatisticsTest, CountsPerMonthInAscendingOrderWithUnknownPartsAsStored)
{
    const auto months = images.GetCountsPerMonth();
    std::vector<std::string> got;
    for (const auto& m : months)
        got.push_back(std::to_string(m.year) + "/" + std::to_string(m.month) + ":" +
                      std::to_string(m.count));
    // The counts add up to 12, so each accepted picture falls into exactly one month. Unknown
    // parts are kept as groups of their own, 20049913 under 2004/99, and their nines sort them
    // behind the known months.
    EXPECT_EQ(got, (std::vector<std::string>{"2003/12:1", "2004/4:1", "2004/5:3", "2004/6:1",
                                             "2004/99:3", "2005/99:1", "9999/99:2"}));
}

// An INTEGER date of a year below 1000 is stored with fewer than eight digits.
TEST_F(ImageStatisticsTest, CountsPerMonthOfYearsBelowAThousand)
{
    // As a number this is 9990503. Dividing by 10000 gives year 999 and the remainder gives month
    // 5, whereas taking the first four digits would give 9990. In the same way 00010199 becomes
    // 10199, year 1 and month 1.
    Insert(1, "09990503");
    Insert(1, "00990512");
    Insert(1, "00990530");
    Insert(1, "00010199");
    const auto months = images.GetCountsPerMonth();
    std::vector<std::string> got;
    for (const auto& m : months)
        got.push_back(std::to_string(m.year) + "/" + std::to_string(m.month) + ":" +
                      std::to_string(m.count));
    // Stops the test before the range of four below could run past the end of the list.
    ASSERT_GE(got.size(), 4u);
    // The last of the four comes from SetUp and shows that the early years sort in front by value.
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
              (std::vector<std::string>{"1/1:1", "99/5:2", "999/5:1", "2003/12:1"}));
}

TEST_F(ImageStatisticsTest, CountsByStatusAndAll)
{
    EXPECT_EQ(images.CountByStatus(1), 12);
    EXPECT_EQ(images.CountByStatus(0), 4);
    EXPECT_EQ(images.CountByStatus(2), 1);
    EXPECT_EQ(images.CountByStatus(3), 0);
    // The total covers all statuses: 12 + 4 + 1.
    EXPECT_EQ(images.CountAll(), 17);
    EXPECT_EQ(Sorted(images.GetIdsByStatus(0)), (std::vector<long>{13, 14, 15, 16}));
    EXPECT_EQ(Sorted(images.GetIdsByStatus(2)), std::vector<long>{17});
    EXPECT_TRUE(images.GetIdsByStatus(3).empty());
}

// A count with a stop flag (the main menu's worker) reads on a connection of its own, not
// under the catalogue's mutex: the same numbers, and a failure once the flag is set (the
// catalogue's own connection would not look at it).
TEST_F(ImageStatisticsTest, ACountOnAWorkerReadsOnAConnectionOfItsOwn)
{
    // The connection has to be opened again while the write-ahead log setting is in force, so the
    // catalogue is closed first.
    Database::Disconnect();
    QNTest::ScopedWriteAheadLog writeAhead;
    ASSERT_TRUE(Database::Connect());
    if (!SQLiteReaderConnection::Open())
        GTEST_SKIP() << "the write-ahead log cannot be used on this file system";
    std::atomic<bool> stop{false};
    auto counts = std::async(std::launch::async, [&] {
        // The worker uses an entity of its own instead of sharing the fixture's. An exception
        // thrown in the worker would reach the test through get().
        SQLiteImageEntity own;
        return std::make_pair(own.CountAll(&stop), own.CountByStatus(0, &stop));
    });
    EXPECT_EQ(counts.get(), std::make_pair(17, 4));
    EXPECT_TRUE(images.AnyWithStatus(2));
    EXPECT_FALSE(images.AnyWithStatus(3));
    // Set only after get() has returned; earlier, it could make the worker's counts fail.
    stop = true;
    EXPECT_THROW(images.CountAll(&stop), QN::QNException);
    EXPECT_THROW(images.CountByStatus(1, &stop), QN::QNException);
}

// With no rows, sums and counts must come out as zero. An SQL SUM over no rows is NULL, so the
// file size needs this case for each of the four flag combinations.
TEST_F(ImageEntityTest, EmptyCatalogueStatistics)
{
    SQLiteImageEntity images;
    EXPECT_TRUE(images.GetCountsPerMonth().empty());
    EXPECT_EQ(images.CountAll(), 0);
    EXPECT_EQ(images.CountByStatus(1), 0);
    EXPECT_FALSE(images.AnyWithStatus(1));
    EXPECT_EQ(images.CountByCreationDate(2004, 5), 0);
    EXPECT_EQ(images.CountByCreationDate(U, U), 0);
    for (bool repository : {false, true})
        for (bool others : {false, true})
            EXPECT_EQ(images.SumFileSize(1, repository, others), 0.0);
}

TEST_F(ImageEntityTest, SumFileSizeBySide)
{
    Sql("INSERT INTO QNStorage (storageId, volumeName) VALUES (2, 'Overspill')");
    Sql("INSERT INTO QNImage (statusLabel, storageId, fileSize) VALUES (1, 1, 100)");
    Sql("INSERT INTO QNImage (statusLabel, storageId, fileSize) VALUES (1, 1, 200)");
    // Two sizes of 4000000000 add up to more than 32 bits can hold, so the sum must be formed in a
    // wider type.
    Sql("INSERT INTO QNImage (statusLabel, storageId, fileSize) VALUES (1, 2, 4000000000)");
    Sql("INSERT INTO QNImage (statusLabel, storageId, fileSize) VALUES (1, 2, 4000000000)");
    Sql("INSERT INTO QNImage (statusLabel, storageId, fileSize) VALUES (0, 1, 7)");
    SQLiteImageEntity images;
    // The first flag selects storage 1, the second the other storages: 300 on one side, 8000000000
    // on the other, and both together 8000000300. The picture with status 0 is left out.
    EXPECT_EQ(images.SumFileSize(1, true, true), 8000000300.0);
    EXPECT_EQ(images.SumFileSize(1, true, false), 300.0);
    EXPECT_EQ(images.SumFileSize(1, false, true), 8000000000.0);
    EXPECT_EQ(images.SumFileSize(0, true, false), 7.0);
    EXPECT_EQ(images.SumFileSize(0, false, true), 0.0); // no matching row
    EXPECT_EQ(images.SumFileSize(3, true, true), 0.0);

    // Both flags false never touches the database.
    Sql("DROP TABLE QNImage");
    EXPECT_EQ(images.SumFileSize(1, false, false), 0.0);
}

TEST_F(ImageEntityTest, FailingStatementsReportCode16AndTheirLines)
{
    SQLiteImageEntity stored;
    Fill(stored, kCases[0]);
    stored.Save();
    const long id = stored.GetImageId();
    stored.SetCamera("in memory");
    SQLiteImageEntity fresh;
    Fill(fresh, kCases[1]);

    // With the table gone, each statement below fails. The id of the stored record was taken
    // before, so its calls still go down the path for stored records.
    Sql("DROP TABLE QNImage");
    struct Case {
        const char* name;
        std::function<void()> run;
        int line;
    };
    const Case cases[] = {
        {"Load", [&] { stored.Load(id); }, 204},
        {"Save stored", [&] { stored.Save(); }, 271},
        {"Save new", [&] { fresh.Save(); }, 334},
        {"Remove", [&] { stored.Remove(); }, 364},
        {"SetCataloguingComplete", [&] { stored.SetCataloguingComplete(true); }, 385},
        {"LoadAll", [&] { stored.LoadAll(); }, 408},
        {"LoadByStatus", [&] { stored.LoadByStatus(1); }, 437},
        {"GetIdsByStatus", [&] { stored.GetIdsByStatus(1); }, 459},
        {"CountAll", [&] { stored.CountAll(); }, 527},
        {"CountByCreationDate unknown year", [&] { stored.CountByCreationDate(U, 5); }, 555},
        {"CountByCreationDate", [&] { stored.CountByCreationDate(2004, 5); }, 582},
        {"CountByStatus", [&] { stored.CountByStatus(1); }, 603},
        {"GetCountsPerMonth", [&] { stored.GetCountsPerMonth(); }, 622},
        {"SumFileSize both", [&] { stored.SumFileSize(1, true, true); }, 647},
        {"SumFileSize repository", [&] { stored.SumFileSize(1, true, false); }, 660},
        {"SumFileSize others", [&] { stored.SumFileSize(1, false, true); }, 660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDatabaseFailure(c.run, 16, kSource, c.line);
    }
    // The records keep what they held.
    EXPECT_EQ(stored.GetImageId(), id);
    EXPECT_EQ(stored.GetCamera(), "in memory");
    EXPECT_TRUE(stored.IsDirty());
    EXPECT_EQ(fresh.GetImageId(), -1);
    EXPECT_TRUE(fresh.IsDirty());
}

TEST_F(ImageEntityTest, TheFactoryMakesTheSQLiteEntity)
{
    // The test owns the created entity and deletes it through the base class. The cast then proves
    // the concrete type, and the count shows that it works on the open catalogue.
    std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
    ASSERT_NE(dynamic_cast<SQLiteImageEntity*>(entity.get()), nullptr);
    EXPECT_EQ(entity->CountAll(), 0);
}
