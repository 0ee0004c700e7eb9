// The catalogue records: defaults taken from the data-element manager, the dirty rule and
// the row id.

#include "ProfileEnvironment.h"

#include "model/records/Author.h"
#include "model/records/Company.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/records/Group.h"
#include "model/records/ImageRecord.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/records/Limit.h"
#include "model/records/Storage.h"
#include "model/records/Usage.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using RecordsTest::WithProfile;

// One setter of one record kind, run on a fresh record. Each sets the value the record has
// already: the dirty flag must be set all the same.
struct DirtyCase {
    // Shown by SCOPED_TRACE when a check fails; the macros build it from the class and the field,
    // such as "Author::SetCity".
    std::string name;
    // Makes its own record when called, so the cases share no record and their order does not
    // matter.
    std::function<void()> check;
};

// Turns a setter and a value check into a DirtyCase for the record type R. R has to be written out
// at the call, as in Case<Limit>(...), because it cannot be deduced from a lambda passed for a
// std::function parameter.
template <class R>
DirtyCase Case(const std::string& name, std::function<void(R&)> set,
               std::function<bool(const R&)> valueKept)
{
    // Both functions are captured by value: they are parameters of Case and gone by the time the
    // test loop calls the closure.
    return {name, [set, valueKept] {
                R r;
                EXPECT_TRUE(r.IsDirty());
                EXPECT_FALSE(r.IsStored());
                // A new record starts out dirty, so the flag is cleared first. Without this step
                // the check after the setter would pass even if the setter left the flag alone.
                r.SetDirty(false);
                set(r);
                EXPECT_TRUE(r.IsDirty());
                r.SetDirty(false); // clearing the flag keeps the value
                EXPECT_FALSE(r.IsDirty());
                // The value is looked at last, after the flag was cleared again, so one check
                // covers both the setter and SetDirty.
                EXPECT_TRUE(valueKept(r));
            }};
}

// Hands the text of a fresh record back to its own setter, so the text stays empty while the flag
// must change. The strings join to one name: TEXT_CASE(Group, Name) gives "Group::SetName".
#define TEXT_CASE(R, field)                                                                   \
    Case<R>(#R "::Set" #field, [](R& r) { r.Set##field(r.Get##field()); },                    \
            [](const R& r) { return r.Get##field().empty(); })
// For fields whose value can be written as a literal. The value is used twice, in the setter and
// in the comparison, and the literals carry a suffix (-1L, 0u) to fit the type of the field.
#define SET_CASE(R, field, value)                                                             \
    Case<R>(#R "::Set" #field, [](R& r) { r.Set##field(value); },                             \
            [](const R& r) { return r.Get##field() == (value); })

// Builds one table over the record kinds and then runs it. Plain fields go through the two macros;
// dates, options, countries and languages need captured values or a comparison of their own and
// call Case directly.
TEST_F(WithProfile, EverySetterMarksDirty)
{
    // The six parts all differ, so a record that mixed up two of them, say month and day, would
    // fail sameDate.
    const DateTime date(2004, 5, 6, 7, 8, 9);
    // Compares part by part through the getters. It captures nothing itself, so the [=] lambdas
    // below can hold a copy of it.
    auto sameDate = [](const DateTime& a, const DateTime& b) {
        return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() &&
               a.GetDay() == b.GetDay() && a.GetHour() == b.GetHour() &&
               a.GetMinute() == b.GetMinute() && a.GetSecond() == b.GetSecond();
    };
    // Options, countries and languages are compared as pointers: a record has to give back the
    // very object it was handed, not one with equal contents.
    EnumerationOption* jpeg = Manager().OptionByValue("MetadataTechnicalFormat", "image/jpeg");
    // These two must stop the test rather than just report, since back() on an empty list is
    // undefined.
    ASSERT_FALSE(Manager().Countries().empty());
    ASSERT_FALSE(Manager().Languages().empty());
    CountryDefinition* country = Manager().Countries().back();
    LanguageDefinition* language = Manager().Languages().back();

    // The closures run only in the loop below. They copy date, jpeg, country and language, and the
    // definitions behind the pointers stay with the manager.
    const std::vector<DirtyCase> cases = {
        TEXT_CASE(ImageRecord, Camera),
        TEXT_CASE(ImageRecord, Scanner),
        TEXT_CASE(ImageRecord, Program),
        TEXT_CASE(ImageRecord, OverspillFileName),
        TEXT_CASE(ImageRecord, PriorFileName),
        SET_CASE(ImageRecord, ImageId, -1L),
        SET_CASE(ImageRecord, Width, 0),
        SET_CASE(ImageRecord, Height, 0),
        SET_CASE(ImageRecord, ColorDepthLabel, 0),
        SET_CASE(ImageRecord, StatusLabel, 0),
        SET_CASE(ImageRecord, FileSize, 0u),
        SET_CASE(ImageRecord, Longitude, 0.0),
        SET_CASE(ImageRecord, Latitude, 0.0),
        SET_CASE(ImageRecord, Altitude, 0.0),
        SET_CASE(ImageRecord, Direction, 0.0),
        SET_CASE(ImageRecord, Incline, 0.0),
        SET_CASE(ImageRecord, StorageId, 1L),
        SET_CASE(ImageRecord, Preview, false),
        SET_CASE(ImageRecord, CataloguingComplete, false),
        Case<ImageRecord>("ImageRecord::SetFormat", [=](ImageRecord& r) { r.SetFormat(jpeg); },
                          [=](const ImageRecord& r) { return r.GetFormat() == jpeg; }),
        Case<ImageRecord>("ImageRecord options",
                          [](ImageRecord& r) {
                              // Setting the label the record already has must not be skipped as
                              // "no change"; the second setter then leaves a null behind that the
                              // value check can recognise.
                              r.SetSourceLabel(r.GetSourceLabel());
                              r.SetPriorMediumLabel(nullptr); // stored unchecked
                          },
                          [](const ImageRecord& r) { return r.GetPriorMediumLabel() == nullptr; }),
        Case<ImageRecord>("ImageRecord::SetCreationCountryLabel",
                          [=](ImageRecord& r) { r.SetCreationCountryLabel(country); },
                          [=](const ImageRecord& r) { return r.GetCreationCountryLabel() == country; }),
        Case<ImageRecord>("ImageRecord::SetCreationDateTime",
                          [=](ImageRecord& r) { r.SetCreationDateTime(date); },
                          [=](const ImageRecord& r) { return sameDate(r.GetCreationDateTime(), date); }),
        Case<ImageRecord>("ImageRecord::SetImportDateTime",
                          [=](ImageRecord& r) { r.SetImportDateTime(date); },
                          [=](const ImageRecord& r) { return sameDate(r.GetImportDateTime(), date); }),
        Case<ImageRecord>("ImageRecord::SetModifiedDateTime",
                          [=](ImageRecord& r) { r.SetModifiedDateTime(DateTime(13, 13, 40, 99, 99, 99)); },
                          [](const ImageRecord& r) { return r.GetModifiedDateTime().GetMonth() == 13; }),

        TEXT_CASE(Author, Title), TEXT_CASE(Author, Name), TEXT_CASE(Author, Email),
        TEXT_CASE(Author, Url), TEXT_CASE(Author, Phone), TEXT_CASE(Author, Street1),
        TEXT_CASE(Author, Street2), TEXT_CASE(Author, City), TEXT_CASE(Author, Postcode),
        TEXT_CASE(Author, State), SET_CASE(Author, AuthorId, -1L),
        Case<Author>("Author::SetCountryLabel", [=](Author& r) { r.SetCountryLabel(country); },
                     [=](const Author& r) { return r.GetCountryLabel() == country; }),
        Case<Author>("Author::SetLanguageLabel", [=](Author& r) { r.SetLanguageLabel(language); },
                     [=](const Author& r) { return r.GetLanguageLabel() == language; }),

        TEXT_CASE(Company, Name), TEXT_CASE(Company, ContactName), TEXT_CASE(Company, ContactEmail),
        TEXT_CASE(Company, ContactPhone), TEXT_CASE(Company, Url), TEXT_CASE(Company, Street1),
        TEXT_CASE(Company, Street2), TEXT_CASE(Company, City), TEXT_CASE(Company, Postcode),
        TEXT_CASE(Company, State), SET_CASE(Company, CompanyId, -1L),
        Case<Company>("Company::SetCountryLabel", [=](Company& r) { r.SetCountryLabel(country); },
                      [=](const Company& r) { return r.GetCountryLabel() == country; }),
        Case<Company>("Company::SetLanguageLabel", [=](Company& r) { r.SetLanguageLabel(language); },
                      [=](const Company& r) { return r.GetLanguageLabel() == language; }),

        TEXT_CASE(Group, Name), TEXT_CASE(Group, Description), SET_CASE(Group, GroupId, -1L),

        TEXT_CASE(Storage, VolumeName), TEXT_CASE(Storage, Path),
        SET_CASE(Storage, FixedMedia, false), SET_CASE(Storage, WritableMedia, true),
        SET_CASE(Storage, StorageId, -1L),

        SET_CASE(Limit, Description, std::string()), SET_CASE(Limit, LimitId, -1L),
        Case<Limit>("Limit::SetTypeLabel", [](Limit& r) { r.SetTypeLabel(r.GetTypeLabel()); },
                    [](const Limit& r) { return r.GetTypeLabel() != nullptr; }),
        Case<Limit>("Limit::SetStartDate", [=](Limit& r) { r.SetStartDate(date); },
                    [=](const Limit& r) { return sameDate(r.GetStartDate(), date); }),
        Case<Limit>("Limit::SetStopDate", [=](Limit& r) { r.SetStopDate(date); },
                    [=](const Limit& r) { return sameDate(r.GetStopDate(), date); }),

        TEXT_CASE(Usage, Username), TEXT_CASE(Usage, Method), SET_CASE(Usage, UsageId, -1L),
        Case<Usage>("Usage::SetUsageDateTime", [=](Usage& r) { r.SetUsageDateTime(date); },
                    [=](const Usage& r) { return sameDate(r.GetUsageDateTime(), date); }),
        Case<Usage>("Usage::SetMediaLabel", [](Usage& r) { r.SetMediaLabel(r.GetMediaLabel()); },
                    [](const Usage& r) { return r.GetMediaLabel() != nullptr; }),
        Case<Usage>("Usage::SetLanguageLabel", [=](Usage& r) { r.SetLanguageLabel(language); },
                    [=](const Usage& r) { return r.GetLanguageLabel() == language; }),
    };
    for (const DirtyCase& c : cases) {
        // The expectations sit inside Case and report the same source lines for each record kind,
        // so the name is needed to tell which setter failed.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// First checks what a default-constructed record holds, then uses a second record to show which
// values the setters accept.
TEST_F(WithProfile, ImageRecordDefaults)
{
    // Being const, the record can only be read, so the checks below all see the state the
    // constructor left.
    const ImageRecord r;
    EXPECT_EQ(r.GetImageId(), -1);
    EXPECT_TRUE(r.IsDirty());
    EXPECT_FALSE(r.IsStored());
    // Pairs each option with the field key it should belong to, so that the loop can ask the
    // manager for the same entry.
    const struct {
        const char* field;
        EnumerationOption* option;
    } options[] = {
        {"MetadataTechnicalFormat", r.GetFormat()},
        {"MetadataTechnicalSource", r.GetSourceLabel()},
        {"MetadataTechnicalPriorMedium", r.GetPriorMediumLabel()},
        {"MetadataTechnicalPriorSize", r.GetPriorSizeLabel()},
        {"MetadataTechnicalColorSpace", r.GetColorSpaceLabel()},
        {"MetadataGeneralSeason", r.GetSeasonLabel()},
        {"MetadataGeneralLight", r.GetLightLabel()},
        {"MetadataGeneralColor", r.GetColorLabel()},
        {"MetadataGeneralTexture", r.GetTextureLabel()},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.field);
        // A null option has to end the test here, because the lines below read through the
        // pointer.
        ASSERT_NE(o.option, nullptr);
        // Same object, not just the same code: the record points at the manager's entry for code 0
        // of this field.
        EXPECT_EQ(o.option, Manager().OptionByCode(o.field, 0));
        EXPECT_EQ(o.option->GetDBCode(), 0);
        // The shipped file has a not-set option for every field: not the manager's default.
        EXPECT_EQ(o.option->GetType(), o.field);
    }
    // Guards the GetDBCode call two lines down against a null country.
    ASSERT_NE(r.GetCreationCountryLabel(), nullptr);
    EXPECT_EQ(r.GetCreationCountryLabel(), Manager().CountryByCode(0));
    EXPECT_EQ(r.GetCreationCountryLabel()->GetDBCode(), 0);
    EXPECT_TRUE(r.GetCamera().empty());
    EXPECT_TRUE(r.GetScanner().empty());
    EXPECT_TRUE(r.GetProgram().empty());
    EXPECT_TRUE(r.GetOverspillFileName().empty());
    EXPECT_TRUE(r.GetPriorFileName().empty());
    EXPECT_EQ(r.GetWidth(), 0);
    EXPECT_EQ(r.GetHeight(), 0);
    EXPECT_EQ(r.GetColorDepthLabel(), 0);
    EXPECT_EQ(r.GetStatusLabel(), 0);
    EXPECT_EQ(r.GetFileSize(), 0u);
    // An unset date is marked as unknown and is not some real date such as the current time.
    EXPECT_TRUE(r.GetCreationDateTime().IsUnknown());
    EXPECT_TRUE(r.GetImportDateTime().IsUnknown());
    EXPECT_TRUE(r.GetModifiedDateTime().IsUnknown());
    EXPECT_EQ(r.GetLongitude(), 0.0);
    EXPECT_EQ(r.GetLatitude(), 0.0);
    EXPECT_EQ(r.GetAltitude(), 0.0);
    EXPECT_EQ(r.GetDirection(), 0.0);
    EXPECT_EQ(r.GetIncline(), 0.0);
    EXPECT_FALSE(r.GetPreview());
    EXPECT_FALSE(r.GetCataloguingComplete());

    // A separate record is needed here, as the one above is const.
    ImageRecord stored;
    stored.SetImageId(6000000000L); // ids are 64-bit
    EXPECT_TRUE(stored.IsStored());
    // Cut to 32 bits the id would come back as 1705032704 (6000000000 - 4294967296), so the exact
    // comparison shows that the upper half is kept.
    EXPECT_EQ(stored.GetImageId(), 6000000000L);
    stored.SetLatitude(-33.5); // values are kept as given, no range test
    stored.SetIncline(720.25);
    // Both numbers are exact in binary (33.5 and 720.25 end in halves and quarters), so comparing
    // doubles with == is sound here. 720.25 is more than two full turns and still is not reduced.
    EXPECT_EQ(stored.GetLatitude(), -33.5);
    EXPECT_EQ(stored.GetIncline(), 720.25);
}

// The five texts share one buffer: setting one, in any order, to longer, shorter or empty
// texts leaves the others as they were, and a copy keeps them all.
TEST_F(WithProfile, ImageRecordTextsStayApart)
{
    ImageRecord r;
    // Each step is a field number and its new text. Camera (0) goes from 14 characters to none to
    // 3, and the overspill name (3) from 300 to 1, so texts both grow and shrink while others are
    // set. The scanner text holds a NUL in the middle; its length 3 is passed because a plain
    // literal would end at "a".
    const std::vector<std::pair<int, std::string>> steps = {
        {4, "IMG_0001.JPG"}, {0, "Canon EOS 300D"}, {2, "Ver.1.0"}, {1, std::string("a\0b", 3)},
        {3, std::string(300, 'o')}, {0, ""}, {2, "a much longer program name than before"},
        {3, "x"}, {4, ""}, {1, "scanner"}, {0, "E-1"}};
    // Starts as five empty strings, which is also what the untouched fields of a new record must
    // return.
    std::string expected[5];
    // The order of the getters must match the field numbers in the switch below: camera 0, scanner
    // 1, program 2, overspill name 3, prior name 4.
    auto texts = [](const ImageRecord& record) {
        return std::vector<std::string>{record.GetCamera(), record.GetScanner(), record.GetProgram(),
                                        record.GetOverspillFileName(), record.GetPriorFileName()};
    };
    for (const auto& step : steps) {
        // Field 4 is handled by default; a sixth field would need a case of its own, a larger
        // array and another getter in texts.
        switch (step.first) {
        case 0: r.SetCamera(step.second); break;
        case 1: r.SetScanner(step.second); break;
        case 2: r.SetProgram(step.second); break;
        case 3: r.SetOverspillFileName(step.second); break;
        default: r.SetPriorFileName(step.second); break;
        }
        expected[step.first] = step.second;
        // All five texts are compared after each step, not just the one that was set, so damage to
        // a neighbour shows at the step that caused it.
        EXPECT_EQ(texts(r), std::vector<std::string>(expected, expected + 5)) << "after field " << step.first;
    }
    // The last step has already shown r to equal the expected texts, so r itself can serve as the
    // reference for the copies.
    ImageRecord copy(r);
    EXPECT_EQ(texts(copy), texts(r));
    ImageRecord assigned;
    // Gives the target a text of its own first, so the assignment has to replace old contents and
    // not merely fill an empty record.
    assigned.SetCamera("other");
    assigned = r;
    EXPECT_EQ(texts(assigned), texts(r));
}

// Checks the defaults of both kinds side by side, then that a country set on an author is the one
// it reports, and that the similar text fields of a company do not get mixed up.
TEST_F(WithProfile, AuthorAndCompanyDefaults)
{
    const Author a;
    const Company c;
    EXPECT_EQ(a.GetAuthorId(), -1);
    EXPECT_EQ(c.GetCompanyId(), -1);
    EXPECT_TRUE(a.IsDirty());
    EXPECT_TRUE(c.IsDirty());
    // Taking these addresses works because the getters return references; the pointers stay good
    // as a and c live until the end of the test.
    for (const std::string* text :
         {&a.GetTitle(), &a.GetName(), &a.GetEmail(), &a.GetUrl(), &a.GetPhone(),
          &a.GetStreet1(), &a.GetStreet2(), &a.GetCity(), &a.GetPostcode(), &a.GetState(),
          &c.GetName(), &c.GetContactName(), &c.GetContactEmail(), &c.GetContactPhone(),
          &c.GetUrl(), &c.GetStreet1(), &c.GetStreet2(), &c.GetCity(), &c.GetPostcode(),
          &c.GetState()})
        EXPECT_TRUE(text->empty());
    // Code 0 stands for "not set" here, and the records must point at the manager's own entries
    // for it.
    EXPECT_EQ(a.GetCountryLabel(), Manager().CountryByCode(0));
    EXPECT_EQ(a.GetLanguageLabel(), Manager().LanguageByCode(0));
    EXPECT_EQ(c.GetCountryLabel(), Manager().CountryByCode(0));
    EXPECT_EQ(c.GetLanguageLabel(), Manager().LanguageByCode(0));
    EXPECT_EQ(a.GetLanguageLabel()->GetDBCode(), 0);
    // The shipped file's own not-set entries, not the look-up defaults.
    EXPECT_NE(a.GetLanguageLabel()->GetLocale(), "xx");
    EXPECT_NE(a.GetCountryLabel()->GetISO(), "XX");

    // The column keeps the DBCode of the country that was set.
    Author b;
    CountryDefinition* country = Manager().CountryByIso("FR");
    // If the look-up only came back with its default, the code checks below would say nothing
    // about France, so the test stops.
    ASSERT_NE(country->GetISO(), "XX");
    // A new author is dirty already; cleared here so that the flag seen below comes from
    // SetCountryLabel.
    b.SetDirty(false);
    b.SetCountryLabel(country);
    EXPECT_TRUE(b.IsDirty());
    EXPECT_EQ(b.GetCountryLabel()->GetDBCode(), country->GetDBCode());
    // Greater than 0 means that it is no longer the not-set entry with which the author started.
    EXPECT_GT(b.GetCountryLabel()->GetDBCode(), 0);

    // The texts are kept in their own fields.
    Company d;
    // The name is set last. Had SetContactName written into the name, or SetName into the contact
    // name, one of the comparisons below would find the wrong text.
    d.SetContactName("Ann");
    d.SetContactEmail("ann@example.org");
    d.SetName("Pictures Ltd");
    EXPECT_EQ(d.GetContactName(), "Ann");
    EXPECT_EQ(d.GetContactEmail(), "ann@example.org");
    EXPECT_EQ(d.GetName(), "Pictures Ltd");
    // The one contact field that was not set must not pick up anything from its neighbours.
    EXPECT_TRUE(d.GetContactPhone().empty());
}

// Checks the defaults of both kinds and the rule that tells the repository from other storages: it
// is the row id that decides, and the id is 1.
TEST_F(WithProfile, GroupAndStorage)
{
    const Group g;
    EXPECT_TRUE(g.GetName().empty());
    EXPECT_TRUE(g.GetDescription().empty());
    EXPECT_EQ(g.GetGroupId(), -1);
    EXPECT_TRUE(g.IsDirty());

    Storage s;
    EXPECT_TRUE(s.GetVolumeName().empty());
    EXPECT_TRUE(s.GetPath().empty());
    EXPECT_FALSE(s.GetFixedMedia());
    EXPECT_TRUE(s.GetWritableMedia());
    EXPECT_EQ(s.GetStorageId(), -1);
    EXPECT_TRUE(s.IsDirty());
    EXPECT_FALSE(s.IsRepository());
    // 4294967297 is 2^32 + 1, so its lower 32 bits are exactly 1: a comparison made after cutting
    // the id to an int would wrongly take it for the repository. The other ids are the neighbours
    // of 1 and the unstored -1.
    for (long id : {0L, 2L, -1L, 4294967297L}) {
        s.SetStorageId(id);
        EXPECT_FALSE(s.IsRepository()) << id;
    }
    // The same object went through other ids before, so the answer follows the current id and is
    // not fixed at construction.
    s.SetStorageId(1);
    EXPECT_TRUE(s.IsRepository());
}

// Reset gives up the row id and the type and marks the record dirty, but keeps both dates and the
// description. The record is first filled with values that differ from the defaults, so that each
// kept or cleared field can be told apart.
TEST_F(WithProfile, LimitResetKeepsDatesAndDescription)
{
    Limit l;
    EnumerationOption* notSet = Manager().OptionByCode("MetadataLimitType", 0);
    EXPECT_EQ(l.GetTypeLabel(), notSet);
    EXPECT_EQ(l.GetTypeLabel()->GetType(), "MetadataLimitType");
    EXPECT_TRUE(l.GetStartDate().IsUnknown());
    EXPECT_TRUE(l.GetStopDate().IsUnknown());
    EXPECT_TRUE(l.GetDescription().empty());
    EXPECT_EQ(l.GetLimitId(), -1);
    EXPECT_TRUE(l.IsDirty());

    // The result is a pointer and is tested before back() reads through it.
    const auto* options = Manager().OptionsOfFieldKey("MetadataLimitType");
    ASSERT_NE(options, nullptr);
    EnumerationOption* other = options->back();
    // The chosen type must differ from the not-set one, otherwise the type check after Reset would
    // pass without Reset doing anything.
    ASSERT_NE(other, notSet);
    l.SetTypeLabel(other);
    // Only the day is known; the parts for the time are given as Unknown.
    l.SetStartDate(DateTime(2005, 1, 2, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown));
    l.SetStopDate(DateTime(2006, 3, 4, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown));
    l.SetDescription("print only");
    l.SetLimitId(17);
    // With id 17 and a cleared flag, the record looks like a saved row. Reset has to undo both.
    l.SetDirty(false);

    // Taken before Reset, as the copy is meant to carry the row id and the type along with it.
    Limit copy(l);
    EXPECT_EQ(copy.GetLimitId(), 17);
    EXPECT_EQ(copy.GetTypeLabel(), other);

    l.Reset();
    EXPECT_EQ(l.GetLimitId(), -1);
    EXPECT_FALSE(l.IsStored());
    EXPECT_TRUE(l.IsDirty());
    EXPECT_EQ(l.GetTypeLabel(), notSet);
    // One or two parts of each date are enough, since the default would be an unknown date.
    EXPECT_EQ(l.GetStartDate().GetYear(), 2005);
    EXPECT_EQ(l.GetStartDate().GetDay(), 2);
    EXPECT_EQ(l.GetStopDate().GetMonth(), 3);
    EXPECT_EQ(l.GetDescription(), "print only");
}

// A new usage points at the not-set medium and language, has an unknown date and counts as
// unstored until it is given a row id.
TEST_F(WithProfile, UsageDefaults)
{
    const Usage u;
    EXPECT_TRUE(u.GetUsageDateTime().IsUnknown());
    EXPECT_TRUE(u.GetUsername().empty());
    EXPECT_TRUE(u.GetMethod().empty());
    EXPECT_EQ(u.GetMediaLabel(), Manager().OptionByCode("MetadataUsageMedia", 0));
    EXPECT_EQ(u.GetMediaLabel()->GetType(), "MetadataUsageMedia");
    EXPECT_EQ(u.GetLanguageLabel(), Manager().LanguageByCode(0));
    EXPECT_EQ(u.GetUsageId(), -1);
    EXPECT_FALSE(u.IsStored());
    EXPECT_TRUE(u.IsDirty());

    // A second, non-const record: setting an id is enough to make it count as stored, without any
    // database at work.
    Usage v;
    v.SetUsageId(3);
    EXPECT_TRUE(v.IsStored());
}

} // namespace
