// A picture's whole life through the manager: save and reload, elements, limits, usages,
// links, and what Save refuses.

#include "ImageManagerFixture.h"

#include "model/records/Author.h"
#include "model/elements/CommentElement.h"
#include "model/records/Company.h"
#include "model/elements/EventElement.h"
#include "model/records/Group.h"
#include "model/records/Limit.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/records/Usage.h"

namespace ImageManagerTest {

namespace {

using ImageTest = CatalogueTest;

// English gets title, name, seen and unseen, German a name alone, so a round trip has to keep two
// unevenly filled languages apart. The apostrophe in both names shows that a quote survives the
// way into the catalogue and back. The value belongs to no picture until AddOrUpdatePersonElement
// takes it.
PersonElement MakePerson(LanguageDefinition* en, LanguageDefinition* de)
{
    PersonElement person;
    person.AddLanguage(en);
    person.AddLanguage(de);
    person.SetTitle(en, "Dr.");
    person.SetName(en, "O'Brien");
    person.SetSeen(en, "left");
    person.SetUnseen(en, "behind the tree");
    person.SetName(de, "O'Brien (de)");
    return person;
}

// Derives the unseen text from the seen one: "boat" gives "boat unseen". The two fields therefore
// differ, and a check on either one notices if they were swapped. Kind needs AddLanguage, SetSeen
// and SetUnseen; a comment element is filled by hand instead, through SetCommentText.
template <class Kind> Kind MakeSeenUnseen(LanguageDefinition* en, const std::string& seen)
{
    Kind element;
    element.AddLanguage(en);
    element.SetSeen(en, seen);
    element.SetUnseen(en, seen + " unseen");
    return element;
}

} // namespace

// Fills a picture in memory, inserts it, links it, replaces the manager and compares what comes
// back. The comparison means something only because the reset stands between writing and reading;
// without it the checks could be met from the cache.
TEST_F(ImageTest, FullyFilledPictureReloadsEqual)
{
    // These rows are given no id here, so the test later finds them by name or by position in the
    // manager's lists.
    Exec("INSERT INTO QNAuthor (authorId, name) VALUES (NULL, 'Ann')");
    Exec("INSERT INTO QNCompany (companyId, name) VALUES (NULL, 'Pictures Ltd')");
    Exec("INSERT INTO QNGroup (groupId, name) VALUES (NULL, 'Holidays')");
    LanguageDefinition* en = Language("en");
    LanguageDefinition* de = Language("de");
    // Later tests select the English rows in raw SQL with languageLabel = 38. If the codes differ,
    // those queries miss their rows, so the numbers are pinned here.
    ASSERT_EQ(en->GetDBCode(), 38);
    ASSERT_EQ(de->GetDBCode(), 33);

    Image* image = Manager().CreateImage();
    ImageRecord* r = image->GetRecord();
    r->SetCamera("Cam 'X'");
    r->SetScanner("Scan");
    r->SetProgram("Prog");
    r->SetPriorFileName("holiday.jpg");
    // Needed for the insert, not just a value to compare: a picture that still has Format(0) is
    // refused with code 70.
    r->SetFormat(Format(2));
    r->SetWidth(1024);
    r->SetHeight(768);
    r->SetSourceLabel(Option("MetadataTechnicalSource", 1));
    r->SetPriorMediumLabel(Option("MetadataTechnicalPriorMedium", 1));
    r->SetPriorSizeLabel(Option("MetadataTechnicalPriorSize", 1));
    r->SetColorDepthLabel(24);
    r->SetColorSpaceLabel(Option("MetadataTechnicalColorSpace", 1));
    r->SetSeasonLabel(Option("MetadataGeneralSeason", 2));
    r->SetLightLabel(Option("MetadataGeneralLight", 1));
    r->SetColorLabel(Option("MetadataGeneralColor", 1));
    r->SetTextureLabel(Option("MetadataGeneralTexture", 1));
    r->SetStatusLabel(1);
    r->SetCreationCountryLabel(Elements().CountryByIso("DE"));
    r->SetCreationDateTime(DateTime(2004, 7, 9, 14, 5, 30));
    r->SetImportDateTime(DateTime(2005, 1, 2, 3, 4, 5));
    // Year and month are known, the rest is not. The unknown parts must survive storage: the
    // reload expects the date text "2005-02" and an empty time text, not a day or a midnight
    // filled in.
    r->SetModifiedDateTime(DateTime(2005, 2, DateTime::Unknown, DateTime::Unknown,
                                    DateTime::Unknown, DateTime::Unknown));
    // The fractions in this block are exact in binary, for example 13.25 = 8 + 4 + 1 + 0.25, so a
    // difference after the reload comes from storage and not from the literals. Longitude and
    // incline are negative to check that the sign is kept.
    r->SetLatitude(52.5);
    r->SetLongitude(-13.25);
    r->SetAltitude(34.0);
    r->SetDirection(270.5);
    r->SetIncline(-3.5);
    r->SetPreview(true);
    r->SetCataloguingComplete(true);
    r->SetFileSize(123456);
    // Also a condition of the insert: with a valid format but no storage it is refused with code
    // 71. It is set on the image, yet it must come back both as the record's storage id 1 and as
    // the storage object.
    image->SetStorage(Manager().GetStorageById(1));

    // Elements added before the first save are stored by it, with the new id.
    ASSERT_NE(image->AddOrUpdatePersonElement(MakePerson(en, de), nullptr), nullptr);
    ASSERT_NE(image->AddOrUpdateEventElement(MakeSeenUnseen<EventElement>(en, "wedding"), nullptr),
              nullptr);
    ASSERT_NE(
        image->AddOrUpdateLocationElement(MakeSeenUnseen<LocationElement>(en, "harbour"), nullptr),
        nullptr);
    ASSERT_NE(image->AddOrUpdateOtherElement(MakeSeenUnseen<OtherElement>(en, "boat"), nullptr),
              nullptr);
    CommentElement comment;
    comment.AddLanguage(en);
    // A line break and quotes in one text: both must come back unchanged.
    comment.SetCommentText(en, "line one\nline 'two'");
    ASSERT_NE(image->AddOrUpdateCommentElement(comment, nullptr), nullptr);
    // The picture has no id of its own yet, so a row written now could not name its owner. The
    // five elements wait in memory.
    EXPECT_EQ(CountRows("QNElement"), 0);

    Limit limit;
    limit.SetTypeLabel(Option("MetadataLimitType", 1));
    limit.SetStartDate(DateTime(2004, 1, 1, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown));
    limit.SetStopDate(DateTime(2006, 12, 31, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown));
    limit.SetDescription("no 'web'");
    image->AddLimit(limit);
    Usage usage;
    usage.SetUsageDateTime(DateTime(2005, 3, 4, 10, 11, 12));
    usage.SetUsername("bob");
    usage.SetMethod("print run");
    usage.SetMediaLabel(Option("MetadataUsageMedia", 1));
    usage.SetLanguageLabel(de);
    image->AddUsage(usage);
    // Counts cannot be negative, so a sum of 0 proves that both tables are empty.
    EXPECT_EQ(CountRows("QNLimit") + CountRows("QNUsage"), 0);

    // One call stores the record together with its waiting elements, limit and usage. The id must
    // be read after it, because until then the picture reports -1.
    Manager().InsertNewImage(image);
    const long id = image->GetImageId();
    ASSERT_GT(id, 0);
    EXPECT_FALSE(image->IsDirty());
    // Five rows for person, event, location, other and comment. The person's second language adds
    // no row here; the languages are kept in the table of the element's kind.
    EXPECT_EQ(CountRows("QNElement", "imageId = " + std::to_string(id)), 5);
    EXPECT_EQ(CountRows("QNLimit", "imageId = " + std::to_string(id)), 1);
    EXPECT_EQ(CountRows("QNUsage", "imageId = " + std::to_string(id)), 1);

    // Links have to follow the insert, since AddGroup returns false for a picture without a row.
    // No Save comes between these three calls and the reset, so the links found after the reload
    // were written by the calls themselves.
    ASSERT_TRUE(image->AddGroup(Manager().GetGroupByName("Holidays")));
    ASSERT_TRUE(image->AddAuthor(Manager().GetAuthors().at(0)));
    ASSERT_TRUE(image->AddCompany(Manager().GetCompanies().at(0)));

    // A new manager has an empty cache: the picture comes back from the catalogue.
    ImageManager::ResetInstance();
    // Just the id is carried over the reset; the old image pointer is not used again.
    Image* loaded = Manager().GetImageById(id);
    const ImageRecord* l = loaded->GetRecord();
    EXPECT_EQ(l->GetImageId(), id);
    EXPECT_EQ(l->GetCamera(), "Cam 'X'");
    EXPECT_EQ(l->GetScanner(), "Scan");
    EXPECT_EQ(l->GetProgram(), "Prog");
    EXPECT_EQ(l->GetPriorFileName(), "holiday.jpg");
    EXPECT_EQ(l->GetFormat(), Format(2));
    EXPECT_EQ(l->GetWidth(), 1024);
    EXPECT_EQ(l->GetHeight(), 768);
    EXPECT_EQ(l->GetSourceLabel(), Option("MetadataTechnicalSource", 1));
    EXPECT_EQ(l->GetPriorMediumLabel(), Option("MetadataTechnicalPriorMedium", 1));
    EXPECT_EQ(l->GetPriorSizeLabel(), Option("MetadataTechnicalPriorSize", 1));
    EXPECT_EQ(l->GetColorDepthLabel(), 24);
    EXPECT_EQ(l->GetColorSpaceLabel(), Option("MetadataTechnicalColorSpace", 1));
    EXPECT_EQ(l->GetSeasonLabel(), Option("MetadataGeneralSeason", 2));
    EXPECT_EQ(l->GetLightLabel(), Option("MetadataGeneralLight", 1));
    EXPECT_EQ(l->GetColorLabel(), Option("MetadataGeneralColor", 1));
    EXPECT_EQ(l->GetTextureLabel(), Option("MetadataGeneralTexture", 1));
    EXPECT_EQ(l->GetStatusLabel(), 1);
    EXPECT_EQ(l->GetCreationCountryLabel(), Elements().CountryByIso("DE"));
    EXPECT_EQ(l->GetCreationDateTime().GetDateText(), "2004-07-09");
    EXPECT_EQ(l->GetCreationDateTime().GetTimeText(), "14:05:30");
    EXPECT_EQ(l->GetImportDateTime().GetTimeText(), "03:04:05");
    EXPECT_EQ(l->GetModifiedDateTime().GetDateText(), "2005-02");
    EXPECT_TRUE(l->GetModifiedDateTime().GetTimeText().empty());
    EXPECT_DOUBLE_EQ(l->GetLatitude(), 52.5);
    EXPECT_DOUBLE_EQ(l->GetLongitude(), -13.25);
    EXPECT_DOUBLE_EQ(l->GetAltitude(), 34.0);
    EXPECT_DOUBLE_EQ(l->GetDirection(), 270.5);
    EXPECT_DOUBLE_EQ(l->GetIncline(), -3.5);
    EXPECT_EQ(l->GetStorageId(), 1);
    EXPECT_TRUE(l->GetPreview());
    EXPECT_TRUE(l->GetCataloguingComplete());
    EXPECT_EQ(l->GetFileSize(), 123456u);
    // Filling the record from the catalogue must not count as an edit, or a picture that was
    // merely read would look as if it needed saving.
    EXPECT_FALSE(loaded->IsDirty());
    EXPECT_EQ(loaded->GetStorage(), Manager().GetStorageById(1));

    // The size checks are ASSERTs because the lines after them index element 0; going on with an
    // empty list would read past its end.
    ASSERT_EQ(loaded->GetPersonElements().size(), 1u);
    const PersonElement* person = loaded->GetPersonElements()[0];
    // The catalogue gives the languages back in its own order.
    EXPECT_EQ(person->GetLanguages().size(), 2u);
    // The language pointers were fetched before the reset and are compared after it, so this
    // relies on the language definitions outliving the manager that was replaced.
    EXPECT_TRUE(person->HasLanguage(en));
    EXPECT_TRUE(person->HasLanguage(de));
    EXPECT_EQ(person->GetTitle(en), "Dr.");
    EXPECT_EQ(person->GetName(en), "O'Brien");
    EXPECT_EQ(person->GetSeen(en), "left");
    EXPECT_EQ(person->GetUnseen(en), "behind the tree");
    EXPECT_EQ(person->GetName(de), "O'Brien (de)");
    ASSERT_EQ(loaded->GetEventElements().size(), 1u);
    EXPECT_EQ(loaded->GetEventElements()[0]->GetSeen(en), "wedding");
    EXPECT_EQ(loaded->GetEventElements()[0]->GetUnseen(en), "wedding unseen");
    ASSERT_EQ(loaded->GetLocationElements().size(), 1u);
    EXPECT_EQ(loaded->GetLocationElements()[0]->GetSeen(en), "harbour");
    ASSERT_EQ(loaded->GetOtherElements().size(), 1u);
    EXPECT_EQ(loaded->GetOtherElements()[0]->GetUnseen(en), "boat unseen");
    ASSERT_EQ(loaded->GetCommentElements().size(), 1u);
    EXPECT_EQ(loaded->GetCommentElements()[0]->GetCommentText(en), "line one\nline 'two'");

    // Events first, locations last.
    const std::vector<Element*> all = loaded->GetAllElements();
    ASSERT_EQ(all.size(), 5u);
    std::vector<int> kinds;
    for (const Element* e : all)
        kinds.push_back(e->GetKind());
    // The order is by kind and not by insertion: the elements were added as person, event,
    // location, other, comment.
    EXPECT_EQ(kinds, (std::vector<int>{Element::EventKind, Element::PersonKind, Element::OtherKind,
                                       Element::CommentKind, Element::LocationKind}));

    ASSERT_EQ(loaded->GetLimits().size(), 1u);
    const Limit* l1 = loaded->GetLimits()[0];
    EXPECT_EQ(l1->GetTypeLabel(), Option("MetadataLimitType", 1));
    EXPECT_EQ(l1->GetStartDate().GetDateText(), "2004-01-01");
    EXPECT_EQ(l1->GetStopDate().GetDateText(), "2006-12-31");
    EXPECT_EQ(l1->GetDescription(), "no 'web'");
    ASSERT_EQ(loaded->GetUsages().size(), 1u);
    const Usage* u1 = loaded->GetUsages()[0];
    EXPECT_EQ(u1->GetUsageDateTime().GetDateText(), "2005-03-04");
    EXPECT_EQ(u1->GetUsageDateTime().GetTimeText(), "10:11:12");
    EXPECT_EQ(u1->GetUsername(), "bob");
    EXPECT_EQ(u1->GetMethod(), "print run");
    EXPECT_EQ(u1->GetMediaLabel(), Option("MetadataUsageMedia", 1));
    EXPECT_EQ(u1->GetLanguageLabel(), de);

    // Groups, authors and companies are fetched again from the new manager, because the comparison
    // is by pointer and must use its objects.
    EXPECT_EQ(loaded->GetGroups(), (std::vector<Group*>{Manager().GetGroupByName("Holidays")}));
    // The picture was linked to the author at position 0 alone, so comparing with the full list
    // holds as long as the catalogue has a single author. The same goes for the company below.
    EXPECT_EQ(loaded->GetAuthors(), Manager().GetAuthors());
    EXPECT_EQ(loaded->GetCompanies(), Manager().GetCompanies());
    EXPECT_TRUE(loaded->IsInGroup(Manager().GetGroupByName("Holidays")));
}

// Shows the two ways to the catalogue: adding an element to a stored picture writes at once and
// leaves the picture clean, while a change made through the returned pointer stays in memory until
// Save.
TEST_F(ImageTest, EditsReachTheCatalogueWithSave)
{
    LanguageDefinition* en = Language("en");
    Image* image = InsertImage();
    const long id = image->GetImageId();
    PersonElement* person = image->AddOrUpdatePersonElement(MakePerson(en, Language("de")), nullptr);
    ASSERT_NE(person, nullptr);
    // Added to a stored picture: in the catalogue at once.
    EXPECT_EQ(CountRows("QNElement", "imageId = " + std::to_string(id)), 1);
    EXPECT_FALSE(image->IsDirty());

    person->SetName(en, "Changed");
    image->GetLimits(); // getters change nothing
    // The change was made on the element, not on the image, and the picture must still report it.
    // The check has to stand before SetCamera, which would otherwise be enough to explain a dirty
    // picture.
    EXPECT_TRUE(image->IsDirty());
    image->GetRecord()->SetCamera("New camera");
    image->Save();
    EXPECT_FALSE(image->IsDirty());
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = " + std::to_string(id)),
              "New camera");
    // The person has a German row as well, which keeps its own name; the language filter picks the
    // row that was edited.
    EXPECT_EQ(Value("SELECT name FROM QNPersonElement WHERE languageLabel = 38"), "Changed");
}

// A picture read from the catalogue keeps its elements there until they are used: a Save of
// its record alone neither reads nor keeps them, and they are whole when read afterwards.
TEST_F(ImageTest, SaveOfAPictureWhoseDetailsWaitStoresTheRecordAlone)
{
    LanguageDefinition* en = Language("en");
    Image* image = InsertImage();
    const long id = image->GetImageId();
    ASSERT_NE(image->AddOrUpdatePersonElement(MakePerson(en, Language("de")), nullptr), nullptr);
    // Without the reset the picture would come from the cache with its elements already in memory,
    // and the case of waiting details would not arise.
    ImageManager::ResetInstance();

    Image* loaded = Manager().GetImageById(id);
    ASSERT_NE(loaded, nullptr);
    // An ASSERT, since the rest proves nothing if the details are already loaded.
    ASSERT_FALSE(loaded->HasDetails());
    loaded->GetRecord()->SetCamera("Stored alone");
    loaded->Save();
    // Must be checked before GetPersonElements below, which is what brings the details in.
    EXPECT_FALSE(loaded->HasDetails());
    EXPECT_FALSE(loaded->IsDirty());
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = " + std::to_string(id)), "Stored alone");
    ASSERT_EQ(loaded->GetPersonElements().size(), 1u);
    EXPECT_EQ(loaded->GetPersonElements().front()->GetName(en), "O'Brien");
    // Still one row: the Save made while the elements were unread neither deleted nor doubled
    // them.
    EXPECT_EQ(CountRows("QNElement", "imageId = " + std::to_string(id)), 1);
}

// The second argument of AddOrUpdate decides what happens: null adds a new element, an element of
// this picture is merged into, and one of another picture is refused with null and left unchanged.
TEST_F(ImageTest, UpdateMergesIntoOwnElementsOnly)
{
    LanguageDefinition* en = Language("en");
    LanguageDefinition* fr = Language("fr");
    Image* first = InsertImage();
    Image* second = InsertImage();
    EventElement* own =
        first->AddOrUpdateEventElement(MakeSeenUnseen<EventElement>(en, "party"), nullptr);
    EventElement* foreign =
        second->AddOrUpdateEventElement(MakeSeenUnseen<EventElement>(en, "other"), nullptr);

    // An element of another picture: nothing happens.
    EXPECT_EQ(first->AddOrUpdateEventElement(MakeSeenUnseen<EventElement>(fr, "x"), foreign),
              nullptr);
    EXPECT_EQ(first->GetEventElements(), (std::vector<EventElement*>{own}));
    EXPECT_EQ(foreign->GetLanguages(), (std::vector<LanguageDefinition*>{en}));
    EXPECT_EQ(foreign->GetSeen(en), "other");

    // Its own element: the value's language joins, the element's other language stays.
    EXPECT_EQ(first->AddOrUpdateEventElement(MakeSeenUnseen<EventElement>(fr, "fête"), own), own);
    // The joining language is appended in memory, so the order can be compared here, unlike after
    // a reload.
    EXPECT_EQ(own->GetLanguages(), (std::vector<LanguageDefinition*>{en, fr}));
    EXPECT_EQ(own->GetSeen(fr), "fête");
    EXPECT_TRUE(first->IsDirty());
    // The table holds one row per element and language. The English rows of own and foreign make
    // 2; the French text of own becomes the third row with Save. Adding a new element is stored at
    // once, but merging into an existing one waits.
    EXPECT_EQ(CountRows("QNEventElement"), 2); // nothing stored before Save
    first->Save();
    EXPECT_EQ(CountRows("QNEventElement"), 3);

    // The generic form dispatches on the kind; a mismatching existing element gives null.
    EXPECT_EQ(first->AddOrUpdateElement(MakeSeenUnseen<EventElement>(fr, "y"), own), own);
    // The value is an OtherElement, the existing element an event. The mismatch must not fall back
    // to adding a new element, which the empty list on the next line confirms.
    EXPECT_EQ(first->AddOrUpdateElement(MakeSeenUnseen<OtherElement>(fr, "z"), own), nullptr);
    EXPECT_EQ(first->GetOtherElements().size(), 0u);
}

// A copy that kept its source's id would, on Save, write over the rows of the source picture. So
// the copies are edited and saved, and then both pictures' rows are read.
TEST_F(ImageTest, CopiesNeverTakeTheSourceId)
{
    LanguageDefinition* en = Language("en");
    Image* source = InsertImage();
    Image* target = InsertImage();
    PersonElement* sourcePerson =
        source->AddOrUpdatePersonElement(MakePerson(en, Language("de")), nullptr);
    Limit limitValue;
    limitValue.SetDescription("source limit");
    Limit* sourceLimit = source->AddLimit(limitValue);
    Usage usageValue;
    usageValue.SetUsername("source user");
    Usage* sourceUsage = source->AddUsage(usageValue);
    // The sources must be stored first: without ids of their own there would be nothing a copy
    // could wrongly take over.
    ASSERT_TRUE(sourcePerson->IsStored());
    ASSERT_TRUE(sourceLimit->IsStored());
    ASSERT_TRUE(sourceUsage->IsStored());

    // The editors copy a stored element, limit or usage of one picture into another.
    PersonElement* person = target->AddOrUpdatePersonElement(*sourcePerson, nullptr);
    Limit* limit = target->AddLimit(*sourceLimit);
    Usage* usage = target->AddUsage(*sourceUsage);
    EXPECT_NE(person->GetElementId(), sourcePerson->GetElementId());
    EXPECT_NE(limit->GetLimitId(), sourceLimit->GetLimitId());
    EXPECT_NE(usage->GetUsageId(), sourceUsage->GetUsageId());
    EXPECT_EQ(person->GetName(en), "O'Brien");
    EXPECT_EQ(limit->GetDescription(), "source limit");
    EXPECT_EQ(usage->GetUsername(), "source user");

    // The edits make copy and source differ, so the queries below can tell whose row was written.
    person->SetName(en, "Target name");
    limit->SetDescription("target limit");
    usage->SetUsername("target user");
    target->Save();

    const std::string sourceId = std::to_string(source->GetImageId());
    const std::string targetId = std::to_string(target->GetImageId());
    EXPECT_EQ(CountRows("QNElement"), 2);
    // Two persons in two languages share this table, so the query needs both language and element
    // id to reach the source's English row.
    EXPECT_EQ(Value("SELECT name FROM QNPersonElement WHERE languageLabel = 38 AND elementId = " +
                    std::to_string(sourcePerson->GetElementId())),
              "O'Brien");
    EXPECT_EQ(Value("SELECT description FROM QNLimit WHERE imageId = " + sourceId), "source limit");
    EXPECT_EQ(Value("SELECT description FROM QNLimit WHERE imageId = " + targetId), "target limit");
    EXPECT_EQ(Value("SELECT username FROM QNUsage WHERE imageId = " + sourceId), "source user");
    EXPECT_EQ(Value("SELECT username FROM QNUsage WHERE imageId = " + targetId), "target user");
}

// Covers both conditions alone and together: with format and storage both missing the code is 70,
// with storage missing 71, with the format missing 70 again.
TEST_F(ImageTest, SaveRefusesDefaultFormatThenMissingStorage)
{
    Image* image = Manager().CreateImage();
    // 70 is tested first, even without storage.
    EXPECT_EQ(CodeOf([&] { image->Save(); }), 70);
    image->GetRecord()->SetFormat(Format(1));
    EXPECT_EQ(CodeOf([&] { image->Save(); }), 71);
    // A refused Save leaves neither a row nor an id behind, so the same object can be corrected
    // and tried again.
    EXPECT_EQ(CountRows("QNImage"), 0);
    EXPECT_EQ(image->GetImageId(), -1);

    // The manager passes both on and caches nothing.
    EXPECT_EQ(CodeOf([&] { Manager().InsertNewImage(image); }), 71);
    // Now the storage is there and the format is back to the default, so the format alone causes
    // the refusal.
    image->SetStorage(Manager().GetStorageById(1));
    image->GetRecord()->SetFormat(Format(0));
    EXPECT_EQ(CodeOf([&] { Manager().InsertNewImage(image); }), 70);
    EXPECT_EQ(CountRows("QNImage"), 0);
    // The refused picture still has id -1; had it been cached under that id, this lookup would
    // return it.
    EXPECT_NE(Manager().GetImageById(-1), image);
    // No insert succeeded, so the picture remains the test's to delete.
    delete image;
}

TEST_F(ImageTest, LimitsAndUsagesOfANewPictureWaitForItsRow)
{
    Image* image = Manager().CreateImage();
    image->GetRecord()->SetFormat(Format(1));
    image->SetStorage(Manager().GetStorageById(1));
    // An empty limit and usage are enough, since the test is about when the rows appear and whose
    // id they carry.
    image->AddLimit(Limit());
    image->AddUsage(Usage());
    // No rows owned by picture -1.
    EXPECT_EQ(CountRows("QNLimit") + CountRows("QNUsage"), 0);
    Manager().InsertNewImage(image);
    const std::string id = std::to_string(image->GetImageId());
    EXPECT_EQ(CountRows("QNLimit", "imageId = " + id), 1);
    EXPECT_EQ(CountRows("QNUsage", "imageId = " + id), 1);
}

// No Save is called anywhere in this test; the link rows must appear and vanish with AddGroup and
// RemoveGroup themselves.
TEST_F(ImageTest, LinksAreWrittenAtOnce)
{
    Exec("INSERT INTO QNGroup (groupId, name) VALUES (NULL, 'A')");
    Exec("INSERT INTO QNGroup (groupId, name) VALUES (NULL, 'B')");
    Image* image = InsertImage();
    Group* a = Manager().GetGroupByName("A");
    Group* b = Manager().GetGroupByName("B");
    const std::string id = std::to_string(image->GetImageId());

    EXPECT_FALSE(image->RemoveGroup(a)); // not in the list: nothing written
    EXPECT_TRUE(image->AddGroup(a));
    EXPECT_EQ(CountRows("QNGroupImageLink", "imageId = " + id), 1);
    EXPECT_TRUE(image->IsInGroup(a));
    EXPECT_FALSE(image->IsInGroup(b));
    // Refused although the picture does have a group: what counts is whether this group is linked,
    // and the link to a must remain for the next line to remove.
    EXPECT_FALSE(image->RemoveGroup(b));
    EXPECT_TRUE(image->RemoveGroup(a));
    EXPECT_EQ(CountRows("QNGroupImageLink"), 0);
    EXPECT_TRUE(image->GetGroups().empty());

    // A picture without row has nothing to link.
    Image* fresh = Manager().CreateImage();
    // The answer is false and not an exception, and no link row with a placeholder id is left
    // behind.
    EXPECT_FALSE(fresh->AddGroup(a));
    EXPECT_EQ(CountRows("QNGroupImageLink"), 0);
    delete fresh;
}

TEST_F(ImageTest, RemovingChildrenDeletesTheirRows)
{
    LanguageDefinition* en = Language("en");
    Image* image = InsertImage();
    // The generic form returns the element as a plain Element pointer, which is what RemoveElement
    // is given below.
    Element* other = image->AddOrUpdateElement(MakeSeenUnseen<OtherElement>(en, "o"), nullptr);
    Limit* limit = image->AddLimit(Limit());
    Usage* usage = image->AddUsage(Usage());
    image->RemoveElement(other);
    image->RemoveLimit(limit);
    image->RemoveUsage(usage);
    // An element has a row in the common table and rows in the table of its kind; both must be
    // gone, without a Save.
    EXPECT_EQ(CountRows("QNElement") + CountRows("QNOtherElement"), 0);
    EXPECT_EQ(CountRows("QNLimit") + CountRows("QNUsage"), 0);
    // The lists in memory must follow the catalogue, or a later Save would still see the removed
    // children.
    EXPECT_TRUE(image->GetAllElements().empty());
    EXPECT_TRUE(image->GetLimits().empty());
    EXPECT_TRUE(image->GetUsages().empty());
}

} // namespace ImageManagerTest
