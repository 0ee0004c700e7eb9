// Consistency of the shipped QNDataElements.xml with the labels, the catalogue schema and the
// keys that the program looks up.

#include "DataElementFixture.h"

#include "xml/XercesLabelFile.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace DataElementsTest;

namespace {

// Checks the shipped data element file against what depends on it: the names and keys the program
// asks for, the English labels, and the columns of the catalogue schema. SetUp opens a fresh
// manager on a copy for every test, so entries added in one test do not show up in another. A
// lookup that finds nothing yields the manager's default object, so the tests detect a missing
// entry by comparing with that default. The remaining tests walk the tree from categories to
// fields to options. The schema test parses the SQL with SchemaColumns and looks up each field's
// column there.
class ShippedFile : public DataElementTest {
protected:
    void SetUp() override { m = Open(ShippedCopy()); }
    std::unique_ptr<XercesDataElementManager> m;
};

// Table name -> column names, read from the CREATE TABLE statements of the schema.
std::map<std::string, std::set<std::string>> SchemaColumns(const std::string& sql)
{
    // Works line by line on the first three words only, so the schema has to keep one column per
    // line and a space between the table name and its opening bracket. "CREATE TABLE QNImage ("
    // opens the table QNImage, whereas "QNImage(" would be stored with the bracket as part of the
    // name.
    std::map<std::string, std::set<std::string>> tables;
    std::istringstream in(sql);
    std::string line, table;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (first == "CREATE" && second == "TABLE") {
            table = third;
            // Indexing alone creates the entry, so a table is known even before its first column
            // is read.
            tables[table];
        } else if (!table.empty()) {
            // A line whose first word begins with a bracket ends the table. Until the next CREATE
            // TABLE the name stays empty and lines are ignored, which keeps index and insert
            // statements out of the column sets.
            if (first.rfind(")", 0) == 0)
                table.clear();
            else if (!first.empty() && first.rfind("--", 0) != 0 && first != "PRIMARY" &&
                     first != "UNIQUE")
                tables[table].insert(first);
        }
    }
    return tables;
}

} // namespace

TEST_F(ShippedFile, HoldsTheCategoriesAndFieldsTheProgramLooksUp)
{
    // CategoryByName answers an unknown name with the default category, so being different from it
    // is the proof that the entry exists.
    for (const char* name : {"Technical", "General", "Person", "Event", "Location", "Other", "Comment",
                             "Author", "Distributor", "Group", "Limit", "Usage", "Element"})
        EXPECT_NE(m->CategoryByName(name), m->DefaultCategory()) << name;

    // Keys are grouped by category because FieldByKey takes both: a field that moved to another
    // category fails here even if its key is unchanged.
    const std::pair<const char*, std::vector<const char*>> keys[] = {
        {"Technical", {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalWidth",
                       "MetadataTechnicalHeight", "MetadataTechnicalFormat", "MetadataTechnicalSource",
                       "MetadataTechnicalCamera", "MetadataTechnicalScanner", "MetadataTechnicalProgram",
                       "MetadataTechnicalPriorMedium", "MetadataTechnicalPriorSize",
                       "MetadataTechnicalPriorFilename", "MetadataTechnicalColorDepth",
                       "MetadataTechnicalColorSpace"}},
        {"General", {"MetadataGeneralLight", "MetadataGeneralSeason", "MetadataGeneralColor",
                     "MetadataGeneralTexture", "MetadataGeneralCreationCountry", "MetadataGeneralLatitude",
                     "MetadataGeneralLongitude", "MetadataGeneralAltitude", "MetadataGeneralDirection",
                     "MetadataGeneralIncline", "MetadataGeneralCreationDate", "MetadataGeneralCreationTime",
                     "MetadataGeneralCataloguingComplete"}},
        {"Group", {"MetadataGroupName", "MetadataGroupDescription", "MetadataGroupDummy"}},
        {"Person", {"MetadataPersonLanguage", "MetadataPersonTitle", "MetadataPersonName",
                    "MetadataPersonSeen", "MetadataPersonUnseen"}},
        {"Event", {"MetadataEventLanguage", "MetadataEventSeen", "MetadataEventUnseen"}},
        {"Location", {"MetadataLocationLanguage", "MetadataLocationSeen", "MetadataLocationUnseen"}},
        {"Other", {"MetadataOtherLanguage", "MetadataOtherSeen", "MetadataOtherUnseen"}},
        {"Comment", {"MetadataCommentLanguage", "MetadataCommentCommentText"}},
        {"Author", {"MetadataAuthorName", "MetadataAuthorTitle", "MetadataAuthorEmail", "MetadataAuthorURL",
                    "MetadataAuthorPhone", "MetadataAuthorStreet1", "MetadataAuthorStreet2",
                    "MetadataAuthorPostcode", "MetadataAuthorCity", "MetadataAuthorState",
                    "MetadataAuthorCountry", "MetadataAuthorLanguage"}},
        {"Distributor", {"MetadataDistributorName", "MetadataDistributorContactPerson",
                         "MetadataDistributorContactEmail", "MetadataDistributorContactPhone",
                         "MetadataDistributorURL", "MetadataDistributorStreet1", "MetadataDistributorStreet2",
                         "MetadataDistributorPostcode", "MetadataDistributorCity", "MetadataDistributorState",
                         "MetadataDistributorCountry", "MetadataDistributorLanguage"}},
        {"Limit", {"MetadataLimitStartDate", "MetadataLimitStopDate", "MetadataLimitType",
                   "MetadataLimitDescription", "MetadataLimitAmount"}},
        {"Usage", {"MetadataUsageUser", "MetadataUsageUsageDate", "MetadataUsageUsageTime",
                   "MetadataUsageMedia", "MetadataUsageMethod", "MetadataUsageAmount"}},
    };
    for (const auto& [category, fields] : keys)
        for (const char* key : fields)
            EXPECT_NE(m->FieldByKey(category, key), m->DefaultField()) << category << " " << key;

    // The search by group and the prior-file-name search need these settings.
    EXPECT_EQ(m->FieldByKey("Group", "MetadataGroupName")->GetFieldType(), "Group");
    EXPECT_TRUE(m->FieldByKey("Technical", "MetadataTechnicalPriorFilename")->IsSearch());
    // Element categories carry the element kind codes.
    const char* kinds[] = {"Person", "Event", "Location", "Other", "Comment"};
    // The position in the array is the expected code, from Person = 0 to Comment = 4, so the order
    // of the names must not be changed.
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(m->CategoryByName(kinds[kind])->GetDBCode(), kind) << kinds[kind];
}

TEST_F(ShippedFile, EveryEntryHasAnEnglishLabel)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    // The check stops the test here if another locale is loaded, since the results below would
    // then say nothing about the English labels.
    ASSERT_EQ(labels.GetLocale(), "en");
    // A key that comes back unchanged counts as having no label. A label whose text equals its key
    // would therefore be reported as missing too.
    auto labelled = [&](const std::string& key) { return labels.GetLabel(key) != key; };
    for (FieldDefinition* c : m->Definitions()) {
        EXPECT_TRUE(labelled(c->GetLabel())) << c->GetLabel();
        // The list is null for a category without fields, which is allowed here; only the
        // category's own label is checked then.
        const auto* fields = m->FieldsOfCategory(c);
        if (!fields)
            continue;
        for (FieldDefinition* f : *fields) {
            EXPECT_TRUE(labelled(f->GetLabel())) << f->GetLabel();
            if (const auto* options = m->OptionsOfField(f)) {
                for (EnumerationOption* o : *options)
                    EXPECT_TRUE(labelled(o->GetLabel())) << o->GetLabel();
            }
        }
    }
    // Latin and the non-national country come with the data upgrade at the first start; their
    // labels must be there before that.
    m->AddLanguage(142, "la", false);
    m->AddCountry(240, "--");
    // Both additions have to come before these loops, so that the loops cover the two new entries
    // along with those from the file.
    for (LanguageDefinition* l : m->Languages())
        EXPECT_TRUE(labelled(l->GetLocale())) << l->GetLocale();
    for (CountryDefinition* c : m->Countries())
        EXPECT_TRUE(labelled(c->GetISO())) << c->GetISO();
}

TEST_F(ShippedFile, CodesAndKeysAreUniqueAndTypesKnown)
{
    const std::set<std::string> types = {"String", "Integer", "Real", "Date", "Time", "Enumeration",
                                         "Language", "Country", "Group", "Boolean"};
    std::set<std::string> categories;
    for (FieldDefinition* c : m->Definitions()) {
        // The second member of insert's result is false when the value was already in the set, so
        // each duplicate is reported at its second occurrence. All uniqueness checks in this test
        // work this way.
        EXPECT_TRUE(categories.insert(c->GetCategory()).second) << c->GetCategory();
        const auto* fields = m->FieldsOfCategory(c);
        if (!fields)
            continue;
        // The set starts empty for each category: a key must be unique within its category, but
        // may occur again in another one.
        std::set<std::string> keys;
        for (FieldDefinition* f : *fields) {
            EXPECT_TRUE(keys.insert(f->GetLabel()).second) << f->GetLabel();
            EXPECT_EQ(types.count(f->GetFieldType()), 1u) << f->GetLabel();
            const auto* options = m->OptionsOfField(f);
            // Only enumerations may carry options, and for the other types the list has to be
            // null, not merely empty.
            if (f->GetFieldType() != "Enumeration") {
                EXPECT_EQ(options, nullptr) << f->GetLabel();
                continue;
            }
            // An assertion rather than an expectation, because the loop below dereferences the
            // pointer.
            ASSERT_NE(options, nullptr) << f->GetLabel();
            // Codes and values are compared within one field only, so different fields can each
            // have their own code 0.
            std::set<int> codes;
            std::set<std::string> values;
            for (EnumerationOption* o : *options) {
                EXPECT_TRUE(codes.insert(o->GetDBCode()).second) << f->GetLabel() << " " << o->GetDBCode();
                EXPECT_TRUE(values.insert(o->GetXMLValue()).second) << f->GetLabel() << " " << o->GetXMLValue();
            }
            EXPECT_EQ(codes.count(0), 1u) << f->GetLabel() << " has no DBCode-0 option";
        }
    }

    std::set<int> languageCodes;
    std::set<std::string> locales;
    for (LanguageDefinition* l : m->Languages()) {
        EXPECT_TRUE(languageCodes.insert(l->GetDBCode()).second) << l->GetDBCode();
        EXPECT_TRUE(locales.insert(l->GetLocale()).second) << l->GetLocale();
    }
    std::set<int> countryCodes;
    std::set<std::string> isos;
    for (CountryDefinition* c : m->Countries()) {
        EXPECT_TRUE(countryCodes.insert(c->GetDBCode()).second) << c->GetDBCode();
        EXPECT_TRUE(isos.insert(c->GetISO()).second) << c->GetISO();
    }
    // ISO 639-1 and 3166-1 with a not-set entry of their own; Latin and the non-national country
    // are left to the data upgrade, which refuses taken codes.
    EXPECT_EQ(m->Languages().size(), 184u);
    EXPECT_EQ(m->Countries().size(), 250u);
    // Each count on a set is 0 or 1, so the sum is 2 only if both the languages and the countries
    // have an entry with code 0.
    EXPECT_EQ(languageCodes.count(0) + countryCodes.count(0), 2u);
    for (const char* key : {"xx", "la"})
        EXPECT_EQ(locales.count(key), 0u) << key;
    for (const char* key : {"XX", "--"})
        EXPECT_EQ(isos.count(key), 0u) << key;
    // These are the codes under which the label test adds Latin and the non-national country; the
    // file must leave both free.
    EXPECT_EQ(languageCodes.count(142), 0u);
    EXPECT_EQ(countryCodes.count(240), 0u);
    EXPECT_TRUE(m->LanguageByLocale("en")->IsActive());
    EXPECT_TRUE(m->LanguageByLocale("en")->GetUISupport());
}

TEST_F(ShippedFile, ValuesAndExtensionsTheProgramLooksFor)
{
    const std::pair<const char*, std::vector<const char*>> values[] = {
        {"MetadataTechnicalFormat", {"Not set", "image/png", "image/jpeg", "image/bmp", "image/tiff", "wmf"}},
        {"MetadataGeneralLight", {"Not set", "Day", "Artificial", "Not obvious"}},
        {"MetadataTechnicalColorSpace", {"RGB", "Other"}},
        {"MetadataTechnicalSource", {"Digital camera"}},
    };
    // OptionByValue gives the default option for an unknown value, so a renamed value shows up
    // here as equality.
    for (const auto& [key, list] : values)
        for (const char* value : list)
            EXPECT_NE(m->OptionByValue(key, value), m->DefaultOption()) << key << " " << value;

    // Each extension a user's files carry belongs to exactly one format.
    const auto* formats = m->OptionsOfFieldKey("MetadataTechnicalFormat");
    ASSERT_NE(formats, nullptr);
    for (const std::string ext : {"jpg", "jpeg", "jpe", "png", "bmp", "tif", "tiff", "wmf"}) {
        int owners = 0;
        for (EnumerationOption* o : *formats) {
            // Semicolons around and between the parts make the search match whole extensions. With
            // "tif" and "tiff" the string is ";tif;tiff;", which contains ";tif;" and ";tiff;"
            // once each; without the separators "jpe" would also be found inside "jpeg".
            std::string parts = ";" + o->GetExtension() + ";" + o->GetExtraData() + ";";
            // An option counts once however often it names the extension, so owners is the number
            // of formats that claim it: 0 means no format, 2 an ambiguous one.
            if (parts.find(";" + ext + ";") != std::string::npos)
                ++owners;
        }
        EXPECT_EQ(owners, 1) << ext;
    }
    EXPECT_TRUE(m->OptionByValue("MetadataTechnicalFormat", "image/png")->GetCanCompress());
    EXPECT_TRUE(m->OptionByValue("MetadataTechnicalFormat", "image/jpeg")->GetCanSetQuality());
    EXPECT_EQ(m->OptionByCode("MetadataTechnicalFormat", 0)->GetExtension(), "");
}

TEST_F(ShippedFile, EveryColumnIsAColumnOfItsCategorysTable)
{
    const fs::path schema = QNTest::SourceDir() / "data" / "catalogue.sql";
    // The skip leaves the test at once, so a missing schema is reported as skipped and not as a
    // failure for every column.
    if (!fs::exists(schema))
        GTEST_SKIP() << "data/catalogue.sql is not there yet";
    const auto tables = SchemaColumns(QNTest::ReadFile(schema));
    // Technical and General share one table. A category needs an entry here only if at least one
    // of its fields names a column.
    const std::map<std::string, std::string> tableOf = {
        {"Technical", "QNImage"},        {"General", "QNImage"},          {"Group", "QNGroup"},
        {"Person", "QNPersonElement"},   {"Event", "QNEventElement"},     {"Location", "QNLocationElement"},
        {"Other", "QNOtherElement"},     {"Comment", "QNCommentElement"}, {"Author", "QNAuthor"},
        {"Distributor", "QNCompany"},    {"Limit", "QNLimit"},            {"Usage", "QNUsage"},
    };
    int checked = 0;
    for (FieldDefinition* c : m->Definitions()) {
        const auto* fields = m->FieldsOfCategory(c);
        if (!fields)
            continue;
        for (FieldDefinition* f : *fields) {
            // An empty column name marks a field that is not compared with the schema, and it does
            // not count as checked.
            if (f->GetDBColumn().empty())
                continue;
            auto table = tableOf.find(c->GetCategory());
            // Both lookups are assertions because the iterators are dereferenced right after them;
            // going on with an end iterator would be undefined.
            ASSERT_NE(table, tableOf.end()) << c->GetCategory() << " has a column but no table";
            auto columns = tables.find(table->second);
            ASSERT_NE(columns, tables.end()) << table->second;
            // The comparison is exact, including upper and lower case, so the spelling in the file
            // must be that of the schema.
            EXPECT_EQ(columns->second.count(f->GetDBColumn()), 1u)
                << f->GetLabel() << ": " << table->second << "." << f->GetDBColumn();
            ++checked;
        }
    }
    // Guards against passing without checking anything: if the columns were no longer read, the
    // loops would skip every field and report no error.
    EXPECT_GT(checked, 50);
}
