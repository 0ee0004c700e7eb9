/*
 * Builds the search benchmark's SQLite database from a schema file and fills it with pseudo-random
 * rows. A small connection wrapper runs whole scripts, and a prepared-statement wrapper is bound
 * and stepped again for each row, both turning SQLite errors into exceptions. After the groups,
 * each picture is written with its links, elements, usages and limit inside one transaction. One
 * seeded generator feeds every draw, so adding, removing or reordering a draw changes all the data
 * that follows.
 */
#include "SearchCatalogue.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace QNBench {

namespace {

// The insert draws from these with a literal pick(12), so the length here and that number must
// change together.
const char* const kCameras[] = {"Canon EOS 10D", "Canon PowerShot G5", "Nikon D70", "Nikon Coolpix 5700",
                                "Olympus E-1",   "Sony DSC-F828",      "Fujifilm S7000", "Pentax *ist D",
                                "Minolta A1",    "Kodak DX6490",       "Leica Digilux 2", "Sigma SD10"};
// The first four entries double as first names, since vocabulary[pick(4)] goes in front of "
// Smith"; names must stay in those places, in kAccentedWords too.
const char* const kWords[] = {"Anna",  "Peter", "Maria", "Jonas", "beach", "mountain", "party", "wedding",
                              "car",   "tree",  "house", "river", "Rome",  "Paris",    "Berlin", "garden",
                              "dog",   "cat",   "sunset", "snow", "market", "bridge",  "church", "lake",
                              "train", "boat",  "school", "birthday", "concert", "harbour", "forest", "castle"};
// As many words as above, none of them ASCII only; "Zoë" stands for "Anna" (first of the list).
const char* const kAccentedWords[] = {
    "Zo\u00EB", "P\u00E9ter", "Mar\u00EDa", "J\u00F6nas", "pl\u00E1ge", "Gebirgsh\u00FCtte",
    "f\u00EAte", "Hochzeitsfe\u0301te", "vo\u0131ture", "\u00C5ngstro\u0308m", "ma\u00EFson",
    "r\u00EEvi\u00E8re", "R\u00F3ma", "P\u00E4ris", "B\u00E9rlin", "g\u00E4rten", "\u03C3\u03BA\u03CD\u03BB\u03BF\u03C2",
    "\u0433\u0430\u0442\u043E", "cr\u00E9puscule", "Schn\u00E9e", "m\u00E4rkt", "Br\u00FCcke", "\u00C9glise",
    "l\u00E5ke", "Z\u00FCge", "b\u00E5t", "\u00C9cole", "Geb\u00FCrtstag", "conc\u00E9rt", "H\u00E4fen",
    "F\u00F6rst", "Ch\u00E2teau"};
// The index is the kind written to QNElement.type. Kinds 1 to 3 share their columns and get their
// INSERT built from this table; 0 and 4 have statements of their own.
const char* const kElementTables[] = {"QNPersonElement", "QNEventElement", "QNLocationElement",
                                      "QNOtherElement", "QNCommentElement"};

class Connection {
public:
    explicit Connection(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    // sqlite3_close refuses while prepared statements exist, so every Statement must be destroyed
    // before its Connection. Declaring them after it in the same scope ensures that.
    ~Connection() { sqlite3_close(m_db); }
    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The text is copied before sqlite3_free releases SQLite's buffer, as the exception
            // outlives it.
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    sqlite3* Get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT, used for many rows: the setters return the statement so that binds chain up
// to Step(). Parameter numbers start at 1.
class Statement {
public:
    Statement(const Connection& c, const char* sql)
    {
        if (sqlite3_prepare_v2(c.Get(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot prepare ") + sql);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement& Int(int i, long v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& Real(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    Statement& Text(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the binding outlasts temporaries
        // such as the result of phrase().
        sqlite3_bind_text(m_stmt, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void Step()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw std::runtime_error("insert failed");
        // Without the reset SQLite would refuse the next binds. Bound values survive it, so a
        // parameter not bound again keeps the previous row's value.
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

void MakeSearchCatalogue(const std::string& path, const std::string& schemaPath, const CatalogueShape& shape)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ifstream in(schemaPath);
    if (!in)
        throw std::runtime_error("cannot read " + schemaPath);
    std::stringstream schema;
    schema << in.rdbuf();

    Connection db(path);
    db.Exec(schema.str());
    // The synchronous setting cannot change inside a transaction, so it comes before BEGIN. If
    // anything throws before COMMIT, closing the connection rolls the rows back.
    db.Exec("PRAGMA synchronous = OFF; BEGIN;");

    std::mt19937 random(shape.seed);
    // Gives 0 to n - 1, so n must be at least 1. The standard does not fix how the distribution
    // maps the generator's output, so another standard library may build other data from the same
    // seed.
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const char* const* vocabulary = shape.accented ? kAccentedWords : kWords;
    const int words = static_cast<int>(sizeof kWords / sizeof *kWords);
    // With equal lengths both vocabularies take the same draws, so for one seed the plain and
    // accented catalogues differ only in their texts.
    static_assert(sizeof kWords == sizeof kAccentedWords, "the two vocabularies are drawn alike");
    auto phrase = [&]() { return std::string(vocabulary[pick(words)]) + " " + vocabulary[pick(words)]; };

    Statement group(db, "INSERT INTO QNGroup (groupId, name, description) VALUES (?, ?, '')");
    for (int g = 1; g <= shape.groups; ++g) {
        char name[32];
        std::snprintf(name, sizeof name, "Group %02d", g);
        group.Int(1, g).Text(2, name).Step();
    }

    Statement image(db,
                    "INSERT INTO QNImage (imageId, statusLabel, creationDate, creationTime, importDate, importTime, "
                    "camera, width, height, colorDepthLabel, latitude, longitude, fileSize, cataloguingComplete) "
                    "VALUES (?, ?, ?, ?, 20050101, 120000, ?, ?, ?, 24, ?, ?, ?, ?)");
    Statement link(db, "INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (?, ?)");
    Statement element(db, "INSERT INTO QNElement (elementId, imageId, shapeId, type) VALUES (?, ?, -1, ?)");
    Statement person(db, "INSERT INTO QNPersonElement (elementId, languageLabel, title, name, seen, unseen) "
                         "VALUES (?, ?, '', ?, ?, '')");
    // Held by pointer because a growing vector would copy plain Statements, and each copy would
    // finalize the same handle. Kind k sits at index k - 1.
    std::vector<std::unique_ptr<Statement>> seenUnseen;
    for (int k = 1; k <= 3; ++k)
        seenUnseen.push_back(std::make_unique<Statement>(
            db, (std::string("INSERT INTO ") + kElementTables[k] +
                 " (elementId, languageLabel, seen, unseen) VALUES (?, ?, ?, '')").c_str()));
    Statement comment(db, "INSERT INTO QNCommentElement (elementId, languageLabel, commentText) VALUES (?, ?, ?)");
    Statement usage(db, "INSERT INTO QNUsage (imageId, username, usageDate, usageTime, mediaLabel, method, "
                        "languageLabel) VALUES (?, 'user', ?, 100000, 0, 'print', 0)");
    Statement limit(db, "INSERT INTO QNLimit (imageId, startDate, stopDate, description, typeLabel) "
                        "VALUES (?, 20040101, 20101231, 'licence', 1)");

    long elementId = 0;
    const int languages[2] = {40, 32}; // two content languages' codes
    for (long id = 1; id <= shape.pictures; ++id) {
        const bool unknownDate = pick(50) == 0;
        // Dates are packed as YYYYMMDD: draws of 4, 2 and 14 give 20040315. Days stop at 28 so
        // that every month has them.
        const long date = unknownDate ? 99999999L
                                      : (2000 + pick(25)) * 10000L + (1 + pick(12)) * 100L + (1 + pick(28));
        const long time = unknownDate ? 999999L : pick(24) * 10000L + pick(60) * 100L + pick(60);
        image.Int(1, id)
            .Int(2, pick(20) == 0 ? 0 : 1)
            .Int(3, date)
            .Int(4, time)
            .Text(5, kCameras[pick(12)])
            .Int(6, 640 + 160 * pick(20))
            .Int(7, 480 + 120 * pick(20))
            .Real(8, (pick(180000) - 90000) / 1000.0)
            .Real(9, (pick(360000) - 180000) / 1000.0)
            .Int(10, 100000 + pick(5000000))
            .Text(11, pick(3) == 0 ? "Y" : "N")
            .Step();

        const int groups = pick(4);
        int first = 1 + pick(shape.groups);
        // Steps of 7 spread the links: with 50 groups and first = 45 they are groups 46, 3 and 10.
        // They stay distinct as long as shape.groups divides neither 7 nor 14.
        for (int g = 0; g < groups; ++g)
            link.Int(1, 1 + (first + 7 * g) % shape.groups).Int(2, id).Step();

        const int elements = pick(5);
        for (int e = 0; e < elements; ++e) {
            const int kind = pick(5);
            // The id runs on across pictures and is raised only here; the text rows below refer to
            // it.
            element.Int(1, ++elementId).Int(2, id).Int(3, kind).Step();
            // One or two rows, never more than languages has entries, so each row of an element
            // gets a different language.
            const int rows = 1 + pick(2);
            for (int r = 0; r < rows; ++r) {
                if (kind == 0)
                    person.Int(1, elementId).Int(2, languages[r]).Text(3, vocabulary[pick(4)] + std::string(" Smith"))
                        .Text(4, phrase()).Step();
                else if (kind == 4)
                    comment.Int(1, elementId).Int(2, languages[r]).Text(3, phrase() + " " + phrase()).Step();
                else
                    seenUnseen[kind - 1]->Int(1, elementId).Int(2, languages[r]).Text(3, phrase()).Step();
            }
        }

        const int usages = pick(4);
        for (int u = 0; u < usages; ++u)
            usage.Int(1, id).Int(2, 20050101 + pick(1000)).Step();
        if (pick(10) == 0)
            limit.Int(1, id).Step();
    }
    db.Exec("COMMIT;");
}

} // namespace QNBench
