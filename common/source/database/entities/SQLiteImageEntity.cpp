/*
 * Maps one picture record to its row in QNImage and answers the counts and id lists taken over
 * that table. A read turns each row into a plain Row first and hands it to the record's setters
 * afterwards, at once in Load and LoadMany, or one row at a time through Next after LoadAll or
 * LoadByStatus has filled the cache. Save and Remove register an undo of the in-memory id and
 * dirty flag, so a rolled back transaction also puts the object back. Counts that are given a stop
 * flag try a connection of their own first and fall back to the shared one under DatabaseLock.
 */
#include "database/entities/SQLiteImageEntity.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/DataElementManager.h"
#include "database/ColumnText.h"
#include "database/sqlite/SQLiteReaderConnection.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The columns of every select that reads whole rows, in the order the rows are read.
#define QN_IMAGE_COLUMNS                                                                      \
    "imageId, formatId, camera, scanner, program, overspillFileName, priorFileName, "         \
    "sourceLabel, width, height, priorMediumLabel, priorSizeLabel, colorDepthLabel, "         \
    "colorSpaceLabel, seasonLabel, lightLabel, colorLabel, textureLabel, statusLabel, "       \
    "creationCountryLabel, creationDate, creationTime, importDate, importTime, "              \
    "modifiedDate, modifiedTime, latitude, longitude, altitude, direction, incline, "         \
    "storageId, preview, cataloguingComplete, fileSize"

namespace QN {

namespace {

// Every failure is a statement failure at the fixed line of its site.
SQLiteSite Site(int line) { return SQLiteSite{DatabaseCode::StatementFailed, __FILE__, line}; }

// A statement of a count on a worker (stop given) on a connection of its own, so that the
// catalogue's connection (and its mutex) stays free for the window while every picture is
// counted. False when no such connection could be opened: the caller reads as usual.
bool RunOnOwnConnection(const std::atomic<bool>* stop, const SQLiteSite& site, const std::string& sql,
                        const SQLiteStatement::RowCallback& onRow)
{
    // False is returned only before any row has reached onRow, so a caller that appends to a list
    // can run the query again without getting rows twice.
    if (!stop)
        return false;
    std::unique_ptr<SQLiteReaderConnection> reader = SQLiteReaderConnection::Open();
    if (!reader)
        return false;
    // The flag belongs to the caller. It is taken off the reader again on both ways out, so the
    // reader does not hold the pointer longer than the query runs.
    reader->SetStopFlag(stop);
    try {
        // An error here goes on to the caller after the flag is detached. It does not lead to a
        // second try on the shared connection.
        SQLiteStatement::RunTextOnOwn(reader->Handle(), site, sql, onRow);
    } catch (...) {
        reader->SetStopFlag(nullptr);
        throw;
    }
    reader->SetStopFlag(nullptr);
    return true;
}

// Accepted pictures: the status that the date statistics count.
constexpr int kAccepted = 1;

// A real as SQL text that reads back as the same double: 17 significant digits, in the C
// locale whatever the program's locale is ("%f" kept only six decimals).
std::string RealText(double value)
{
    // 17 significant digits with sign, point and exponent take at most 24 characters, as in
    // -1.7976931348623157e+308, so the buffer cannot overflow and the error code needs no check.
    // to_chars writes no terminating zero, which is why the string is built from the end pointer.
    // For example, 0.1 becomes 0.10000000000000001.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    return std::string(text, result.ptr);
}

// A field without an option is stored as code 0, so the numeric columns get a number even when
// nothing is chosen.
int CodeOf(const EnumerationOption* option) { return option ? option->GetDBCode() : 0; }
int CodeOf(const CountryDefinition* country) { return country ? country->GetDBCode() : 0; }

// Works on the numeric code from the row. The field key selects the list to search, because the
// same code can occur in several fields.
EnumerationOption* Option(const char* fieldKey, int code)
{
    return DataElementManager::Instance().OptionByCode(fieldKey, code);
}

} // namespace

SQLiteImageEntity::SQLiteImageEntity() = default;

SQLiteImageEntity::~SQLiteImageEntity() = default;

// Reads by position, so the indexes must follow QN_IMAGE_COLUMNS exactly. A column put in the
// middle of that list shifts every index after it, here and in the INSERT of Save. The setters are
// not touched here, so a column that fails to convert leaves the record as it was.
SQLiteImageEntity::Row SQLiteImageEntity::ReadRow(const SQLiteRow& row)
{
    Row r;
    r.id = row.Long(0);
    r.format = row.Int(1);
    r.camera = row.Text(2);
    r.scanner = row.Text(3);
    r.program = row.Text(4);
    r.overspillFileName = row.Text(5);
    r.priorFileName = row.Text(6);
    r.source = row.Int(7);
    r.width = row.Int(8);
    r.height = row.Int(9);
    r.priorMedium = row.Int(10);
    r.priorSize = row.Int(11);
    r.colorDepth = row.Int(12);
    r.colorSpace = row.Int(13);
    r.season = row.Int(14);
    r.light = row.Int(15);
    r.color = row.Int(16);
    r.texture = row.Int(17);
    r.status = row.Int(18);
    r.creationCountry = row.Int(19);
    // A date column and the time column after it make one value: creationDate is column 20 and
    // creationTime column 21.
    r.creation = row.DateAndTime(20, 21);
    r.import = row.DateAndTime(22, 23);
    r.modified = row.DateAndTime(24, 25);
    r.latitude = row.Double(26);
    r.longitude = row.Double(27);
    r.altitude = row.Double(28);
    r.direction = row.Double(29);
    r.incline = row.Double(30);
    r.storageId = row.Long(31);
    r.preview = row.Flag(32);
    r.cataloguingComplete = row.Flag(33);
    r.fileSize = row.Unsigned(34);
    return r;
}

void SQLiteImageEntity::Apply(const Row& r)
{
    SetImageId(r.id);
    SetFormat(Option("MetadataTechnicalFormat", r.format));
    SetCamera(r.camera);
    SetScanner(r.scanner);
    SetProgram(r.program);
    SetOverspillFileName(r.overspillFileName);
    SetPriorFileName(r.priorFileName);
    SetSourceLabel(Option("MetadataTechnicalSource", r.source));
    SetWidth(r.width);
    SetHeight(r.height);
    SetPriorMediumLabel(Option("MetadataTechnicalPriorMedium", r.priorMedium));
    SetPriorSizeLabel(Option("MetadataTechnicalPriorSize", r.priorSize));
    // Colour depth, like the status further down, is kept as a plain number and has no option to
    // look up.
    SetColorDepthLabel(r.colorDepth);
    SetColorSpaceLabel(Option("MetadataTechnicalColorSpace", r.colorSpace));
    SetSeasonLabel(Option("MetadataGeneralSeason", r.season));
    SetLightLabel(Option("MetadataGeneralLight", r.light));
    SetColorLabel(Option("MetadataGeneralColor", r.color));
    SetTextureLabel(Option("MetadataGeneralTexture", r.texture));
    SetStatusLabel(r.status);
    SetCreationCountryLabel(DataElementManager::Instance().CountryByCode(r.creationCountry));
    SetCreationDateTime(r.creation);
    SetImportDateTime(r.import);
    SetModifiedDateTime(r.modified);
    SetLatitude(r.latitude);
    SetLongitude(r.longitude);
    SetAltitude(r.altitude);
    SetDirection(r.direction);
    SetIncline(r.incline);
    SetStorageId(r.storageId);
    SetPreview(r.preview);
    // The record's own setter: reading never writes back.
    ImageRecord::SetCataloguingComplete(r.cataloguingComplete);
    SetFileSize(r.fileSize);
    // Has to stay last: a setter that marks the record dirty would otherwise leave a freshly read
    // record looking changed.
    SetDirty(false);
}

void SQLiteImageEntity::SetCataloguingComplete(bool value)
{
    ImageRecord::SetCataloguingComplete(value);
    // An id without a row matches nothing, so the statement then changes no row and reports no
    // error.
    SQLiteStatement::Run(Site(385),
                         "UPDATE QNImage set cataloguingComplete = '%q' WHERE imageId = '%ld'",
                         BoolToYesNo(value), GetImageId());
}

void SQLiteImageEntity::Load(long id)
{
    // Held until the row is applied, not just while the query runs.
    DatabaseLock lock;
    // Converted completely before the record changes, so a bad column changes nothing.
    std::optional<Row> found;
    // The callback keeps the first row and ignores others. The record is filled after the query
    // has ended, so no setter runs while the statement is still being stepped.
    SQLiteStatement::Query(Site(204),
                           [&](const SQLiteRow& row) {
                               if (!found)
                                   found = ReadRow(row);
                           },
                           "SELECT " QN_IMAGE_COLUMNS " FROM QNImage WHERE imageId = '%ld'", id);
    if (found)
        Apply(*found);
}

// Until the outermost commit the row may still roll back, and the id and flag with it.
void SQLiteImageEntity::KeepForRollBack()
{
    // The undo holds copies of the values as they are now, so this must be called before the id or
    // the flag changes. It also captures the object itself, whose id and flag it writes back
    // through the setters.
    const long id = GetImageId();
    const bool dirty = IsDirty();
    DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
        SetImageId(id);
        SetDirty(dirty);
    });
}

void SQLiteImageEntity::Save()
{
    DatabaseLock lock;
    // Registered before the statement, while the id and flag still have their old values. If the
    // statement throws, neither has been changed yet.
    KeepForRollBack();
    const DatabaseDateTime creation(GetCreationDateTime());
    const DatabaseDateTime import(GetImportDateTime());
    const DatabaseDateTime modified(GetModifiedDateTime());
    // The two statements take the same values in different orders. The UPDATE has preview and
    // cataloguingComplete before storageId, while the INSERT follows QN_IMAGE_COLUMNS with
    // storageId first and ends at the file size, having no id to match. A new column therefore
    // needs its place in each format and in each argument list.
    if (IsStored()) {
        SQLiteStatement::Run(
            Site(271),
            "UPDATE QNImage SET formatId = '%d', camera = '%q', scanner = '%q', program = '%q', "
            "overspillFileName = '%q', priorFileName = '%q', sourceLabel = '%d', width = '%d', "
            "height = '%d', priorMediumLabel = '%d', priorSizeLabel = '%d', colorDepthLabel = "
            "'%d', colorSpaceLabel = '%d', seasonLabel = '%d', lightLabel = '%d', colorLabel = "
            "'%d', textureLabel = '%d', statusLabel = '%d', creationCountryLabel = '%d', "
            "creationDate = '%q', creationTime = '%q', importDate = '%q', importTime = '%q', "
            "modifiedDate = '%q', modifiedTime = '%q', latitude = '%q', longitude = '%q', "
            "altitude = '%q', direction = '%q', incline = '%q', preview = '%q', "
            "cataloguingComplete = '%q', storageId = '%ld', fileSize = '%u' WHERE imageId = '%ld'",
            CodeOf(GetFormat()), GetCamera(), GetScanner(), GetProgram(), GetOverspillFileName(),
            GetPriorFileName(), CodeOf(GetSourceLabel()), GetWidth(), GetHeight(),
            CodeOf(GetPriorMediumLabel()), CodeOf(GetPriorSizeLabel()), GetColorDepthLabel(),
            CodeOf(GetColorSpaceLabel()), CodeOf(GetSeasonLabel()), CodeOf(GetLightLabel()),
            CodeOf(GetColorLabel()), CodeOf(GetTextureLabel()), GetStatusLabel(),
            CodeOf(GetCreationCountryLabel()), creation.GetDatabaseDateText(),
            creation.GetDatabaseTimeText(), import.GetDatabaseDateText(),
            import.GetDatabaseTimeText(), modified.GetDatabaseDateText(),
            modified.GetDatabaseTimeText(), RealText(GetLatitude()), RealText(GetLongitude()),
            RealText(GetAltitude()), RealText(GetDirection()), RealText(GetIncline()),
            BoolToYesNo(GetPreview()), BoolToYesNo(GetCataloguingComplete()), GetStorageId(),
            GetFileSize(), GetImageId());
    } else {
        // NULL in the first place stands for imageId and leaves the choice of the id to SQLite.
        // The remaining placeholders follow the column list one by one.
        SQLiteStatement::Run(
            Site(334),
            "INSERT INTO QNImage (" QN_IMAGE_COLUMNS ") VALUES (NULL, '%d', '%q', '%q', '%q', "
            "'%q', '%q', '%d', '%d', '%d', '%d', '%d', '%d', '%d', '%d', '%d', '%d', '%d', '%d', "
            "'%d', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%q', '%ld', '%q', "
            "'%q', '%u')",
            CodeOf(GetFormat()), GetCamera(), GetScanner(), GetProgram(), GetOverspillFileName(),
            GetPriorFileName(), CodeOf(GetSourceLabel()), GetWidth(), GetHeight(),
            CodeOf(GetPriorMediumLabel()), CodeOf(GetPriorSizeLabel()), GetColorDepthLabel(),
            CodeOf(GetColorSpaceLabel()), CodeOf(GetSeasonLabel()), CodeOf(GetLightLabel()),
            CodeOf(GetColorLabel()), CodeOf(GetTextureLabel()), GetStatusLabel(),
            CodeOf(GetCreationCountryLabel()), creation.GetDatabaseDateText(),
            creation.GetDatabaseTimeText(), import.GetDatabaseDateText(),
            import.GetDatabaseTimeText(), modified.GetDatabaseDateText(),
            modified.GetDatabaseTimeText(), RealText(GetLatitude()), RealText(GetLongitude()),
            RealText(GetAltitude()), RealText(GetDirection()), RealText(GetIncline()),
            GetStorageId(), BoolToYesNo(GetPreview()), BoolToYesNo(GetCataloguingComplete()),
            GetFileSize());
        // Must follow the INSERT directly and under the same lock, because another insert on this
        // connection would replace the last row id.
        SetImageId(SQLiteStatement::LastInsertRowId());
    }
    // Reached by both branches, but not when a statement throws, so a failed save leaves the
    // record marked as it was.
    SetDirty(false);
}

void SQLiteImageEntity::Reload()
{
    // A record that is not stored has no row to read and keeps its values. If the row has gone
    // meanwhile, Load finds nothing and the values stay too.
    if (IsStored())
        Load(GetImageId());
}

void SQLiteImageEntity::Remove()
{
    DatabaseLock lock;
    if (!IsStored())
        return;
    // The row goes first. If the deletion throws, no undo has been registered and the record still
    // has its id.
    SQLiteStatement::Run(Site(364), "DELETE FROM QNImage WHERE imageId = '%ld'", GetImageId());
    // Has to stand before the id is reset, or the undo would bring back -1 in place of the old id.
    KeepForRollBack();
    // Only the id is dropped; the other fields keep their values in memory.
    SetImageId(-1);
}

// Shared by the listing loads. The full result is converted and held in memory, while the record's
// own fields stay as they are until Next applies a row.
template <typename... Args>
bool SQLiteImageEntity::LoadRows(int line, const char* format, const Args&... args)
{
    DatabaseLock lock;
    // A new cache replaces the old one before the query, so rows and cursor of an earlier listing
    // are gone and Next begins at the first new row.
    m_rows = std::make_unique<Rows>();
    SQLiteStatement::Query(Site(line), [this](const SQLiteRow& row) { m_rows->rows.push_back(ReadRow(row)); },
                           format, args...);
    return !m_rows->rows.empty();
}

bool SQLiteImageEntity::LoadAll() { return LoadRows(408, "SELECT " QN_IMAGE_COLUMNS " FROM QNImage"); }

bool SQLiteImageEntity::LoadByStatus(int status)
{
    return LoadRows(437, "SELECT " QN_IMAGE_COLUMNS " FROM QNImage WHERE statusLabel = '%d'", status);
}

// Gives new entities in the order in which SQLite returns the rows, which need not be the order of
// the ids. An id without a row is left out, and a repeated one adds nothing: 7, 3, 7 becomes the
// list "7,3,7", and IN tests each row once. Callers have to match the results by id, not by
// position.
std::vector<std::unique_ptr<ImageEntity>> SQLiteImageEntity::LoadMany(const std::vector<long>& ids)
{
    std::vector<std::unique_ptr<ImageEntity>> loaded;
    if (ids.empty())
        return loaded;
    // Ids are numbers: the list is written with the C locale's digits, no outside text.
    std::string list;
    for (long id : ids) {
        if (!list.empty())
            list += ',';
        list += std::to_string(id);
    }
    DatabaseLock lock;
    // All rows are converted before the first entity is made, so a bad column throws without a
    // partial result.
    std::vector<Row> rows;
    SQLiteStatement::Query(Site(447), [&rows](const SQLiteRow& row) { rows.push_back(ReadRow(row)); },
                           "SELECT " QN_IMAGE_COLUMNS " FROM QNImage WHERE imageId IN (%s)", list.c_str());
    loaded.reserve(rows.size());
    for (const Row& row : rows) {
        auto entity = std::make_unique<SQLiteImageEntity>();
        entity->Apply(row);
        loaded.push_back(std::move(entity));
    }
    return loaded;
}

// False when nothing has been listed or the rows are used up; the record then keeps the row
// applied last. The cursor moves after the row has been applied, so an error in between does not
// skip it.
bool SQLiteImageEntity::Next()
{
    if (!m_rows || m_rows->cursor >= m_rows->rows.size())
        return false;
    Apply(m_rows->rows[m_rows->cursor]);
    ++m_rows->cursor;
    return true;
}

std::vector<long> SQLiteImageEntity::GetIdsByStatus(int status)
{
    DatabaseLock lock;
    std::vector<long> ids;
    SQLiteStatement::Query(Site(459), [&ids](const SQLiteRow& row) { ids.push_back(row.Long(0)); },
                           "SELECT imageId FROM QNImage WHERE statusLabel = '%d'", status);
    return ids;
}

std::vector<long> SQLiteImageEntity::GetFirstIdsByStatus(int status, int limit)
{
    DatabaseLock lock;
    std::vector<long> ids;
    // Without ORDER BY it is up to SQLite which ids come first. A negative limit means no limit to
    // SQLite.
    SQLiteStatement::Query(Site(__LINE__), [&ids](const SQLiteRow& row) { ids.push_back(row.Long(0)); },
                           "SELECT imageId FROM QNImage WHERE statusLabel = '%d' LIMIT '%d'", status, limit);
    return ids;
}

// The same row callback serves both ways. The lock is taken only for the shared connection, so a
// count on a worker does not hold up other users of it.
int SQLiteImageEntity::CountAll(const std::atomic<bool>* stop)
{
    int count = 0;
    const auto onRow = [&count](const SQLiteRow& row) { count = row.Int(0); };
    // Has no percent sign, so it can serve both as finished text and as a format without
    // arguments.
    const char* const sql = "SELECT COUNT(*) FROM QNImage";
    if (RunOnOwnConnection(stop, Site(527), sql, onRow))
        return count;
    DatabaseLock lock;
    SQLiteStatement::Query(Site(527), onRow, sql);
    return count;
}

int SQLiteImageEntity::CountByCreationDate(int year, int month)
{
    DatabaseLock lock;
    int count = 0;
    const auto onRow = [&count](const SQLiteRow& row) { count = row.Int(0); };
    if (year == DateTime::Unknown) {
        // Wholly unknown creation dates, whatever the month asked for.
        const std::string unknown = DatabaseDateTime().GetDatabaseDateText();
        // The text of a default DatabaseDateTime is what is compared here, so the query follows
        // whatever that class writes for an unknown date.
        SQLiteStatement::Query(
            Site(555), onRow,
            "SELECT COUNT(*) FROM QNImage WHERE creationDate = '%q' AND statusLabel = '%d'",
            unknown, kAccepted);
    } else {
        // Days 00 to 99 of the month; for an unknown month, the dates of month 99.
        const int upper = year * 10000 + (month == DateTime::Unknown ? 10000 : month * 100 + 100);
        // Both bounds are exclusive. May 2024 gives upper 20240600 and lower 20240499, which
        // leaves 20240500 to 20240599. An unknown month in 2024 gives 20250000 and 20249899, which
        // leaves 20249900 to 20249999.
        const int lower = upper - 101;
        SQLiteStatement::Query(Site(582), onRow,
                               "SELECT COUNT(*) FROM QNImage WHERE creationDate > '%d' AND "
                               "creationDate < '%d' AND statusLabel = '%d'",
                               lower, upper, kAccepted);
    }
    return count;
}

int SQLiteImageEntity::CountByStatus(int status, const std::atomic<bool>* stop)
{
    int count = 0;
    const auto onRow = [&count](const SQLiteRow& row) { count = row.Int(0); };
    const char* const sql = "SELECT COUNT(*) FROM QNImage WHERE statusLabel = '%d'";
    // The own connection takes finished SQL, so the status is filled in first; the fallback passes
    // the format and the status separately. Testing stop here spares that formatting when there is
    // no worker.
    if (stop && RunOnOwnConnection(stop, Site(603), SQLiteStatement::Format(Site(603), sql, status), onRow))
        return count;
    DatabaseLock lock;
    SQLiteStatement::Query(Site(603), onRow, sql, status);
    return count;
}

bool SQLiteImageEntity::AnyWithStatus(int status)
{
    DatabaseLock lock;
    bool any = false;
    // EXISTS lets SQLite stop at the first matching row, where a count would visit them all. It
    // yields one row holding 0 or 1.
    SQLiteStatement::Query(Site(__LINE__), [&any](const SQLiteRow& row) { any = row.Int(0) != 0; },
                           "SELECT EXISTS (SELECT 1 FROM QNImage WHERE statusLabel = '%d')", status);
    return any;
}

std::vector<ImageEntity::MonthCount> SQLiteImageEntity::GetCountsPerMonth(const std::atomic<bool>* stop)
{
    std::vector<MonthCount> months;
    const auto onRow = [&months](const SQLiteRow& row) {
        // The six characters are year and month and are read as one number: "202405" gives 2024
        // and 5, and "099905" reads as 99905, which gives 999 and 5. Dates stored with month 99
        // come out as month 99.
        const int value = row.Int(1);
        months.push_back(MonthCount{value / 100, value % 100, row.Unsigned(0)});
    };
    // An INTEGER date of a year below 1000 has fewer than 8 digits.
    const char* const sql = "SELECT count(imageId), substr(printf('%%08d', creationDate), 1, 6) "
                            "as month FROM QNImage WHERE (statusLabel = '%d') GROUP BY month ORDER BY month ASC";
    // Both ways pass through the formatter, which turns the doubled percent sign into the single
    // one that SQLite's printf needs. Since the dates are padded to eight digits, sorting the
    // months as text gives the order of time.
    if (stop && RunOnOwnConnection(stop, Site(622), SQLiteStatement::Format(Site(622), sql, kAccepted), onRow))
        return months;
    DatabaseLock lock;
    SQLiteStatement::Query(Site(622), onRow, sql, kAccepted);
    return months;
}

double SQLiteImageEntity::SumFileSize(int status, bool inRepository, bool onOtherStorages)
{
    // Without this, asking for neither place would fall through to the second branch and sum the
    // other storages.
    if (!inRepository && !onOtherStorages)
        return 0.0;
    DatabaseLock lock;
    double sum = 0.0;
    // SUM over no rows is NULL, which the row reads as 0.
    const auto onRow = [&sum](const SQLiteRow& row) { sum = row.Double(0); };
    if (inRepository && onOtherStorages) {
        SQLiteStatement::Query(Site(647), onRow,
                               "SELECT SUM(fileSize) FROM QNImage WHERE statusLabel = '%d'", status);
    } else {
        // The storage with id 1 counts as the repository. With inRepository alone the condition
        // ends in "storageId = 1", otherwise in "storageId != 1". Only fixed text is joined here;
        // the status is still filled in through its placeholder.
        const std::string format =
            std::string("SELECT SUM(fileSize) FROM QNImage WHERE statusLabel = '%d' and storageId ") +
            (inRepository ? "=" : "!=") + " 1";
        SQLiteStatement::Query(Site(660), onRow, format.c_str(), status);
    }
    return sum;
}

} // namespace QN
