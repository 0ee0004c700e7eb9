// Element entities of the five kinds: one QNElement row per element, one language row per
// element and language.

#include "CatalogueFixture.h"

#include "core/FieldDefinition.h"
#include "core/LanguageDefinition.h"
#include "database/CommentElementEntity.h"
#include "database/EventElementEntity.h"
#include "database/LocationElementEntity.h"
#include "database/OtherElementEntity.h"
#include "database/PersonElementEntity.h"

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

constexpr char kEvent[] = "Event", kEventTable[] = "QNEventElement";
constexpr char kLocation[] = "Location", kLocationTable[] = "QNLocationElement";
constexpr char kOther[] = "Other", kOtherTable[] = "QNOtherElement";

struct EventKind : SeenUnseenKind<EventElementEntity, kEvent, kEventTable> {
    static Entity* Create() { return Database::CreateEventElementEntity(); }
};
struct LocationKind : SeenUnseenKind<LocationElementEntity, kLocation, kLocationTable> {
    static Entity* Create() { return Database::CreateLocationElementEntity(); }
};
struct OtherKind : SeenUnseenKind<OtherElementEntity, kOther, kOtherTable> {
    static Entity* Create() { return Database::CreateOtherElementEntity(); }
};

struct CommentKind {
    using Entity = CommentElementEntity;
    static Entity* Create() { return Database::CreateCommentElementEntity(); }
    static constexpr const char* Category = "Comment";
    static constexpr const char* Table = "QNCommentElement";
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
    std::string (*text)(const std::string& column, int language);
};

const ElementCase kElementCases[] = {
    {"one language", {2},
     [](const std::string& c, int l) { return c + " " + std::to_string(l); }},
    {"two languages with apostrophes", {40, 183},
     [](const std::string& c, int l) { return "it's " + c + "'s ''" + std::to_string(l) + "'"; }},
    {"utf8 and empty", {1, 0},
     [](const std::string& c, int l) { return l == 0 ? std::string() : "Zo\xC3\xAB " + c; }},
    {"no language", {}, nullptr},
};

template <class Kind> class ElementEntityTest : public CatalogueTest {
protected:
    using Entity = typename Kind::Entity;

    Texts TextsOf(const ElementCase& c, int language)
    {
        Texts t;
        for (const std::string& column : Kind::Columns())
            t.push_back(c.text(column, language));
        return t;
    }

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

    std::unique_ptr<Entity> Simple(long imageId, std::vector<int> languages = {2})
    {
        return Make(imageId, ElementCase{"simple", languages, kElementCases[0].text});
    }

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
        return rows.size() == 1 ? rows[0] : Texts{"<" + std::to_string(rows.size()) + " rows>"};
    }
};

using Kinds = ::testing::Types<PersonKind, EventKind, LocationKind, OtherKind, CommentKind>;
TYPED_TEST_SUITE(ElementEntityTest, Kinds);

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
    e->SetImageId(second);
    e->Save();
    EXPECT_EQ(e->GetElementId(), id);
    EXPECT_FALSE(e->IsDirty());
    EXPECT_TRUE(e->IsLanguageStored(added));
    EXPECT_EQ(this->Value("SELECT imageId FROM QNElement WHERE " + this->OfElement(id)),
              std::to_string(second));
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
    EXPECT_TRUE(e->RemoveLanguage(one));
    EXPECT_FALSE(e->HasLanguage(one));
    EXPECT_EQ(this->LanguageRows(this->OfElement(id)), 1);
    EXPECT_EQ(this->LanguageRows("languageLabel = 3"), 1);

    // Without an owning picture the language leaves the element only.
    e->SetImageId(0);
    EXPECT_TRUE(e->RemoveLanguage(two));
    EXPECT_EQ(this->LanguageRows(), 1);

    // A new element with an owning picture deletes with id -1, which touches nothing.
    auto fresh = this->Simple(image, {3});
    EXPECT_TRUE(fresh->RemoveLanguage(two));
    EXPECT_EQ(this->LanguageRows(), 1);
}

TYPED_TEST(ElementEntityTest, RemoveDeletesRowsAndKeepsLanguages)
{
    const long image = this->AddImage(1);
    auto other = this->Simple(image, {2});
    other->Save();

    auto e = this->Simple(image, {2, 3});
    e->Remove(); // not stored: nothing
    e->Save();
    const long id = e->GetElementId();
    e->SetImageId(0);
    e->Remove(); // no owning picture: nothing
    EXPECT_EQ(e->GetElementId(), id);
    EXPECT_EQ(this->ElementRows(), 2);

    e->SetImageId(image);
    e->Remove();
    EXPECT_EQ(e->GetElementId(), -1);
    EXPECT_TRUE(e->IsDirty());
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
    EXPECT_EQ(this->LanguageRows(this->OfElement(e->GetElementId())), 2);
}

TYPED_TEST(ElementEntityTest, ListingFindsOnlyThePictureAndKindAsked)
{
    const long image = this->AddImage(1), other = this->AddImage(1);
    std::unique_ptr<typename TypeParam::Entity> cursor(TypeParam::Create());
    EXPECT_FALSE(cursor->Next());
    EXPECT_FALSE(cursor->LoadForImage(image));
    EXPECT_FALSE(cursor->Next());

    this->Simple(other)->Save();
    // An element of every other kind on the picture: rows of other types.
    for (int type = 0; type < 5; ++type)
        if (type != this->Type())
            this->Exec("INSERT INTO QNElement (elementId, imageId, shapeId, type) VALUES (NULL, " +
                       std::to_string(image) + ", -1, " + std::to_string(type) + ")");
    EXPECT_FALSE(cursor->LoadForImage(image));

    auto mine = this->Simple(image);
    mine->Save();
    ASSERT_TRUE(cursor->LoadForImage(image));
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->GetElementId(), mine->GetElementId());
    EXPECT_FALSE(cursor->Next());
    EXPECT_EQ(cursor->GetElementId(), mine->GetElementId());
}

TYPED_TEST(ElementEntityTest, UndefinedLanguageCodesCollapseIntoTheDefaultLanguage)
{
    const long image = this->AddImage(1);
    auto e = this->Simple(image, {});
    e->Save();
    const long id = e->GetElementId();
    const std::size_t n = TypeParam::Columns().size();
    for (int code : {30000, 30001}) {
        std::string columns = "elementId, languageLabel", values =
            std::to_string(id) + ", " + std::to_string(code);
        for (const std::string& c : TypeParam::Columns()) {
            columns += ", " + c;
            values += ", '" + c + std::to_string(code) + "'";
        }
        this->Exec(std::string("INSERT INTO ") + TypeParam::Table + " (" + columns +
                   ") VALUES (" + values + ")");
    }
    std::unique_ptr<typename TypeParam::Entity> cursor(TypeParam::Create());
    ASSERT_TRUE(cursor->LoadForImage(image));
    ASSERT_TRUE(cursor->Next());
    LanguageDefinition* fallback = this->Elements().DefaultLanguage();
    EXPECT_EQ(cursor->GetLanguages(), std::vector<LanguageDefinition*>{fallback});
    Texts last;
    for (const std::string& c : TypeParam::Columns())
        last.push_back(c + "30001");
    EXPECT_EQ(TypeParam::Get(*cursor, fallback), last);
    EXPECT_EQ(last.size(), n);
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

} // namespace
} // namespace EntitiesTest
