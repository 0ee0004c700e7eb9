/*
 * Takes saved searches from Search objects into QNSearch.xml and back through XercesSearchFile,
 * and checks what survives the trip. The tests share a fixture that puts the schema and the
 * shipped search file into a temporary directory; a test that needs other content overwrites the
 * file with Write before it calls Open, because loading happens in the constructor. Results are
 * judged on the raw text of the file, on a second XercesSearchFile opened on the same path, or on
 * the SQL that a search builds. The inode of the file tells whether a refused call replaced it.
 */
#include "SearchTestSupport.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/values/NumberText.h"
#include "model/search/Search.h"
#include "xml/XercesSearchFile.h"
#include "database/entities/SQLiteSearchEntity.h"

#include <sys/stat.h>

#include <memory>

namespace SearchTest {
namespace {

// Stops after the last attribute, so a test appends ">" and its elements. SearchByIdKeepsItsBounds
// compares the whole saved file with it, so its attribute order and line break have to match what
// the library writes.
const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<Searches xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"QNSearch.xsd\"";

// Two equal numbers mean that the path still names the same file. Equal text alone would not show
// that, since a new file moved over the old one can hold the same text.
ino_t Inode(const fs::path& p)
{
    // Zeroed first, so a failing stat gives inode 0 instead of an indeterminate number.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

// Builds the query without running it, so no database has to be connected. Equal SQL for two
// searches shows that their terms have the same effect, without comparing them getter by getter.
std::string SqlOf(const Search& s)
{
    SQLiteSearchEntity entity;
    entity.SetSearch(s);
    return entity.BuildSearchQuery();
}

class SearchFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root element names the schema by its bare file name, which is resolved against the
        // place of the document, so the schema has to lie in the same directory as the search
        // file.
        fs::copy_file(QNTest::ShippedProfileDir() / "QNSearch.xsd", dir / "QNSearch.xsd");
        fs::copy_file(QNTest::ShippedProfileDir() / "QNSearch.xml", Path());
    }

    void Write(const std::string& text) { QNTest::WriteFile(Path(), text); }
    fs::path Path() const { return dir / "QNSearch.xml"; }
    std::string Text() const { return QNTest::ReadFile(Path()); }
    // Loads the file anew on each call. A second object therefore knows only what was really
    // written, not what the first one still holds in memory.
    std::unique_ptr<XercesSearchFile> Open() { return std::make_unique<XercesSearchFile>(Path().string()); }

    // Takes the debug output for the whole test. A test that wants to look at the lines puts a
    // DebugCapture of its own on top, as MissingFileFailsTheLoad does.
    DebugCapture quiet;
    QNTest::TempDir dir;
};

// The text is split at blanks, and neither the double blank nor the trailing one makes an empty
// word. Two words with seven terms each give the 14 terms.
TEST_F(SearchFile, SimpleSearchKeepsItsWords)
{
    Write(kHeader + ">\n  <SimpleSearch Name=\"beach\" SearchString=\"sun  beach \"/>\n</Searches>\n");
    auto file = Open();
    Search s;
    // Set to the opposite of what a simple search needs, so the check below shows that GetSearch
    // itself turns it off.
    s.SetMatchAll(true);
    ASSERT_TRUE(file->GetSearch(&s, "beach"));
    EXPECT_EQ(s.GetSearchType(), Search::SimpleSearch);
    EXPECT_FALSE(s.GetMatchAll());
    const std::vector<SearchTerm> terms = s.GetTerms();
    ASSERT_EQ(terms.size(), 14u);
    // The fields searched for one word, in the order in which the terms are made. Term i has field
    // i % 7, and the first seven belong to "sun": term 9 is "beach" in MetadataPersonSeen.
    const char* const fields[7][2] = {{"Person", "MetadataPersonTitle"}, {"Person", "MetadataPersonName"},
                                      {"Person", "MetadataPersonSeen"},  {"Event", "MetadataEventSeen"},
                                      {"Other", "MetadataOtherSeen"},    {"Location", "MetadataLocationSeen"},
                                      {"Comment", "MetadataCommentCommentText"}};
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const SearchTerm& t = terms[i];
        EXPECT_EQ(t.GetCategory()->GetCategory(), fields[i % 7][0]) << i;
        EXPECT_EQ(t.GetField()->GetLabel(), fields[i % 7][1]) << i;
        EXPECT_EQ(t.GetCondition(), SearchTerm::Contains);
        EXPECT_EQ(t.GetValueType(), "String");
        EXPECT_EQ(t.GetStringValue(), i < 7 ? "sun" : "beach") << i;
    }

    // The attribute is put together again from the terms, one word for seven of them, joined by
    // single blanks. The original spacing "sun  beach " is therefore not kept.
    file->AddSearch(&s, "again");
    EXPECT_NE(Text().find("<SimpleSearch Name=\"again\" SearchString=\"sun beach\"/>"), std::string::npos)
        << Text();
}

// In the file -1 stands for an open bound. The three searches cover a lower bound alone, both
// bounds, and none.
TEST_F(SearchFile, SearchByIdKeepsItsBounds)
{
    auto file = Open();
    Search lower(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&lower, 100, -1);
    file->AddSearch(&lower, "from 100");
    Search both(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&both, 5, 20);
    file->AddSearch(&both, "5 to 20");
    // Has no terms at all, so both attributes are written as -1 and the element still appears in
    // the file.
    Search none(Search::SearchById);
    file->AddSearch(&none, "all");

    // The XML library keeps (and writes) attributes in name order.
    EXPECT_EQ(Text(), kHeader + ">\n"
                                "  <SearchById IdFrom=\"100\" IdTo=\"-1\" Name=\"from 100\"/>\n"
                                "  <SearchById IdFrom=\"5\" IdTo=\"20\" Name=\"5 to 20\"/>\n"
                                "  <SearchById IdFrom=\"-1\" IdTo=\"-1\" Name=\"all\"/>\n"
                                "</Searches>\n");

    auto again = Open();
    Search read;
    ASSERT_TRUE(again->GetSearch(&read, "from 100"));
    EXPECT_EQ(read.GetSearchType(), Search::SearchById);
    EXPECT_TRUE(read.GetMatchAll());
    // IdTo="-1" must not turn into a condition "at most -1", which would exclude the ids from 100
    // up; only the lower bound becomes a term.
    ASSERT_EQ(read.GetTerms().size(), 1u);
    const SearchTerm t = read.GetTerms()[0];
    EXPECT_EQ(t.GetField()->GetLabel(), "MetadataTechnicalId");
    EXPECT_EQ(t.GetValueType(), "Integer");
    EXPECT_EQ(t.GetCondition(), SearchTerm::IsMoreThanOrEqualTo);
    EXPECT_EQ(t.GetIntValue(), 100);
    Search range;
    ASSERT_TRUE(again->GetSearch(&range, "5 to 20"));
    EXPECT_EQ(SqlOf(range), SqlOf(both));
    Search all;
    ASSERT_TRUE(again->GetSearch(&all, "all"));
    // Two open bounds read back as no terms, the same state that the search had when it was added.
    EXPECT_TRUE(all.GetTerms().empty());
}

// Twelve terms cover text, integer, date, time, enumeration, language, country, group, real and
// boolean values, plus an empty text. Each value has its own written form, and the position of a
// term has to survive as well, since the checks at the end go by index.
TEST_F(SearchFile, AdvancedSearchKeepsItsTermsInOrder)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    // Codes are looked up instead of written as literals, because the file stores "de", "IT" and
    // "Day" and reading has to lead back to the same codes.
    const int language = d.LanguageByLocale("de")->GetDBCode();
    const int country = d.CountryByIso("IT")->GetDBCode();
    EnumerationOption* day = d.OptionByValue("MetadataGeneralLight", "Day");
    // An unknown option reads as code 0, so the round trip proves a real lookup only if Day has
    // another code.
    ASSERT_NE(day->GetDBCode(), 0);

    Search s(Search::AdvancedSearch);
    // The default is true; only the other value shows that InclusionType is written and read.
    s.SetMatchAll(false);
    s.AddTerm(TextTerm("Technical", "MetadataTechnicalCamera", SearchTerm::Contains, "O'Brien <&>"));
    s.AddTerm(IntTerm("Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, 800));
    SearchTerm date = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsMoreThanOrEqualTo);
    // Only the year is given. The parts passed as -2 are written as 99, which makes the text
    // 2004-99-99.
    date.SetDateTimeValue(DateTime(2004, -2, -2, -2, -2, -2));
    s.AddTerm(date);
    SearchTerm time = Term("General", "MetadataGeneralCreationTime", SearchTerm::IsLessThan);
    // Hour and minute without a second: the text is padded to two digits and ends in 99, so it
    // reads 09:30:99.
    time.SetDateTimeValue(DateTime(-2, -2, -2, 9, 30, -2));
    s.AddTerm(time);
    s.AddTerm(IntTerm("General", "MetadataGeneralLight", SearchTerm::Is, day->GetDBCode()));
    s.AddTerm(IntTerm("Person", "MetadataPersonLanguage", SearchTerm::IsNot, language));
    s.AddTerm(IntTerm("General", "MetadataGeneralCreationCountry", SearchTerm::Is, country));
    s.AddTerm(TextTerm("Group", "MetadataGroupName", SearchTerm::DoesNotBelongTo, "Holiday"));
    SearchTerm real = Term("General", "MetadataGeneralLatitude", SearchTerm::IsMoreThan);
    // Nine decimals, more than a default stream output of six significant digits would keep. The
    // reloaded number is compared exactly below.
    real.SetRealValue(-48.123456789);
    s.AddTerm(real);
    SearchTerm flag = Term("General", "MetadataGeneralCataloguingComplete", SearchTerm::Is);
    flag.SetBoolValue(true);
    s.AddTerm(flag);
    // An empty text is still a condition, so the term must come back with its empty value and not
    // be dropped.
    s.AddTerm(TextTerm("Comment", "MetadataCommentCommentText", SearchTerm::Is, ""));
    s.AddTerm(IntTerm("Usage", "MetadataUsageAmount", SearchTerm::IsLessThanOrEqualTo, 2));

    auto file = Open();
    file->AddSearch(&s, "everything");
    const std::string text = Text();
    // Compared as one block, which fixes the order of the child elements and the indentation. In
    // element text the apostrophe stays as it is, while the angle brackets and the ampersand are
    // escaped.
    EXPECT_NE(text.find("<AdvancedSearch InclusionType=\"Any\" Name=\"everything\">\n"
                        "    <SearchTerm>\n"
                        "      <Category>Technical</Category>\n"
                        "      <Field>MetadataTechnicalCamera</Field>\n"
                        "      <Condition>Contains</Condition>\n"
                        "      <ValueType>String</ValueType>\n"
                        "      <SearchString>O'Brien &lt;&amp;&gt;</SearchString>\n"
                        "    </SearchTerm>\n"),
              std::string::npos)
        << text;
    // Only the presence of these texts is checked here; that they belong to the right terms
    // follows from the values read back below.
    for (const char* expected : {"<SearchString>2004-99-99</SearchString>", "<SearchString>09:30:99</SearchString>",
                                 "<SearchString>Day</SearchString>", "<SearchString>de</SearchString>",
                                 "<SearchString>IT</SearchString>", "<SearchString>-48.123456789</SearchString>",
                                 "<SearchString>true</SearchString>", "<Condition>IsLessThanOrEqualTo</Condition>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    auto again = Open();
    Search read;
    ASSERT_TRUE(again->GetSearch(&read, "everything"));
    EXPECT_EQ(read.GetSearchType(), Search::AdvancedSearch);
    EXPECT_FALSE(read.GetMatchAll());
    const std::vector<SearchTerm> a = s.GetTerms(), b = read.GetTerms();
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Category and field are compared as pointers: a reloaded term has to refer to the same
        // definition objects as the original.
        EXPECT_EQ(b[i].GetCategory(), a[i].GetCategory()) << i;
        EXPECT_EQ(b[i].GetField(), a[i].GetField()) << i;
        EXPECT_EQ(b[i].GetCondition(), a[i].GetCondition()) << i;
        EXPECT_EQ(b[i].GetValueType(), a[i].GetValueType()) << i;
    }
    EXPECT_EQ(b[0].GetStringValue(), "O'Brien <&>");
    EXPECT_EQ(b[1].GetIntValue(), 800);
    // The written 99 is not turned back into the unknown mark, so month and day read as 99. The
    // parts for which a date text has no place stay DateTime::Unknown; for the time below it is
    // the other way round.
    const DateTime year = b[2].GetDateTimeValue();
    EXPECT_EQ(year.GetYear(), 2004);
    EXPECT_EQ(year.GetMonth(), 99);
    EXPECT_EQ(year.GetDay(), 99);
    EXPECT_EQ(year.GetHour(), DateTime::Unknown);
    EXPECT_EQ(year.GetSecond(), DateTime::Unknown);
    const DateTime clock = b[3].GetDateTimeValue();
    EXPECT_EQ(clock.GetYear(), DateTime::Unknown);
    EXPECT_EQ(clock.GetDay(), DateTime::Unknown);
    EXPECT_EQ(clock.GetHour(), 9);
    EXPECT_EQ(clock.GetMinute(), 30);
    EXPECT_EQ(clock.GetSecond(), 99);
    EXPECT_EQ(b[4].GetIntValue(), day->GetDBCode());
    EXPECT_EQ(b[5].GetIntValue(), language);
    EXPECT_EQ(b[6].GetIntValue(), country);
    EXPECT_EQ(b[7].GetStringValue(), "Holiday");
    EXPECT_EQ(b[8].GetRealValue(), -48.123456789);
    EXPECT_TRUE(b[9].GetBoolValue());
    EXPECT_EQ(b[10].GetStringValue(), "");
    EXPECT_EQ(b[11].GetIntValue(), 2);
    // The reloaded search runs as the one that was saved.
    EXPECT_EQ(SqlOf(read), SqlOf(s));
}

// Names that match no definition do not fail the read, in contrast to the texts in
// BadTextsFailTheRead. Unknown option, language and country names give code 0, and an unknown
// category or field gives the default definition.
TEST_F(SearchFile, ValuesWithoutAnEntryUseTheDefaults)
{
    Write(kHeader + ">\n"
                    "  <AdvancedSearch Name=\"odd\" InclusionType=\"all\">\n"
                    "    <SearchTerm><Category>General</Category><Field>MetadataGeneralLight</Field>"
                    "<Condition>Is</Condition><ValueType>Enumeration</ValueType><SearchString>Purple</SearchString></SearchTerm>\n"
                    "    <SearchTerm><Category>Person</Category><Field>MetadataPersonLanguage</Field>"
                    "<Condition>Is</Condition><ValueType>Language</ValueType><SearchString>qq</SearchString></SearchTerm>\n"
                    "    <SearchTerm><Category>Nowhere</Category><Field>MetadataNothing</Field>"
                    "<Condition>Is</Condition><ValueType>Country</ValueType><SearchString>QQ</SearchString></SearchTerm>\n"
                    "    <SearchTerm><Category>General</Category><Field>MetadataGeneralLatitude</Field>"
                    "<Condition>Is</Condition><ValueType>Real</ValueType><SearchString></SearchString></SearchTerm>\n"
                    "  </AdvancedSearch>\n"
                    "</Searches>\n");
    auto file = Open();
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    Search s;
    ASSERT_TRUE(file->GetSearch(&s, "odd"));
    EXPECT_FALSE(s.GetMatchAll()); // only "All" means all
    const std::vector<SearchTerm> t = s.GetTerms();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].GetIntValue(), 0);
    EXPECT_EQ(t[1].GetIntValue(), 0);
    EXPECT_EQ(t[2].GetIntValue(), 0);
    EXPECT_EQ(t[2].GetCategory(), d.DefaultCategory());
    EXPECT_EQ(t[2].GetField(), d.DefaultField());
    EXPECT_EQ(t[3].GetRealValue(), -1.0); // stored empty by earlier versions

    // Codes without an entry are written as the defaults' names.
    Search back(Search::AdvancedSearch);
    // The opposite direction: 9999 stands for a code that no definition has. Writing it gives
    // NotSet for the enumeration, xx for the language and XX for the country.
    back.AddTerm(IntTerm("General", "MetadataGeneralLight", SearchTerm::Is, 9999));
    back.AddTerm(IntTerm("Person", "MetadataPersonLanguage", SearchTerm::Is, 9999));
    back.AddTerm(IntTerm("General", "MetadataGeneralCreationCountry", SearchTerm::Is, 9999));
    file->AddSearch(&back, "defaults");
    const std::string text = Text();
    for (const char* expected : {"<SearchString>NotSet</SearchString>", "<SearchString>xx</SearchString>",
                                 "<SearchString>XX</SearchString>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(SearchFile, ExistingNameIsRefusedAndLeavesTheFile)
{
    auto file = Open();
    Search s(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&s, 1, 2);
    file->AddSearch(&s, "Mine");
    // Taken after the first successful save, so the text and the inode describe the state that
    // both refused calls must leave alone.
    const std::string before = Text();
    const ino_t inode = Inode(Path());

    EXPECT_EQ(Failure([&] { file->AddSearch(&s, "Mine"); }),
              std::make_pair(130, std::string("Search already exists")));
    // A condition without a name is refused before anything is added.
    Search bad(Search::AdvancedSearch);
    // Condition 12 has no name to write. The valid term goes in ahead of it, so the refusal comes
    // only at the second term, and a half-built "Bad" element would show up.
    SearchTerm t = TextTerm("Technical", "MetadataTechnicalCamera", 12, "x");
    bad.AddTerm(TextTerm("Technical", "MetadataTechnicalCamera", 10, "x"));
    bad.AddTerm(t);
    EXPECT_EQ(Failure([&] { file->AddSearch(&bad, "Bad"); }).first, 81);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Inode(Path()), inode);
    // Asks the same object that refused the calls, so its document in memory is checked too, not
    // just the file.
    EXPECT_EQ(file->GetSearchNames(), (std::vector<std::string>{"Mine"}));

    // Names are compared exactly.
    file->AddSearch(&s, "mine");
    EXPECT_EQ(file->GetSearchNames(), (std::vector<std::string>{"Mine", "mine"}));
}

TEST_F(SearchFile, RemoveListsAndOtherKinds)
{
    // Mixes in what a reader must step over: comments between searches, inside a search and inside
    // a value, and an element of a kind that Search does not know.
    Write(kHeader + ">\n"
                    "  <!-- searches of the user -->\n"
                    "  <SearchById Name=\"a\" IdFrom=\"1\" IdTo=\"-1\"/>\n"
                    "  <FutureSearch Name=\"later\" Anything=\"x\"/>\n"
                    "  <AdvancedSearch Name=\"b\" InclusionType=\"All\">\n"
                    "    <!-- one condition -->\n"
                    "    <SearchTerm>\n"
                    "      <Category>Technical</Category><Field>MetadataTechnicalWidth</Field>\n"
                    "      <Condition>IsMoreThan</Condition><ValueType>Integer</ValueType>\n"
                    "      <SearchString><!-- pixels -->640</SearchString>\n"
                    "    </SearchTerm>\n"
                    "  </AdvancedSearch>\n"
                    "</Searches>\n");
    auto file = Open();
    // Names come in document order whatever the kind of element, so the unknown kind is listed as
    // well.
    EXPECT_EQ(file->GetSearchNames(), (std::vector<std::string>{"a", "later", "b"}));
    Search s;
    // A search of an unknown kind answers false just like a missing name, and neither call adds a
    // term.
    EXPECT_FALSE(file->GetSearch(&s, "later"));
    EXPECT_FALSE(file->GetSearch(&s, "nothing"));
    EXPECT_TRUE(s.GetTerms().empty());
    ASSERT_TRUE(file->GetSearch(&s, "b"));
    EXPECT_TRUE(s.GetMatchAll());
    ASSERT_EQ(s.GetTerms().size(), 1u);
    // The comment node in front of the digits is not part of the value; "<!-- pixels -->640" gives
    // 640.
    EXPECT_EQ(s.GetTerms()[0].GetIntValue(), 640);

    const ino_t inode = Inode(Path());
    // A name that is not there changes nothing, so the file must not be replaced either.
    EXPECT_FALSE(file->RemoveSearch("nothing"));
    EXPECT_EQ(Inode(Path()), inode);
    EXPECT_TRUE(file->RemoveSearch("a"));
    // Read through a new object: the removal reached the file, and the element of the unknown kind
    // was carried along although it can't be loaded as a Search.
    EXPECT_EQ(Open()->GetSearchNames(), (std::vector<std::string>{"later", "b"}));
}

TEST_F(SearchFile, BadTextsFailTheRead)
{
    const std::string term = "<SearchTerm><Category>Technical</Category><Field>MetadataTechnicalWidth</Field>"
                             "<Condition>%s</Condition><ValueType>%s</ValueType><SearchString>%s</SearchString>"
                             "</SearchTerm>";
    auto make = [&](const char* condition, const char* type, const char* value) {
        std::string t = term;
        // Each pass fills the first "%s" that is left, so the arguments have to come in the order
        // of the placeholders: condition, type, value.
        for (const char* part : {condition, type, value})
            t.replace(t.find("%s"), 2, part);
        return t;
    };
    // One file holds all the faulty searches. Opening it succeeds, and the fault shows only when
    // the search concerned is asked for by name.
    Write(kHeader + ">\n"
                    "  <SearchById Name=\"letters\" IdFrom=\"abc\" IdTo=\"-1\"/>\n"
                    "  <AdvancedSearch Name=\"condition\" InclusionType=\"All\">" +
          make("IsMoreThan", "Integer", "1") + make("Bigger", "Integer", "1") +
          "</AdvancedSearch>\n"
          "  <AdvancedSearch Name=\"fraction\" InclusionType=\"All\">" +
          make("Is", "Integer", "1.5") +
          "</AdvancedSearch>\n"
          "  <AdvancedSearch Name=\"real\" InclusionType=\"All\">" +
          make("Is", "Real", "wide") +
          "</AdvancedSearch>\n"
          "  <AdvancedSearch Name=\"flag\" InclusionType=\"All\">" +
          make("Is", "Boolean", "yes") +
          "</AdvancedSearch>\n"
          "</Searches>\n");
    auto file = Open();
    // Used for two reads in a row. The failed id range leaves it without terms, which makes the
    // count of 1 after the second read meaningful.
    Search s;
    EXPECT_THROW(file->GetSearch(&s, "letters"), QN::BadCast);
    EXPECT_TRUE(s.GetTerms().empty());
    EXPECT_EQ(Failure([&] { file->GetSearch(&s, "condition"); }),
              std::make_pair(81, std::string("Invalid condition type")));
    EXPECT_EQ(s.GetTerms().size(), 1u); // the term read before stays
    // The whole text has to convert: "1.5" is not cut to the integer 1, and "yes" is no boolean.
    for (const char* name : {"fraction", "real", "flag"}) {
        Search t;
        EXPECT_THROW(file->GetSearch(&t, name), QN::BadCast) << name;
    }
}

TEST_F(SearchFile, MissingFileFailsTheLoad)
{
    fs::remove(Path());
    // Declared after the file is gone and before Open, so its first line belongs to the failing
    // load.
    DebugCapture capture;
    EXPECT_EQ(Failure([&] { Open(); }), std::make_pair(1, std::string("Unknown exception!")));
    ASSERT_FALSE(capture.Lines().empty());
    // Looking for the prefix with rfind at position 0 tests the start of the line only; the rest
    // of the message is left open.
    EXPECT_EQ(capture.Lines()[0].rfind("Fatal: ", 0), 0u) << capture.Lines()[0];
}

} // namespace
} // namespace SearchTest
