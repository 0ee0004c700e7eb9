// Element entities of the five kinds: one QNElement row per element, one language row per
// element and language.

#include "CatalogueFixture.h"

#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "database/CommentElementEntity.h"
#include "database/EventElementEntity.h"
#include "database/LocationElementEntity.h"
#include "database/OtherElementEntity.h"
#include "database/PersonElementEntity.h"

#include <functional>
#include <memory>

namespace EntitiesTest {
namespace {

using Texts = std::vector<std::string>;

// Per kind: the factory, the language table with its text columns (in the order of the
// kind's select) and the texts through the kind's accessors in that order.
struct PersonKind {
    using Entity = PersonElementEntity;
    static Entity* Create() { return Database::CreatePersonElementEntity(); }
    static constexpr const char* Category = "Person";
    static constexpr const char* Table = "QNPersonElement";
    static constexpr const char* File = "common/source/database/entities/SQLitePersonElementEntity";
    // Indexed by the Statement enum further down, so the order is that of its enumerators and not
    // ascending: Lines[DeleteLanguage] is 253, Lines[SelectElements] is 301. An edit that moves a
    // statement in the named source file has to be followed here.
    static constexpr int Lines[] = {146, 169, 186, 202, 225, 275, 281, 253, 301, 323};
    // Columns, Set and Get must keep one order: Row selects the columns in this order and the
    // tests compare the result with the texts that Set wrote.
    static Texts Columns() { return {"title", "name", "seen", "unseen"}; }
    static void Set(Entity& e, const LanguageDefinition* l, const Texts& t)
    {
        e.SetTitle(l, t[0]);
        e.SetName(l, t[1]);
        e.SetSeen(l, t[2]);
        e.SetUnseen(l, t[3]);
    }
    static Texts Get(const Entity& e, const LanguageDefinition* l)
    {
        return {e.GetTitle(l), e.GetName(l), e.GetSeen(l), e.GetUnseen(l)};
    }
};

// The kinds whose texts are seen and unseen share this base. It has no Create, File or Lines; each
// derived kind adds those.
template <class E, const char* C, const char* T> struct SeenUnseenKind {
    using Entity = E;
    static constexpr const char* Category = C;
    static constexpr const char* Table = T;
    static Texts Columns() { return {"seen", "unseen"}; }
    static void Set(Entity& e, const LanguageDefinition* l, const Texts& t)
    {
        e.SetSeen(l, t[0]);
        e.SetUnseen(l, t[1]);
    }
    static Texts Get(const Entity& e, const LanguageDefinition* l)
    {
        return {e.GetSeen(l), e.GetUnseen(l)};
    }
};

// Named arrays, because a string literal cannot be a template argument; the arrays have static
// storage, so their addresses can.
constexpr char kEvent[] = "Event", kEventTable[] = "QNEventElement";
constexpr char kLocation[] = "Location", kLocationTable[] = "QNLocationElement";
constexpr char kOther[] = "Other", kOtherTable[] = "QNOtherElement";

struct EventKind : SeenUnseenKind<EventElementEntity, kEvent, kEventTable> {
    static Entity* Create() { return Database::CreateEventElementEntity(); }
    static constexpr const char* File = "common/source/database/entities/SQLiteEventElementEntity";
    static constexpr int Lines[] = {138, 158, 173, 190, 211, 260, 266, 239, 286, 308};
};
struct LocationKind : SeenUnseenKind<LocationElementEntity, kLocation, kLocationTable> {
    static Entity* Create() { return Database::CreateLocationElementEntity(); }
    static constexpr const char* File =
        "common/source/database/entities/SQLiteLocationElementEntity";
    static constexpr int Lines[] = {135, 156, 171, 187, 208, 257, 263, 236, 283, 304};
};
struct OtherKind : SeenUnseenKind<OtherElementEntity, kOther, kOtherTable> {
    static Entity* Create() { return Database::CreateOtherElementEntity(); }
    static constexpr const char* File = "common/source/database/entities/SQLiteOtherElementEntity";
    static constexpr int Lines[] = {138, 159, 174, 190, 211, 259, 264, 239, 284, 305};
};

struct CommentKind {
    using Entity = CommentElementEntity;
    static Entity* Create() { return Database::CreateCommentElementEntity(); }
    static constexpr const char* Category = "Comment";
    static constexpr const char* Table = "QNCommentElement";
    static constexpr const char* File = "common/source/database/entities/SQLiteCommentElementEntity";
    static constexpr int Lines[] = {141, 160, 174, 191, 211, 260, 266, 239, 286, 307};
    static Texts Columns() { return {"commentText"}; }
    static void Set(Entity& e, const LanguageDefinition* l, const Texts& t)
    {
        e.SetCommentText(l, t[0]);
    }
    static Texts Get(const Entity& e, const LanguageDefinition* l) { return {e.GetCommentText(l)}; }
};

// Texts of one language of one case: every column different, so that a column mix-up shows.
struct ElementCase {
    const char* name;
    std::vector<int> languages;
    // A plain function pointer, which the captureless lambdas below convert to. It may be null
    // when languages is empty, since it is called per language.
    std::string (*text)(const std::string& column, int language);
};

// The second case puts single and doubled apostrophes into the SQL: column title in language 40
// gives it's title's ''40'. The third stores UTF-8 bytes for language 1 and empty texts for
// language 0, a valid code that must not pass for no language. The last has an element row without
// language rows.
const ElementCase kElementCases[] = {
    {"one language", {2},
     [](const std::string& c, int l) { return c + " " + std::to_string(l); }},
    {"two languages with apostrophes", {40, 183},
     [](const std::string& c, int l) { return "it's " + c + "'s ''" + std::to_string(l) + "'"; }},
    {"utf8 and empty", {1, 0},
     [](const std::string& c, int l) { return l == 0 ? std::string() : "Zo\xC3\xAB " + c; }},
    {"no language", {}, nullptr},
};

// Runs the same tests for each kind in Kinds. The Kind parameter supplies the factory, table,
// columns and expected failure lines, and the helpers here build entities and read back their rows
// with plain SQL.
template <class Kind> class ElementEntityTest : public CatalogueTest {
protected:
    using Entity = typename Kind::Entity;

    // Calls c.text, so the case must have one; the loops over its languages see to that.
    Texts TextsOf(const ElementCase& c, int language)
    {
        Texts t;
        for (const std::string& column : Kind::Columns())
            t.push_back(c.text(column, language));
        return t;
    }

    // Builds an entity with its picture and texts but does not save it. The codes must be defined
    // ones, as the language is looked up in the definitions and handed to the entity as a pointer.
    std::unique_ptr<Entity> Make(long imageId, const ElementCase& c)
    {
        std::unique_ptr<Entity> e(Kind::Create());
        e->SetImageId(imageId);
        for (int code : c.languages) {
            LanguageDefinition* language = this->Elements().LanguageByCode(code);
            EXPECT_TRUE(e->AddLanguage(language));
            Kind::Set(*e, language, TextsOf(c, code));
        }
        return e;
    }

    // Takes the text function of the first case, so in language 2 the column seen holds "seen 2".
    std::unique_ptr<Entity> Simple(long imageId, std::vector<int> languages = {2})
    {
        return Make(imageId, ElementCase{"simple", languages, kElementCases[0].text});
    }

    // The kind's code in the type column of QNElement, which tells the rows of different kinds on
    // one picture apart.
    static int Type()
    {
        return XercesDataElementManager::Instance().CategoryByName(Kind::Category)->GetDBCode();
    }

    int ElementRows(const std::string& where = "") { return this->CountRows("QNElement", where); }
    int LanguageRows(const std::string& where = "")
    {
        return this->CountRows(Kind::Table, where);
    }
    static std::string OfElement(long elementId)
    {
        return "elementId = " + std::to_string(elementId);
    }
    // The texts of one language row, in the order of the kind's columns.
    Texts Row(long elementId, int language)
    {
        std::string columns;
        for (const std::string& c : Kind::Columns())
            columns += (columns.empty() ? "" : ", ") + c;
        const auto rows = this->Rows("SELECT " + columns + " FROM " + Kind::Table + " WHERE " +
                                     OfElement(elementId) +
                                     " AND languageLabel = " + std::to_string(language));
        // A missing or doubled row gives a text such as "<0 rows>", so the comparison fails and
        // says how many there were.
        return rows.size() == 1 ? rows[0] : Texts{"<" + std::to_string(rows.size()) + " rows>"};
    }
};

using Kinds = ::testing::Types<PersonKind, EventKind, LocationKind, OtherKind, CommentKind>;
// Members of the fixture need this-> in the typed tests below, because their base class depends on
// the type parameter.
TYPED_TEST_SUITE(ElementEntityTest, Kinds);

// Saves one element per case on the same picture, checks the tables, then reads them all back
// through a single entity used as a cursor.
TYPED_TEST(ElementEntityTest, EveryColumnRoundTrips)
{
    const long image = this->AddImage(1);
    std::vector<long> ids;
    for (const ElementCase& c : kElementCases) {
        SCOPED_TRACE(c.name);
        auto saved = this->Make(image, c);
        saved->Save();
        ASSERT_NE(saved->GetElementId(), -1);
        EXPECT_FALSE(saved->IsDirty());
        ids.push_back(saved->GetElementId());
        const auto element = this->Rows("SELECT imageId, shapeId, type FROM QNElement WHERE " +
                                        this->OfElement(saved->GetElementId()));
        // The -1 in shapeId goes for a comment as well, as long as no purpose is set.
        EXPECT_EQ(element, (std::vector<Texts>{
                               {std::to_string(image), "-1", std::to_string(this->Type())}}));
        EXPECT_EQ(this->LanguageRows(this->OfElement(saved->GetElementId())),
                  static_cast<int>(c.languages.size()));
        for (int code : c.languages) {
            EXPECT_TRUE(saved->IsLanguageStored(this->Elements().LanguageByCode(code)));
            EXPECT_EQ(this->Row(saved->GetElementId(), code), this->TextsOf(c, code));
        }
    }

    std::unique_ptr<typename TypeParam::Entity> loaded(TypeParam::Create());
    ASSERT_TRUE(loaded->LoadForImage(image));
    // Pairs the i-th loaded element with the i-th saved case, so the listing has to come in the
    // order of saving.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const ElementCase& c = kElementCases[i];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loaded->Next());
        EXPECT_EQ(loaded->GetElementId(), ids[i]);
        EXPECT_EQ(loaded->GetImageId(), image);
        EXPECT_FALSE(loaded->IsDirty());
        std::vector<LanguageDefinition*> languages;
        for (int code : c.languages)
            languages.push_back(this->Elements().LanguageByCode(code));
        // The languages come in the order of their rows: compared as sets.
        std::vector<LanguageDefinition*> got = loaded->GetLanguages();
        // Sorting by address is enough, because the test relies on the manager giving one object
        // per code.
        std::sort(languages.begin(), languages.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, languages);
        for (int code : c.languages) {
            const LanguageDefinition* language = this->Elements().LanguageByCode(code);
            EXPECT_EQ(TypeParam::Get(*loaded, language), this->TextsOf(c, code));
            EXPECT_TRUE(loaded->IsLanguageStored(language));
        }
    }
    EXPECT_FALSE(loaded->Next());
}

TYPED_TEST(ElementEntityTest, SaveWithoutOwningPictureWritesNothing)
{
    // Both -1 and 0 mean no owning picture. Save then returns without a failure and leaves the
    // entity dirty and without an id, so nothing passes for stored.
    for (long imageId : {-1L, 0L}) {
        SCOPED_TRACE(imageId);
        auto e = this->Simple(imageId);
        e->Save();
        EXPECT_EQ(e->GetElementId(), -1);
        EXPECT_TRUE(e->IsDirty());
        EXPECT_FALSE(e->IsLanguageStored(this->Elements().LanguageByCode(2)));
        EXPECT_EQ(this->ElementRows(), 0);
        EXPECT_EQ(this->LanguageRows(), 0);
    }
}

TYPED_TEST(ElementEntityTest, SaveOfStoredElementUpdatesAndInsertsLanguages)
{
    const long first = this->AddImage(1), second = this->AddImage(1);
    LanguageDefinition* kept = this->Elements().LanguageByCode(2);
    LanguageDefinition* added = this->Elements().LanguageByCode(3);
    auto e = this->Simple(first, {2});
    e->Save();
    const long id = e->GetElementId();

    // Stored element without a change: only its row is updated, nothing is added.
    e->Save();
    EXPECT_EQ(e->GetElementId(), id);
    EXPECT_EQ(this->ElementRows(), 1);
    EXPECT_EQ(this->LanguageRows(), 1);

    const Texts changed(TypeParam::Columns().size(), "changed's");
    const Texts fresh(TypeParam::Columns().size(), "fresh");
    TypeParam::Set(*e, kept, changed);
    ASSERT_TRUE(e->AddLanguage(added));
    TypeParam::Set(*e, added, fresh);
    // This one save has three things to write: the new picture in the element row, an update for
    // language 2 and an insert for language 3.
    e->SetImageId(second);
    e->Save();
    EXPECT_EQ(e->GetElementId(), id);
    EXPECT_FALSE(e->IsDirty());
    EXPECT_TRUE(e->IsLanguageStored(added));
    EXPECT_EQ(this->Value("SELECT imageId FROM QNElement WHERE " + this->OfElement(id)),
              std::to_string(second));
    // Two rows in the whole table: language 2 was updated in place and not inserted again.
    EXPECT_EQ(this->LanguageRows(), 2);
    EXPECT_EQ(this->Row(id, 2), changed);
    EXPECT_EQ(this->Row(id, 3), fresh);
}

TYPED_TEST(ElementEntityTest, RemoveLanguageDeletesItsRowAtOnce)
{
    const long image = this->AddImage(1);
    LanguageDefinition* one = this->Elements().LanguageByCode(2);
    LanguageDefinition* two = this->Elements().LanguageByCode(3);
    auto e = this->Simple(image, {2, 3});
    e->Save();
    const long id = e->GetElementId();

    EXPECT_FALSE(e->RemoveLanguage(this->Elements().LanguageByCode(4))); // not on the element
    EXPECT_EQ(this->LanguageRows(), 2);
    // No Save follows: RemoveLanguage writes to the table itself.
    EXPECT_TRUE(e->RemoveLanguage(one));
    EXPECT_FALSE(e->HasLanguage(one));
    EXPECT_EQ(this->LanguageRows(this->OfElement(id)), 1);
    EXPECT_EQ(this->LanguageRows("languageLabel = 3"), 1);

    // Without an owning picture the language leaves the element only.
    e->SetImageId(0);
    // Answers true although the row stays, since the result tells of the entity's languages and
    // not of the table.
    EXPECT_TRUE(e->RemoveLanguage(two));
    EXPECT_EQ(this->LanguageRows(), 1);

    // A new element with an owning picture deletes with id -1, which touches nothing.
    auto fresh = this->Simple(image, {3});
    // The stored row left over has language 3 too, so a delete by language alone would take it
    // away here.
    EXPECT_TRUE(fresh->RemoveLanguage(two));
    EXPECT_EQ(this->LanguageRows(), 1);
}

TYPED_TEST(ElementEntityTest, RemoveDeletesRowsAndKeepsLanguages)
{
    const long image = this->AddImage(1);
    // A second element on the same picture and in language 2, whose rows must outlive the Remove
    // of the other.
    auto other = this->Simple(image, {2});
    other->Save();

    auto e = this->Simple(image, {2, 3});
    e->Remove(); // not stored: nothing
    e->Save();
    const long id = e->GetElementId();
    e->SetImageId(0);
    e->Remove(); // no owning picture: nothing
    // The id is kept, so the element still counts as stored and the later Remove finds its rows.
    EXPECT_EQ(e->GetElementId(), id);
    EXPECT_EQ(this->ElementRows(), 2);

    e->SetImageId(image);
    e->Remove();
    EXPECT_EQ(e->GetElementId(), -1);
    EXPECT_TRUE(e->IsDirty());
    // The entity loses its id but not its languages, which is what lets the Save below write them
    // again.
    EXPECT_EQ(e->GetLanguages().size(), 2u);
    EXPECT_EQ(this->ElementRows(this->OfElement(id)), 0);
    EXPECT_EQ(this->LanguageRows(this->OfElement(id)), 0);
    EXPECT_EQ(this->ElementRows(), 1);
    EXPECT_EQ(this->LanguageRows(), 1);

    // Saved again, it is inserted anew with all its languages.
    // (SQLite may give it the freed row id again.)
    e->Save();
    ASSERT_NE(e->GetElementId(), -1);
    EXPECT_FALSE(e->IsDirty());
    EXPECT_EQ(this->ElementRows(), 2);
    // Both languages have to be inserted and not updated, since their rows went with the Remove.
    EXPECT_EQ(this->LanguageRows(this->OfElement(e->GetElementId())), 2);
}

TYPED_TEST(ElementEntityTest, ListingFindsOnlyThePictureAndKindAsked)
{
    const long image = this->AddImage(1), other = this->AddImage(1);
    std::unique_ptr<typename TypeParam::Entity> cursor(TypeParam::Create());
    // Next before a load, and after a load that found nothing, answers false and does not fail.
    EXPECT_FALSE(cursor->Next());
    EXPECT_FALSE(cursor->LoadForImage(image));
    EXPECT_FALSE(cursor->Next());

    this->Simple(other)->Save();
    // An element of every other kind on the picture: rows of other types.
    for (int type = 0; type < 5; ++type)
        if (type != this->Type())
            this->Exec("INSERT INTO QNElement (elementId, imageId, shapeId, type) VALUES (NULL, " +
                       std::to_string(image) + ", -1, " + std::to_string(type) + ")");
    // The picture now has element rows, but of other types, so the load must filter by type as
    // well as by picture.
    EXPECT_FALSE(cursor->LoadForImage(image));

    auto mine = this->Simple(image);
    mine->Save();
    ASSERT_TRUE(cursor->LoadForImage(image));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->GetElementId(), mine->GetElementId());
    EXPECT_FALSE(cursor->Next());
    // Running past the end leaves the cursor on the element it read last.
    EXPECT_EQ(cursor->GetElementId(), mine->GetElementId());
}

// Rows under codes that are no longer defined keep their codes: each gets a stand-in language
// with the default's locale, saving updates its own row and removing it deletes that row,
// never the row of the defined code-0 language.
TYPED_TEST(ElementEntityTest, UndefinedLanguageCodesKeepTheirOwnRows)
{
    const long image = this->AddImage(1);
    // Language 0 is stored first because it is the row that undefined codes would hit if they were
    // all turned into code 0.
    auto e = this->Simple(image, {0});
    e->Save();
    const long id = e->GetElementId();
    for (int code : {30000, 30001}) {
        // Plain SQL, as the definitions have no language to add for these codes. The texts carry
        // the code, for instance seen30000, so the two rows differ.
        std::string columns = "elementId, languageLabel", values =
            std::to_string(id) + ", " + std::to_string(code);
        for (const std::string& c : TypeParam::Columns()) {
            columns += ", " + c;
            values += ", '" + c + std::to_string(code) + "'";
        }
        this->Exec(std::string("INSERT INTO ") + TypeParam::Table + " (" + columns +
                   ") VALUES (" + values + ")");
    }
    const Texts codeZero = this->Row(id, 0);
    std::unique_ptr<typename TypeParam::Entity> cursor(TypeParam::Create());
    ASSERT_TRUE(cursor->LoadForImage(image));
    ASSERT_TRUE(cursor->Next());
    const std::vector<LanguageDefinition*> languages = cursor->GetLanguages();
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(languages[0], this->Elements().LanguageByCode(0));
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        // i = 1 gives 30000 and i = 2 gives 30001, the order in which the rows went in.
        const int code = 30000 + i - 1;
        EXPECT_EQ(languages[i]->GetDBCode(), code);
        EXPECT_EQ(languages[i]->GetLocale(), this->Elements().DefaultLanguage()->GetLocale());
        EXPECT_TRUE(cursor->IsLanguageStored(languages[i]));
        EXPECT_EQ(TypeParam::Get(*cursor, languages[i]), this->Row(id, code));
    }
    // The same code gives the same stand-in on the next load.
    EXPECT_EQ(this->Elements().LanguageForStoredCode(30001), languages[2]);

    Texts changed;
    for (const std::string& c : TypeParam::Columns())
        changed.push_back("changed " + c);
    TypeParam::Set(*cursor, languages[2], changed);
    cursor->SetDirty(true);
    cursor->Save();
    EXPECT_EQ(this->Row(id, 30001), changed);
    EXPECT_EQ(this->Row(id, 0), codeZero);

    EXPECT_TRUE(cursor->RemoveLanguage(languages[1]));
    EXPECT_EQ(this->LanguageRows("languageLabel = 30000"), 0);
    EXPECT_EQ(this->Row(id, 0), codeZero);
    EXPECT_EQ(this->LanguageRows(), 2);
}

// A refused language delete leaves the language in the element.
TYPED_TEST(ElementEntityTest, RefusedLanguageDeleteKeepsTheLanguage)
{
    const long image = this->AddImage(1);
    auto e = this->Simple(image, {2, 3});
    e->Save();
    // The trigger makes the DELETE fail while the table stays readable, so the row count can be
    // checked afterwards.
    this->Exec(std::string("CREATE TRIGGER refuse BEFORE DELETE ON ") + TypeParam::Table +
               " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    LanguageDefinition* language = this->Elements().LanguageByCode(3);
    const QNDatabaseException failure =
        CatchDatabaseFailure([&] { e->RemoveLanguage(language); });
    EXPECT_EQ(failure.GetCode(), 20);
    // The entity may drop the language only once the DELETE has gone through; otherwise it would
    // no longer match the table.
    EXPECT_TRUE(e->HasLanguage(language));
    EXPECT_TRUE(e->IsLanguageStored(language));
    EXPECT_EQ(this->LanguageRows(), 2);
}

// Every statement's failure: its code, the kind's source file and the statement's line. The
// lines are listed per kind in this order.
enum Statement {
    // Its value is 0, the first index into Lines; a new enumerator needs an entry at the same
    // place in the Lines of all five kinds.
    UpdateElement,
    UpdateLanguage,
    // An insert during the save of an element that already has an id reports 22; the same insert
    // for a new element, InsertLanguageOfNew, reports 23.
    InsertLanguageOfStored,
    InsertElement,
    InsertLanguageOfNew,
    DeleteElement,
    // Remove deletes all language rows of an element; DeleteLanguage below is the single row of
    // RemoveLanguage.
    DeleteLanguages,
    DeleteLanguage,
    SelectElements,
    SelectLanguages
};

TYPED_TEST(ElementEntityTest, FailuresCarryCodeFileAndLine)
{
    using Entity = typename TypeParam::Entity;
    using Action = std::function<void()>;
    LanguageDefinition* language = this->Elements().LanguageByCode(2);
    const std::string languageTable = TypeParam::Table;
    // One statement to make fail: arrange prepares the entity while the tables are whole and
    // returns the call that should fail, then the table is dropped and the call is made.
    struct Case {
        Statement statement;
        int code;
        std::string table; // dropped once the entity is arranged
        std::function<Action(const std::shared_ptr<Entity>&)> arrange;
        // Extra checks on the entity after the failure; null when there are none.
        std::function<void(const Entity&)> after;
    };
    // The row goes with the first FreshCatalogue; the cases use just the id, which is above 0 and
    // so counts as an owning picture.
    const long image = this->AddImage(1);
    // Saves the entity, with or without language 2, so that the next Save takes the update path.
    auto stored = [this, image](const std::shared_ptr<Entity>& e, bool withLanguage) {
        e->SetImageId(image);
        if (withLanguage)
            e->AddLanguage(this->Elements().LanguageByCode(2));
        e->Save();
    };
    const std::vector<Case> cases = {
        {UpdateElement, 22, "QNElement",
         [&](const std::shared_ptr<Entity>& e) {
             stored(e, true);
             // The action outlives the call to arrange, so it holds the shared pointer by value. A
             // unique_ptr would not do, as std::function needs something copyable.
             return [e] { e->Save(); };
         },
         nullptr},
        {UpdateLanguage, 22, languageTable,
         [&](const std::shared_ptr<Entity>& e) {
             // The element row can still be updated, so the save gets as far as the language row,
             // which it writes even though no text has changed.
             stored(e, true);
             return [e] { e->Save(); };
         },
         nullptr},
        {InsertLanguageOfStored, 22, languageTable,
         [&](const std::shared_ptr<Entity>& e) {
             // Stored without a language, so there is no language UPDATE that could fail before
             // the INSERT.
             stored(e, false);
             e->AddLanguage(language);
             return [e] { e->Save(); };
         },
         [language](const Entity& e) {
             EXPECT_NE(e.GetElementId(), -1);
             EXPECT_FALSE(e.IsLanguageStored(language));
             EXPECT_TRUE(e.IsDirty());
         }},
        {InsertElement, 23, "QNElement",
         [&](const std::shared_ptr<Entity>& e) {
             e->SetImageId(image);
             e->AddLanguage(language);
             return [e] { e->Save(); };
         },
         [](const Entity& e) {
             EXPECT_EQ(e.GetElementId(), -1);
             EXPECT_TRUE(e.IsDirty());
         }},
        {InsertLanguageOfNew, 23, languageTable,
         [&](const std::shared_ptr<Entity>& e) {
             e->SetImageId(image);
             e->AddLanguage(language);
             return [e] { e->Save(); };
         },
         [this, language](const Entity& e) {
             // The element row went back with the failed language row.
             EXPECT_EQ(e.GetElementId(), -1);
             // QNElement was not dropped in this case, so it can be counted; zero rows shows that
             // both inserts are undone together.
             EXPECT_EQ(this->ElementRows(), 0);
             EXPECT_FALSE(e.IsLanguageStored(language));
             EXPECT_TRUE(e.IsDirty());
         }},
        {DeleteElement, 20, "QNElement",
         [&](const std::shared_ptr<Entity>& e) {
             stored(e, true);
             return [e] { e->Remove(); };
         },
         nullptr},
        {DeleteLanguages, 20, languageTable,
         [&](const std::shared_ptr<Entity>& e) {
             stored(e, true);
             return [e] { e->Remove(); };
         },
         [this](const Entity& e) {
             // Remove deletes both the language rows and the element row or neither: the element
             // keeps its row and its id.
             EXPECT_NE(e.GetElementId(), -1);
             EXPECT_EQ(this->ElementRows(this->OfElement(e.GetElementId())), 1);
         }},
        {DeleteLanguage, 20, languageTable,
         [&](const std::shared_ptr<Entity>& e) {
             stored(e, true);
             return [e, language] { e->RemoveLanguage(language); };
         },
         nullptr},
        {SelectElements, 21, "QNElement",
         [&](const std::shared_ptr<Entity>& e) { return [e, image] { e->LoadForImage(image); }; },
         nullptr},
        {SelectLanguages, 21, languageTable,
         [&](const std::shared_ptr<Entity>& e) {
             stored(e, true);
             // Has to run before the table is dropped. It succeeds without the language rows,
             // which Next reads for the element it steps to.
             e->LoadForImage(image);
             return [e] { e->Next(); };
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The case before dropped a table, so each one starts on a whole catalogue.
        this->FreshCatalogue();
        std::shared_ptr<Entity> entity(TypeParam::Create());
        const Action action = c.arrange(entity);
        this->Exec("DROP TABLE " + c.table);
        const QNDatabaseException e = CatchDatabaseFailure(action);
        EXPECT_EQ(e.GetCode(), c.code);
        EXPECT_EQ(e.GetSourceFile(), TypeParam::File);
        EXPECT_EQ(e.GetLine(), TypeParam::Lines[c.statement]);
        EXPECT_EQ(e.GetMessage(), "no such table: " + c.table);
        if (c.after)
            c.after(*entity);
    }
}

// A save that fails among the language rows writes nothing: rows, id and stored flags are as
// before, and the next save stores everything.
TYPED_TEST(ElementEntityTest, FailedSaveWritesNothingAndTheNextStoresAll)
{
    struct Case {
        const char* what;
        bool storedBefore;
        int expectedCode;
    };
    const Case cases[] = {{"new element", false, 23}, {"stored element", true, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->FreshCatalogue();
        const long image = this->AddImage(1);
        auto e = this->Simple(image, c.storedBefore ? std::vector<int>{2} : std::vector<int>{});
        if (c.storedBefore)
            e->Save();
        const long idBefore = e->GetElementId();
        const int rowsBefore = this->LanguageRows();
        LanguageDefinition* added = this->Elements().LanguageByCode(3);
        LanguageDefinition* refused = this->Elements().LanguageByCode(4);
        e->AddLanguage(added);
        e->AddLanguage(refused);
        e->SetDirty(true);
        // Language 3 is accepted and 4 refused, so the save fails with part of its work possibly
        // done, which must then be undone.
        this->Exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + TypeParam::Table +
                   " WHEN NEW.languageLabel = 4 BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const QNDatabaseException failure = CatchDatabaseFailure([&e] { e->Save(); });
        EXPECT_EQ(failure.GetCode(), c.expectedCode);
        EXPECT_EQ(failure.GetMessage(), "refused");
        // For the new element this is -1: an id given during the failed save must not stay, as the
        // row it names is gone.
        EXPECT_EQ(e->GetElementId(), idBefore);
        EXPECT_FALSE(e->IsLanguageStored(added));
        EXPECT_FALSE(e->IsLanguageStored(refused));
        EXPECT_TRUE(e->IsDirty());
        EXPECT_EQ(this->ElementRows(), c.storedBefore ? 1 : 0);
        EXPECT_EQ(this->LanguageRows(), rowsBefore);

        this->Exec("DROP TRIGGER refuse");
        e->Save();
        EXPECT_FALSE(e->IsDirty());
        EXPECT_EQ(this->ElementRows(), 1);
        // Languages 3 and 4 both go in: 0 + 2 = 2 rows for the new element, 1 + 2 = 3 for the
        // stored one.
        EXPECT_EQ(this->LanguageRows(), rowsBefore + 2);
        EXPECT_TRUE(e->IsLanguageStored(refused));
    }
}

// Each kind finds its own rows when several kinds share a picture.
TEST_F(CatalogueTest, KindsOnOnePictureStayApart)
{
    const long image = AddImage(1);
    LanguageDefinition* language = Elements().LanguageByCode(2);
    std::unique_ptr<PersonElementEntity> person(Database::CreatePersonElementEntity());
    std::unique_ptr<CommentElementEntity> comment(Database::CreateCommentElementEntity());
    person->SetImageId(image);
    person->AddLanguage(language);
    person->SetName(language, "Ann");
    person->Save();
    comment->SetImageId(image);
    comment->AddLanguage(language);
    comment->SetCommentText(language, "Nice");
    comment->Save();

    std::unique_ptr<PersonElementEntity> people(Database::CreatePersonElementEntity());
    ASSERT_TRUE(people->LoadForImage(image));
    ASSERT_TRUE(people->Next());
    EXPECT_EQ(people->GetName(language), "Ann");
    EXPECT_FALSE(people->Next());
    std::unique_ptr<CommentElementEntity> comments(Database::CreateCommentElementEntity());
    ASSERT_TRUE(comments->LoadForImage(image));
    ASSERT_TRUE(comments->Next());
    EXPECT_EQ(comments->GetCommentText(language), "Nice");
    EXPECT_FALSE(comments->Next());
    std::unique_ptr<EventElementEntity> events(Database::CreateEventElementEntity());
    EXPECT_FALSE(events->LoadForImage(image));
}

// A comment's purpose lives in its element row (shapeId, unused by shapes): saved, changed,
// loaded; a row with a shape value of no purpose loads as a comment without one.
TEST_F(CatalogueTest, ACommentsPurposeIsStoredWithItsElement)
{
    const long image = AddImage(1);
    LanguageDefinition* language = Elements().LanguageByCode(2);
    struct Case {
        CommentElement::Purpose saved;
        CommentElement::Purpose changed;
        // Expected after the second save, so it belongs to changed: -4 is the caption purpose, not
        // the headline one.
        const char* shapeId;
    } cases[] = {
        {CommentElement::TitlePurpose, CommentElement::TitlePurpose, "-2"},
        {CommentElement::HeadlinePurpose, CommentElement::CaptionPurpose, "-4"},
        {CommentElement::NoPurpose, CommentElement::NoPurpose, "-1"},
    };
    std::vector<long> ids;
    for (const Case& c : cases) {
        std::unique_ptr<CommentElementEntity> comment(Database::CreateCommentElementEntity());
        comment->SetImageId(image);
        comment->AddLanguage(language);
        comment->SetCommentText(language, "Text");
        comment->SetPurpose(c.saved);
        comment->Save();
        comment->SetPurpose(c.changed);
        // Setting the purpose it already has must not mark the comment dirty: title to title
        // leaves it as saved, headline to caption makes it dirty.
        EXPECT_EQ(comment->IsDirty(), c.saved != c.changed);
        comment->Save();
        ids.push_back(comment->GetElementId());
        EXPECT_EQ(Rows("SELECT shapeId FROM QNElement WHERE elementId = " + std::to_string(ids.back())),
                  (std::vector<Texts>{{c.shapeId}}));
    }
    // ids.back() is the comment saved without a purpose. With 7, a value of no purpose, it must
    // load just as with -1, so the loop below needs no exception for it.
    Exec("UPDATE QNElement SET shapeId = 7 WHERE elementId = " + std::to_string(ids.back()));
    std::unique_ptr<CommentElementEntity> loaded(Database::CreateCommentElementEntity());
    ASSERT_TRUE(loaded->LoadForImage(image));
    for (const Case& c : cases) {
        ASSERT_TRUE(loaded->Next());
        EXPECT_EQ(loaded->GetPurpose(), c.changed);
        EXPECT_FALSE(loaded->IsDirty());
    }
    EXPECT_FALSE(loaded->Next());
}

} // namespace
} // namespace EntitiesTest
