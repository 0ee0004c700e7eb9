// Authors, companies and groups: round trips of every column, links to pictures, counts.

#include "CatalogueFixture.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "database/AuthorEntity.h"
#include "database/CompanyEntity.h"
#include "database/GroupEntity.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace EntitiesTest {
namespace {

// Texts that a statement could mangle: apostrophes anywhere, doubled ones, UTF-8, nothing.
struct TextCase {
    const char* name;
    // Builds the text from the column's name, so that two swapped columns show up in all cases but
    // the empty one. Being a plain function pointer, it accepts only lambdas without captures.
    std::string (*text)(const std::string& column);
    // Codes for CountryByCode and LanguageByCode; the label columns must hold these same numbers.
    int country;
    int language;
};

// For the column city the apostrophes case gives O'city's ''x'' ' with a single, a doubled and a
// final apostrophe, each a place where careless quoting would break the statement or lose a
// character. The utf8 case writes its bytes as hex escapes, so the encoding of the source does not
// matter.
const TextCase kTextCases[] = {
    {"plain", [](const std::string& c) { return c + " value"; }, 1, 2},
    {"apostrophes", [](const std::string& c) { return "O'" + c + "'s ''x'' '"; }, 238, 183},
    {"utf8", [](const std::string& c) { return "Zo\xC3\xAB " + c + " \xE2\x82\xAC"; }, 7, 40},
    {"empty", [](const std::string&) { return std::string(); }, 0, 0},
};

// ---- Authors and companies: ten texts each, with a country and a language.

template <class Record> struct TextColumn {
    // Used three ways: as the name in the SELECT, as the seed of the text, and as the label of a
    // failure.
    const char* column;
    // A member pointer of the model class; it is applied to entities, which works because these
    // derive from that class.
    const std::string& (Record::*get)() const;
    void (Record::*set)(const std::string&);
};

// Ties each column to its getter and setter. The fill and both checks loop over this table, so a
// text column added here is covered by all of them.
const TextColumn<Author> kAuthorColumns[] = {
    {"title", &Author::GetTitle, &Author::SetTitle},
    {"name", &Author::GetName, &Author::SetName},
    {"email", &Author::GetEmail, &Author::SetEmail},
    {"url", &Author::GetUrl, &Author::SetUrl},
    {"phone", &Author::GetPhone, &Author::SetPhone},
    {"street1", &Author::GetStreet1, &Author::SetStreet1},
    {"street2", &Author::GetStreet2, &Author::SetStreet2},
    {"postcode", &Author::GetPostcode, &Author::SetPostcode},
    {"city", &Author::GetCity, &Author::SetCity},
    {"state", &Author::GetState, &Author::SetState},
};

// Same role as the author table, with the contact columns in place of title, email and phone.
const TextColumn<Company> kCompanyColumns[] = {
    {"name", &Company::GetName, &Company::SetName},
    {"contactName", &Company::GetContactName, &Company::SetContactName},
    {"contactEmail", &Company::GetContactEmail, &Company::SetContactEmail},
    {"contactPhone", &Company::GetContactPhone, &Company::SetContactPhone},
    {"url", &Company::GetUrl, &Company::SetUrl},
    {"street1", &Company::GetStreet1, &Company::SetStreet1},
    {"street2", &Company::GetStreet2, &Company::SetStreet2},
    {"postcode", &Company::GetPostcode, &Company::SetPostcode},
    {"city", &Company::GetCity, &Company::SetCity},
    {"state", &Company::GetState, &Company::SetState},
};

// Gives the typed tests one set of names for what differs between the kinds: the factory, the
// tables, the id getter and the expected failure lines. A test reaches them through its type
// parameter.
struct AuthorKind {
    static constexpr const char* File = "common/source/database/entities/SQLiteAuthorEntity";
    // Load, update, insert, link, unlink, unlink all, count, link test, remove (row, links),
    // list all, list for a picture.
    static constexpr int Lines[] = {119, 154, 179, 208, 231, 253, 275, 297, 324, 330, 351, 374};
    using Entity = AuthorEntity;
    // The caller owns the returned object; the tests put it in a unique_ptr at once.
    static Entity* Create() { return Database::CreateAuthorEntity(); }
    static constexpr const char* Table = "QNAuthor";
    static constexpr const char* LinkTable = "QNAuthorImageLink";
    static constexpr const char* IdColumn = "authorId";
    // Returns a reference to the array, which keeps its size, so that a range-based for can walk
    // it.
    static const auto& Columns() { return kAuthorColumns; }
    static long Id(const Entity& e) { return e.GetAuthorId(); }
    static void SetLabel(Entity& e, const std::string& name) { e.SetName(name); }
    static std::string Label(const Entity& e) { return e.GetName(); }
};

// Offers the same names as AuthorKind, Columns() included, which is what lets it run in the
// address tests too.
struct CompanyKind {
    static constexpr const char* File = "common/source/database/entities/SQLiteCompanyEntity";
    // Load, update, insert, link, unlink, unlink all, count, link test, remove (row, links),
    // list all, list for a picture.
    static constexpr int Lines[] = {122, 158, 183, 212, 235, 257, 279, 301, 328, 334, 355, 379};
    using Entity = CompanyEntity;
    static Entity* Create() { return Database::CreateCompanyEntity(); }
    static constexpr const char* Table = "QNCompany";
    static constexpr const char* LinkTable = "QNCompanyImageLink";
    static constexpr const char* IdColumn = "companyId";
    static const auto& Columns() { return kCompanyColumns; }
    static long Id(const Entity& e) { return e.GetCompanyId(); }
    static void SetLabel(Entity& e, const std::string& name) { e.SetName(name); }
    static std::string Label(const Entity& e) { return e.GetName(); }
};

// Has no Columns(), so it fits the link tests but not AddressRecordTest, which calls it.
struct GroupKind {
    static constexpr const char* File = "common/source/database/entities/SQLiteGroupEntity";
    // Load, update, insert, link, unlink, unlink all, count, link test, remove (row, links),
    // list all, list for a picture.
    static constexpr int Lines[] = {112, 134, 148, 180, 204, 226, 248, 270, 297, 303, 322, 344};
    using Entity = GroupEntity;
    static Entity* Create() { return Database::CreateGroupEntity(); }
    static constexpr const char* Table = "QNGroup";
    static constexpr const char* LinkTable = "QNGroupImageLink";
    static constexpr const char* IdColumn = "groupId";
    static long Id(const Entity& e) { return e.GetGroupId(); }
    static void SetLabel(Entity& e, const std::string& name) { e.SetName(name); }
    static std::string Label(const Entity& e) { return e.GetName(); }
};

// Fixture for kinds with a table of text columns. Fill, ExpectFilled and ExpectRow must be given
// the same case and salt, since each builds the texts anew from them.
template <class Kind> class AddressRecordTest : public CatalogueTest {
protected:
    using Entity = typename Kind::Entity;

    // The salt tells two saves of one case apart: with " changed" the column city gets "city
    // changed value" in the plain case instead of "city value". The empty case ignores it, and the
    // country and language stay the same.
    void Fill(Entity& e, const TextCase& c, const std::string& salt)
    {
        for (const auto& col : Kind::Columns())
            (e.*col.set)(c.text(col.column + salt));
        e.SetCountryLabel(Elements().CountryByCode(c.country));
        e.SetLanguageLabel(Elements().LanguageByCode(c.language));
    }

    // Counterpart of Fill for an entity just read; the last check requires that reading left no
    // dirty mark.
    void ExpectFilled(const Entity& e, const TextCase& c, const std::string& salt)
    {
        for (const auto& col : Kind::Columns())
            EXPECT_EQ((e.*col.get)(), c.text(col.column + salt)) << col.column;
        EXPECT_EQ(e.GetCountryLabel(), Elements().CountryByCode(c.country));
        EXPECT_EQ(e.GetLanguageLabel(), Elements().LanguageByCode(c.language));
        EXPECT_FALSE(e.IsDirty());
    }

    // The row as stored, column by column (the statement quoting must not show).
    void ExpectRow(long id, const TextCase& c, const std::string& salt)
    {
        // The shared tail of the queries below, which fetch one column at a time so that a failure
        // names its column.
        const std::string where = std::string(" FROM ") + Kind::Table + " WHERE " +
                                  Kind::IdColumn + " = " + std::to_string(id);
        for (const auto& col : Kind::Columns())
            EXPECT_EQ(Value(std::string("SELECT ") + col.column + where),
                      c.text(col.column + salt))
                << col.column;
        // The column must hold the bare code, not a name or a position in a list.
        EXPECT_EQ(Value("SELECT countryLabel" + where), std::to_string(c.country));
        EXPECT_EQ(Value("SELECT languageLabel" + where), std::to_string(c.language));
    }
};

using AddressKinds = ::testing::Types<AuthorKind, CompanyKind>;
TYPED_TEST_SUITE(AddressRecordTest, AddressKinds);

// For each text case it saves, loads into a second entity, changes, saves again and reloads. The
// listing at the end must then show the second version of all rows.
TYPED_TEST(AddressRecordTest, EveryColumnRoundTrips)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<typename TypeParam::Entity> saved(TypeParam::Create());
        this->Fill(*saved, c, "");
        saved->Save();
        const long id = TypeParam::Id(*saved);
        ASSERT_NE(id, -1);
        EXPECT_FALSE(saved->IsDirty());
        this->ExpectRow(id, c, "");

        // A second object does the reading, so that no value can come from the memory of the one
        // that saved.
        std::unique_ptr<typename TypeParam::Entity> loaded(TypeParam::Create());
        loaded->Load(id);
        EXPECT_EQ(TypeParam::Id(*loaded), id);
        this->ExpectFilled(*loaded, c, "");

        // A second save of the same object updates its row.
        this->Fill(*saved, c, " changed");
        saved->Save();
        EXPECT_EQ(TypeParam::Id(*saved), id);
        this->ExpectRow(id, c, " changed");
        // This object still holds the first version, so Reload has to fetch the changed texts by
        // the id it already has.
        loaded->Reload();
        this->ExpectFilled(*loaded, c, " changed");
    }
    // Each case was saved twice but must have left one row, which makes four rows for the four
    // cases.
    EXPECT_EQ(this->CountRows(TypeParam::Table), static_cast<int>(std::size(kTextCases)));

    // The listing gives every row once, in the same shape.
    std::unique_ptr<typename TypeParam::Entity> all(TypeParam::Create());
    ASSERT_TRUE(all->LoadAll());
    // Expects the rows in the order of their first save; the later updates must not move them.
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(all->Next());
        this->ExpectFilled(*all, c, " changed");
    }
    EXPECT_FALSE(all->Next());
}

TYPED_TEST(AddressRecordTest, UndefinedCodesReadAsDefaults)
{
    // Row written by SQL with a fixed id, because the setters take definitions and not bare codes.
    this->Exec(std::string("INSERT INTO ") + TypeParam::Table + " (" + TypeParam::IdColumn +
               ", countryLabel, languageLabel) VALUES (5, 30000, 30001)");
    std::unique_ptr<typename TypeParam::Entity> e(TypeParam::Create());
    e->Load(5);
    EXPECT_EQ(e->GetCountryLabel(), this->Elements().DefaultCountry());
    EXPECT_EQ(e->GetLanguageLabel(), this->Elements().DefaultLanguage());
}

// Covers a label column whose text is not a number: Load and LoadAll must both throw, and the
// object must stay as it was.
TYPED_TEST(AddressRecordTest, BadNumberFailsWithBadCastAndChangesNothing)
{
    // SQLite keeps text that is no number as text, even in a numeric column. The leading 12
    // matters: a lenient conversion would accept it and drop the x.
    this->Exec(std::string("INSERT INTO ") + TypeParam::Table + " (" + TypeParam::IdColumn +
               ", countryLabel) VALUES (5, '12x')");
    std::unique_ptr<typename TypeParam::Entity> e(TypeParam::Create());
    // Set in memory without a save, to show that the failed Load overwrites nothing.
    TypeParam::SetLabel(*e, "kept");
    // Caught by hand and not with EXPECT_THROW, because the text of the exception is checked as
    // well.
    try {
        e->Load(5);
        ADD_FAILURE() << "no failure";
    } catch (const std::bad_cast& failure) {
        EXPECT_STREQ(failure.what(), "bad cast");
    }
    EXPECT_EQ(TypeParam::Label(*e), "kept");
    EXPECT_EQ(TypeParam::Id(*e), -1);
    EXPECT_THROW(e->LoadAll(), std::bad_cast);
    // The listing that threw must leave no rows behind to walk through.
    EXPECT_FALSE(e->Next());
    // The statement was finished: the catalogue goes on working.
    this->Exec(std::string("DELETE FROM ") + TypeParam::Table);
    // With the table empty the same entity answers false without throwing, so the earlier failure
    // has not blocked it.
    EXPECT_FALSE(e->LoadAll());
}

// ---- Groups: two texts.

using GroupRecordTest = CatalogueTest;

// The address tests need a column table, which groups lack, so this test does the same round trip
// by hand for name and description.
TEST_F(GroupRecordTest, EveryColumnRoundTrips)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GroupEntity> saved(Database::CreateGroupEntity());
        saved->SetName(c.text("name"));
        saved->SetDescription(c.text("description"));
        saved->Save();
        const long id = saved->GetGroupId();
        ASSERT_NE(id, -1);
        EXPECT_FALSE(saved->IsDirty());
        const std::string where = " FROM QNGroup WHERE groupId = " + std::to_string(id);
        EXPECT_EQ(Value("SELECT name" + where), c.text("name"));
        EXPECT_EQ(Value("SELECT description" + where), c.text("description"));

        std::unique_ptr<GroupEntity> loaded(Database::CreateGroupEntity());
        loaded->Load(id);
        EXPECT_EQ(loaded->GetGroupId(), id);
        EXPECT_EQ(loaded->GetName(), c.text("name"));
        EXPECT_EQ(loaded->GetDescription(), c.text("description"));
        EXPECT_FALSE(loaded->IsDirty());

        // Changes the description alone; the unchanged id and the final row count show that the
        // row was updated.
        saved->SetDescription(c.text("other description"));
        saved->Save();
        EXPECT_EQ(saved->GetGroupId(), id);
        loaded->Reload();
        EXPECT_EQ(loaded->GetDescription(), c.text("other description"));
    }
    EXPECT_EQ(CountRows("QNGroup"), static_cast<int>(std::size(kTextCases)));
}

// Pictures added with 1 are counted and those added with 0 are not. Group a has three links and
// counts 2, c has two links and counts 1 because one picture is deleted, and b and empty must be
// missing from the result instead of appearing with 0.
TEST_F(GroupRecordTest, ImageCountsPerGroupCountAcceptedPicturesOnly)
{
    const long accepted1 = AddImage(1), accepted2 = AddImage(1), accepted3 = AddImage(1);
    const long fresh = AddImage(0);
    const long gone = AddImage(1);
    std::unique_ptr<GroupEntity> a(Database::CreateGroupEntity()), b(Database::CreateGroupEntity()),
        c(Database::CreateGroupEntity()), empty(Database::CreateGroupEntity());
    // The groups need ids first: LinkImage on a record that is not stored answers false and writes
    // nothing.
    for (GroupEntity* g : {a.get(), b.get(), c.get(), empty.get()})
        g->Save();
    a->LinkImage(accepted1);
    a->LinkImage(accepted2);
    a->LinkImage(fresh);
    b->LinkImage(fresh);
    c->LinkImage(accepted3);
    c->LinkImage(gone);
    // Removes a picture that c was linked to, so that c's count must drop to the one picture that
    // still exists.
    Exec("DELETE FROM QNImage WHERE imageId = " + std::to_string(gone));

    auto counts = a->GetImageCountsPerGroup();
    // Sorted so that the test does not depend on the order of the result. The expected list is in
    // id order, a having been saved before c.
    std::sort(counts.begin(), counts.end());
    const std::vector<GroupEntity::ImageCount> expected = {{a->GetGroupId(), 2u},
                                                           {c->GetGroupId(), 1u}};
    EXPECT_EQ(counts, expected);

    Exec("DELETE FROM QNGroupImageLink");
    // Called on a, but the answer covers all groups: without links the list is empty, not a row of
    // zeros.
    EXPECT_TRUE(a->GetImageCountsPerGroup().empty());
}

// ---- Links of the three kinds.

template <class Kind> class LinkTest : public CatalogueTest {
protected:
    using Entity = typename Kind::Entity;

    // Saves before returning, since linking needs an id. The caller owns the entity.
    std::unique_ptr<Entity> Stored(const std::string& name)
    {
        std::unique_ptr<Entity> e(Kind::Create());
        Kind::SetLabel(*e, name);
        e->Save();
        return e;
    }
    // Without a condition it counts the links of all records of this kind.
    int Links(const std::string& where = "")
    {
        return this->CountRows(Kind::LinkTable, where);
    }
    // Counts the rows by SQL, independently of CountImages, so that a link written twice would
    // show.
    int LinksOf(const Entity& e)
    {
        return Links(std::string(Kind::IdColumn) + " = " + std::to_string(Kind::Id(e)));
    }
};

using LinkKinds = ::testing::Types<AuthorKind, CompanyKind, GroupKind>;
TYPED_TEST_SUITE(LinkTest, LinkKinds);

TYPED_TEST(LinkTest, LinkUnlinkAndCount)
{
    // The second picture has another status on purpose: CountImages must include it, unlike the
    // counts per group.
    const long image1 = this->AddImage(1), image2 = this->AddImage(0), image3 = this->AddImage(1);
    auto record = this->Stored("record");
    auto other = this->Stored("other");
    // Shares image1 with the record under test, so that an unlink that forgot to check the
    // record's id would be noticed at the end.
    ASSERT_TRUE(other->LinkImage(image1));

    // A stored record without pictures counts 0; linking twice writes one row.
    EXPECT_EQ(record->CountImages(), 0);
    EXPECT_FALSE(record->IsLinked(image1));
    EXPECT_TRUE(record->LinkImage(image1));
    EXPECT_TRUE(record->LinkImage(image1));
    EXPECT_EQ(this->LinksOf(*record), 1);
    EXPECT_TRUE(record->IsLinked(image1));
    EXPECT_TRUE(record->LinkImage(image2));
    EXPECT_TRUE(record->LinkImage(image3));
    EXPECT_EQ(record->CountImages(), 3); // pictures of any status

    // Unlinking a pair without a row still answers true.
    EXPECT_TRUE(record->UnlinkImage(image2));
    EXPECT_TRUE(record->UnlinkImage(image2));
    EXPECT_FALSE(record->IsLinked(image2));
    EXPECT_EQ(record->CountImages(), 2);

    EXPECT_TRUE(record->UnlinkAllImages());
    EXPECT_EQ(record->CountImages(), 0);
    // The other record's link is untouched.
    EXPECT_EQ(other->CountImages(), 1);
    EXPECT_TRUE(other->IsLinked(image1));
}

// Without an id the link methods answer false and write nothing.
TYPED_TEST(LinkTest, RecordThatIsNotStoredLinksNothing)
{
    const long image = this->AddImage(1);
    std::unique_ptr<typename TypeParam::Entity> fresh(TypeParam::Create());
    EXPECT_FALSE(fresh->LinkImage(image));
    EXPECT_FALSE(fresh->UnlinkImage(image));
    EXPECT_FALSE(fresh->UnlinkAllImages());
    // -1 means not stored, which keeps it apart from the 0 of a stored record without pictures.
    EXPECT_EQ(fresh->CountImages(), -1);
    EXPECT_FALSE(fresh->IsLinked(image));
    fresh->Remove();
    EXPECT_EQ(TypeParam::Id(*fresh), -1);
    EXPECT_EQ(this->Links(), 0);
}

TYPED_TEST(LinkTest, RemoveDeletesTheRecordAndItsLinksButKeepsPictures)
{
    const long image1 = this->AddImage(1), image2 = this->AddImage(1);
    auto record = this->Stored("record");
    auto other = this->Stored("other");
    record->LinkImage(image1);
    record->LinkImage(image2);
    other->LinkImage(image2);
    // Taken before Remove, which sets the entity's own id to -1; the queries below still need the
    // old one.
    const long id = TypeParam::Id(*record);

    record->Remove();
    EXPECT_EQ(TypeParam::Id(*record), -1);
    EXPECT_EQ(this->CountRows(TypeParam::Table,
                              std::string(TypeParam::IdColumn) + " = " + std::to_string(id)),
              0);
    EXPECT_EQ(this->Links(std::string(TypeParam::IdColumn) + " = " + std::to_string(id)), 0);
    // Three links were written, two of them by the removed record, so the other record's link to
    // image2 remains.
    EXPECT_EQ(this->Links(), 1);
    EXPECT_EQ(this->CountRows("QNImage"), 2);

    // A second remove does nothing.
    record->Remove();
    // The other record must survive the second Remove, which has no id to delete by.
    EXPECT_EQ(this->CountRows(TypeParam::Table), 1);
    EXPECT_EQ(this->Links(), 1);
}

// One cursor object is used for several listings in turn, so each new one must replace the one
// before.
TYPED_TEST(LinkTest, ListingsWalkTheRecordsOfOnePictureOrOfAll)
{
    const long image1 = this->AddImage(1), image2 = this->AddImage(1);
    auto first = this->Stored("first");
    auto second = this->Stored("second");
    auto third = this->Stored("third");
    first->LinkImage(image1);
    third->LinkImage(image1);
    second->LinkImage(image2);

    std::unique_ptr<typename TypeParam::Entity> cursor(TypeParam::Create());
    EXPECT_FALSE(cursor->Next()); // before any listing
    ASSERT_TRUE(cursor->LoadForImage(image1));
    std::vector<std::string> names;
    while (cursor->Next()) {
        names.push_back(TypeParam::Label(*cursor));
        EXPECT_FALSE(cursor->IsDirty());
    }
    // Sorted, as the order within one picture's listing is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "third"}));
    // After the last row the object stays as that row left it.
    EXPECT_TRUE(TypeParam::Label(*cursor) == "first" || TypeParam::Label(*cursor) == "third");

    // A picture just added has no links. The listing is empty, and Next must not go on with the
    // rows of the earlier one.
    EXPECT_FALSE(cursor->LoadForImage(this->AddImage(1)));
    EXPECT_FALSE(cursor->Next());

    ASSERT_TRUE(cursor->LoadAll());
    int count = 0;
    while (cursor->Next())
        ++count;
    EXPECT_EQ(count, 3);

    // Load of an id without a row leaves the object as it was.
    cursor->Load(9999);
    // The walk over all records ended on the third, the last one stored, and the failed Load must
    // leave it in place.
    EXPECT_EQ(TypeParam::Id(*cursor), TypeParam::Id(*third));
}

// Every statement's failure is code 16 with SQLite's text, the kind's file and the line of the
// statement.
TYPED_TEST(LinkTest, FailuresCarryCodeFileAndLine)
{
    using Entity = typename TypeParam::Entity;
    const std::string table = TypeParam::Table, links = TypeParam::LinkTable;
    struct Case {
        const char* name;
        std::string spoil; // SQL run once the entity is arranged
        std::string message;
        bool stored;
        // Receives the entity as a parameter, so the list is built once while each round passes in
        // its own object.
        std::function<void(Entity&)> action;
    };
    // The trigger refuses inserts but leaves the table readable, so the failure must come from the
    // insert itself and not from a lookup before it. SQLite reports the text given to RAISE as the
    // message.
    const std::string refuseLinks = "CREATE TRIGGER refuse BEFORE INSERT ON " + links +
                                    " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    // The order must match the Lines array of each kind, because both are read with the same
    // index. The link test runs on an entity that is not stored and still expects a failure, so
    // IsLinked has to run its statement even without an id.
    const std::vector<Case> cases = {
        {"load", "DROP TABLE " + table, "no such table: " + table, false,
         [](Entity& e) { e.Load(1); }},
        {"update", "DROP TABLE " + table, "no such table: " + table, true,
         [](Entity& e) { e.Save(); }},
        {"insert", "DROP TABLE " + table, "no such table: " + table, false,
         [](Entity& e) { e.Save(); }},
        {"link", refuseLinks, "refused", true, [](Entity& e) { e.LinkImage(1); }},
        {"unlink", "DROP TABLE " + links, "no such table: " + links, true,
         [](Entity& e) { e.UnlinkImage(1); }},
        {"unlink all", "DROP TABLE " + links, "no such table: " + links, true,
         [](Entity& e) { e.UnlinkAllImages(); }},
        {"count", "DROP TABLE " + links, "no such table: " + links, true,
         [](Entity& e) { e.CountImages(); }},
        {"link test", "DROP TABLE " + links, "no such table: " + links, false,
         [](Entity& e) { e.IsLinked(1); }},
        {"remove row", "DROP TABLE " + table, "no such table: " + table, true,
         [](Entity& e) { e.Remove(); }},
        {"remove links", "DROP TABLE " + links, "no such table: " + links, true,
         [](Entity& e) { e.Remove(); }},
        {"list all", "DROP TABLE " + table, "no such table: " + table, false,
         [](Entity& e) { e.LoadAll(); }},
        {"list for picture", "DROP TABLE " + links, "no such table: " + links, false,
         [](Entity& e) { e.LoadForImage(1); }},
    };
    // Guards that shared index: with a case too many the loop would read past the end of Lines.
    ASSERT_EQ(cases.size(), std::size(TypeParam::Lines));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case spoils its catalogue with a dropped table or a trigger, so the next one starts
        // from a new one.
        this->FreshCatalogue();
        std::unique_ptr<Entity> entity(TypeParam::Create());
        if (c.stored)
            entity->Save();
        const long id = TypeParam::Id(*entity);
        // Run after the save, so that arranging the entity succeeds and the action meets the
        // spoiled table.
        this->Exec(c.spoil);
        const QNDatabaseException e = CatchDatabaseFailure([&] { c.action(*entity); });
        EXPECT_EQ(e.GetCode(), 16);
        EXPECT_EQ(e.GetSourceFile(), TypeParam::File);
        EXPECT_EQ(e.GetLine(), TypeParam::Lines[i]);
        EXPECT_EQ(e.GetMessage(), c.message);
        // A failed statement changes nothing of the object; a remove whose second statement
        // failed keeps the id although the row is gone.
        EXPECT_EQ(TypeParam::Id(*entity), id);
    }
    // When the links cannot be deleted, the record row stays with them (one transaction), so
    // that a later record that gets the same id never inherits them.
    this->FreshCatalogue();
    std::unique_ptr<Entity> entity(TypeParam::Create());
    entity->Save();
    const long id = TypeParam::Id(*entity);
    const long picture = this->AddImage(1);
    ASSERT_TRUE(entity->LinkImage(picture));
    // A trigger and not a dropped table this time, because the link rows must still be there to be
    // counted after the failure.
    this->Exec("CREATE TRIGGER refuse BEFORE DELETE ON " + links +
               " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(entity->Remove(), QNDatabaseException);
    // The record row and its link are both still present, so a deletion of the row within the same
    // Remove must have been undone.
    EXPECT_EQ(this->CountRows(TypeParam::Table), 1);
    EXPECT_EQ(entity->CountImages(), 1);
    EXPECT_EQ(TypeParam::Id(*entity), id);

    this->Exec("DROP TRIGGER refuse");
    // With the trigger gone the same object can be removed, which shows that the failed attempt
    // left it usable.
    entity->Remove();
    std::unique_ptr<Entity> next(TypeParam::Create());
    next->Save();
    EXPECT_EQ(TypeParam::Id(*next), id); // the id is reused ...
    EXPECT_EQ(next->CountImages(), 0);   // ... without the old links
}

// Stands apart from the typed failure test because only groups offer these counts, so their line
// is not in GroupKind::Lines.
TEST_F(GroupRecordTest, ImageCountsFailureCarriesCodeFileAndLine)
{
    std::unique_ptr<GroupEntity> group(Database::CreateGroupEntity());
    // Only the picture table is dropped; the counts depend on it because they look at the status
    // of each picture. The group need not be saved for the statement to run.
    Exec("DROP TABLE QNImage");
    const QNDatabaseException e = CatchDatabaseFailure([&] { group->GetImageCountsPerGroup(); });
    EXPECT_EQ(e.GetCode(), 16);
    EXPECT_EQ(e.GetSourceFile(), "common/source/database/entities/SQLiteGroupEntity");
    EXPECT_EQ(e.GetLine(), 385);
    EXPECT_EQ(e.GetMessage(), "no such table: QNImage");
}

} // namespace
} // namespace EntitiesTest
