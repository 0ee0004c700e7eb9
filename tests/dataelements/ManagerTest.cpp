/*
 * Follows a definitions file through loading, flag changes, saving, adding entries and use by the
 * process-wide manager. Flag changes stay pending in a manager until it is destroyed or an entry
 * is added, so the save tests close one manager and read the file back with a second. AddLanguage
 * and AddCountry write at once. Parsing rules are tested on small hand-made files, the rest mainly
 * on copies of the shipped one.
 */
#include "DataElementFixture.h"

#include "model/exceptions/QNException.h"

using namespace DataElementsTest;

namespace {

// Builds one Entry element as text. Nothing is escaped, so the values must already be valid in
// XML, and "more" has to hold complete attributes.
std::string Entry(const std::string& type, const std::string& category, const std::string& label,
                  const std::string& more = "")
{
    return "<Entry Type=\"" + type + "\" Category=\"" + category + "\" Label=\"" + label + "\" " +
           more + "/>";
}

// The code of the exception that loading the file raises, 0 when it loads.
int CodeOfLoad(const fs::path& p)
{
    try {
        // Loading happens in the constructor. A manager that loads is destroyed at the end of the
        // try block, before 0 is returned.
        XercesDataElementManager m(p.string());
    } catch (const QNException& e) {
        return e.GetCode();
    }
    return 0;
}

} // namespace

using Manager = DataElementTest;

TEST_F(Manager, EveryTypeButFieldMakesACategory)
{
    auto m = Open(WriteDefinitions(
        Entry("Field", "Early", "MetadataEarlyText", "FieldType=\"String\"") +
        Entry("Category", "Early", "MetadataCategoryEarly") +
        Entry("Group", "Grouped", "MetadataCategoryGrouped") +
        Entry("field", "Lower", "MetadataCategoryLower") +
        Entry("Field", "Orphan", "MetadataOrphanText")));

    // Of the five entries only the two typed exactly "Field" make no category. The comparison is
    // case-sensitive, so "field" counts as a category like "Group" does.
    ASSERT_EQ(m->Definitions().size(), 3u);
    for (const char* name : {"Early", "Grouped", "Lower"}) {
        FieldDefinition* c = m->CategoryByName(name);
        EXPECT_NE(c, m->DefaultCategory()) << name;
        EXPECT_FALSE(c->IsField()) << name;
    }
    // A field may stand before its category; one without a category entry is still found.
    EXPECT_TRUE(m->FieldByKey("Early", "MetadataEarlyText")->IsField());
    // Fatal on null, because the next line dereferences the list.
    ASSERT_NE(m->FieldsOfCategoryName("Orphan"), nullptr);
    EXPECT_EQ(m->FieldsOfCategoryName("Orphan")->size(), 1u);
    EXPECT_EQ(m->FieldsOfCategory(m->CategoryByName("Early"))->front()->GetLabel(), "MetadataEarlyText");
}

TEST_F(Manager, ReadsFlagsCodesAndLabels)
{
    // The input mixes the spellings "1" and "true" for set flags, and has "0", empty and absent
    // attributes, so that each reading rule shows in the expectations below.
    auto m = Open(WriteDefinitions(
        Entry("Category", "General", "MetadataCategoryGeneral", "Active=\"1\" View=\"true\" DBCode=\"\"") +
        Entry("Field", "General", "MetadataGeneralLight",
              "Active=\"0\" Search=\"1\" Export=\"true\" DBCode=\"7\" DBColumn=\"lightLabel\" "
              "FieldType=\"Enumeration\"") +
        Entry("Field", "General", "MetadataNoLabelAnywhere"),
        "<Language DBCode=\"3\" Locale=\"la\" UILocale=\"\" Active=\"true\"/>"
        "<Language DBCode=\"4\" Locale=\"de\" UILocale=\"de_CH\" UISupport=\"1\"/>"
        "<Language DBCode=\"5\" Locale=\"de\"/>",
        "<Country DBCode=\"1\" ISO=\"DE\"/>",
        "<Option Type=\"MetadataGeneralLight\" DBCode=\"2\" XMLValue=\"Day\" Label=\"MetadataGeneralLightDay\" "
        "CanCompress=\"1\" Extension=\"x\" ExtraData=\"y;z\"/>"));

    FieldDefinition* general = m->CategoryByName("General");
    EXPECT_TRUE(general->IsActive());
    EXPECT_TRUE(general->IsView());
    EXPECT_FALSE(general->IsSearch()); // absent
    // An empty DBCode reads as -1 and does not fail the load, unlike text that is no number.
    EXPECT_EQ(general->GetDBCode(), -1);
    EXPECT_EQ(general->GetLabelText(), "General");

    FieldDefinition* light = m->FieldByKey("General", "MetadataGeneralLight");
    EXPECT_FALSE(light->IsActive());
    EXPECT_TRUE(light->IsSearch());
    EXPECT_TRUE(light->GetExport());
    EXPECT_EQ(light->GetDBCode(), 7);
    EXPECT_EQ(light->GetDBColumn(), "lightLabel");
    EXPECT_EQ(light->GetFieldType(), "Enumeration");
    EXPECT_EQ(light->GetLabelText(), "Light");
    // No label: the key is shown.
    EXPECT_EQ(m->FieldByKey("General", "MetadataNoLabelAnywhere")->GetLabelText(), "MetadataNoLabelAnywhere");

    LanguageDefinition* latin = m->LanguageByLocale("la");
    // An empty UILocale falls back to the locale itself, here "la".
    EXPECT_EQ(latin->GetUILocale(), "la");
    EXPECT_TRUE(latin->IsActive());
    LanguageDefinition* german = m->LanguageByLocale("de");
    EXPECT_EQ(german->GetDBCode(), 4); // the first of two with that locale
    EXPECT_EQ(german->GetUILocale(), "de_CH");
    EXPECT_TRUE(german->GetUISupport());
    // The second "de" stays in the list although the lookup by locale does not return it.
    EXPECT_EQ(m->Languages().size(), 3u);
    // Only "la" carries an Active attribute; an absent one means inactive.
    EXPECT_EQ(m->ActiveLanguageCount(), 1);

    EnumerationOption* day = m->OptionByValue("MetadataGeneralLight", "Day");
    EXPECT_EQ(day->GetDBCode(), 2);
    EXPECT_TRUE(day->GetCanCompress());
    EXPECT_FALSE(day->GetCanSetQuality());
    EXPECT_EQ(day->GetExtension(), "x");
    EXPECT_EQ(day->GetExtraData(), "y;z");
    EXPECT_EQ(day->GetLabelText(), "Daylight");
    EXPECT_EQ(m->OptionsOfField(light)->size(), 1u);
    EXPECT_EQ(m->Countries().size(), 1u);
}

TEST_F(Manager, BadFilesFailTheLoad)
{
    // Missing file, malformed file, a code that is no number, an unknown section.
    EXPECT_EQ(CodeOfLoad(m_dir / "Missing.xml"), 1);
    // This call also puts the grammar beside the file. The content is then replaced by a root
    // element that is never closed, so the parse itself fails.
    const fs::path p = WriteDefinitions("");
    QNTest::WriteFile(p, "<DataElements>");
    EXPECT_EQ(CodeOfLoad(p), 1);
    EXPECT_EQ(CodeOfLoad(WriteDefinitions("", "<Language DBCode=\"x1\" Locale=\"de\"/>")), 1);
    EXPECT_EQ(CodeOfLoad(WriteDefinitions(Entry("Field", "A", "B", "DBCode=\"abc\""))), 1);
}

TEST_F(Manager, WritesTheFileOnlyWhenAFlagChanged)
{
    const fs::path p = ShippedCopy();
    const std::string original = QNTest::ReadFile(p);
    {
        // Lookups and the list of active languages must not mark the manager as modified;
        // otherwise closing this block would rewrite the file.
        auto m = Open(p);
        m->FieldByKey("Technical", "MetadataTechnicalId");
        m->ActiveLanguages();
    }
    EXPECT_EQ(QNTest::ReadFile(p), original);

    {
        // The block ends the manager's life, and its destruction writes the changes. The file may
        // be compared only after that.
        auto m = Open(p);
        FieldDefinition* camera = m->FieldByKey("Technical", "MetadataTechnicalCamera");
        // The flag has to be set beforehand, or clearing it would be no change.
        ASSERT_TRUE(camera->IsSearch());
        camera->SetSearch(false);
        EXPECT_TRUE(m->IsModified());
        m->CategoryByName("Limit")->SetActive(false);
        m->LanguageByLocale("fr")->SetActive(true);
    }
    EXPECT_NE(QNTest::ReadFile(p), original);
    auto m = Open(p);
    // Applying the flags while loading does not count as a modification.
    EXPECT_FALSE(m->IsModified());
    EXPECT_FALSE(m->FieldByKey("Technical", "MetadataTechnicalCamera")->IsSearch());
    // Only Search was cleared, so the other flags of the same entry must survive the save.
    EXPECT_TRUE(m->FieldByKey("Technical", "MetadataTechnicalCamera")->IsActive());
    EXPECT_FALSE(m->CategoryByName("Limit")->IsActive());
    EXPECT_TRUE(m->LanguageByLocale("fr")->IsActive());
    EXPECT_TRUE(m->LanguageByLocale("en")->IsActive());
    // View and the other attributes are left as they were.
    EXPECT_TRUE(m->FieldByKey("Technical", "MetadataTechnicalCamera")->IsView());
    EXPECT_EQ(m->OptionByValue("MetadataTechnicalFormat", "image/png")->GetExtension(), "png");
}

TEST_F(Manager, SaveKeepsTheFlagsOfEveryEntryWhateverItsType)
{
    // The two "Plain" fields share category and label, and the two languages share a locale, but
    // their flags differ. A save that found entries by key would give both of a pair the same
    // flags.
    const fs::path p = WriteDefinitions(
        Entry("Group", "Grouped", "MetadataCategoryGrouped", "Active=\"true\" Search=\"true\" Export=\"true\"") +
        Entry("Category", "Plain", "MetadataCategoryPlain", "Active=\"true\" Export=\"1\"") +
        Entry("Field", "Plain", "MetadataPlainText", "Active=\"true\" Search=\"true\"") +
        Entry("Field", "Plain", "MetadataPlainText", "Active=\"false\" Export=\"true\""),
        "<Language DBCode=\"1\" Locale=\"de\" Active=\"true\"/><Language DBCode=\"2\" Locale=\"de\"/>");
    {
        auto m = Open(p);
        // Forces a save with no flag changed, so the file read back must hold the flags as they
        // were loaded.
        m->SetModified();
    }
    auto m = Open(p);
    FieldDefinition* grouped = m->CategoryByName("Grouped");
    EXPECT_TRUE(grouped->IsActive());
    EXPECT_TRUE(grouped->IsSearch());
    EXPECT_TRUE(grouped->GetExport());
    EXPECT_TRUE(m->CategoryByName("Plain")->GetExport());
    const auto* fields = m->FieldsOfCategoryName("Plain");
    // Both entries with the same key are kept, in file order, which the index checks below rely
    // on.
    ASSERT_EQ(fields->size(), 2u);
    EXPECT_TRUE((*fields)[0]->IsActive());
    EXPECT_TRUE((*fields)[0]->IsSearch());
    EXPECT_FALSE((*fields)[1]->IsActive());
    EXPECT_TRUE((*fields)[1]->GetExport());
    EXPECT_TRUE(m->Languages()[0]->IsActive());
    EXPECT_FALSE(m->Languages()[1]->IsActive());
}

TEST_F(Manager, AddLanguageWritesAtOnceAndRefusesTakenLocalesAndCodes)
{
    const fs::path p = ShippedCopy();
    auto m = Open(p);
    const size_t languages = m->Languages().size();
    const int active = m->ActiveLanguageCount();
    // The shipped file must not have "la" yet, or the add below would be refused.
    ASSERT_EQ(m->LanguageByLocale("la"), m->DefaultLanguage());

    // The last argument is the UISupport flag. The new language starts inactive whatever is passed
    // here, as the written text and the second add show.
    EXPECT_TRUE(m->AddLanguage(142, "la", false));
    const std::string written = QNTest::ReadFile(p);
    // Matches the element literally, so a different attribute order or spelling of the flags fails
    // here.
    const size_t at = written.find("<Language Active=\"false\" DBCode=\"142\" Locale=\"la\" UISupport=\"false\"/>");
    ASSERT_NE(at, std::string::npos);
    // If "zu" were absent, find would give npos, which is not below the position, and the check
    // would fail.
    EXPECT_LT(written.find("Locale=\"zu\""), at);       // appended last
    EXPECT_LT(at, written.find("</Languages>"));
    // The add has already been saved, so nothing is left to write on destruction.
    EXPECT_FALSE(m->IsModified());
    LanguageDefinition* latin = m->LanguageByLocale("la");
    EXPECT_EQ(latin->GetDBCode(), 142);
    EXPECT_FALSE(latin->IsActive());
    EXPECT_EQ(m->Languages().size(), languages + 1);
    EXPECT_EQ(m->ActiveLanguageCount(), active);

    // Refused: the locale exists, the code exists, an empty locale; the file stays as it is.
    EXPECT_FALSE(m->AddLanguage(142, "la", false));
    // Code 500 is free, so the locale alone causes the refusal. The next line is the reverse: "qq"
    // is free and the code of English is taken.
    EXPECT_FALSE(m->AddLanguage(500, "la", true));
    EXPECT_FALSE(m->AddLanguage(m->LanguageByLocale("en")->GetDBCode(), "qq", false));
    EXPECT_FALSE(m->AddLanguage(501, "", false));
    EXPECT_EQ(QNTest::ReadFile(p), written);
    EXPECT_EQ(m->Languages().size(), languages + 1);

    // A flag change made before the add is written with it; the file still loads.
    m->LanguageByLocale("it")->SetActive(true);
    // "qq" was refused earlier for its code and is accepted now, so a refused add leaves no trace
    // of the locale.
    EXPECT_TRUE(m->AddLanguage(600, "qq", true));
    // Destroys the first manager before the file is opened again, so that two managers never work
    // on it together.
    m.reset();
    auto again = Open(p);
    EXPECT_EQ(again->LanguageByLocale("la")->GetDBCode(), 142);
    EXPECT_TRUE(again->LanguageByLocale("qq")->GetUISupport());
    EXPECT_TRUE(again->LanguageByLocale("it")->IsActive());
}

TEST_F(Manager, AddCountryWritesAtOnceAndRefusesTakenCodes)
{
    const fs::path p = ShippedCopy();
    auto m = Open(p);
    // Both the ISO and the code must be free at the start, or the add below would prove nothing.
    ASSERT_EQ(m->CountryByIso("--"), m->DefaultCountry());
    ASSERT_EQ(m->CountryByCode(240), m->DefaultCountry());

    EXPECT_TRUE(m->AddCountry(240, "--"));
    const std::string written = QNTest::ReadFile(p);
    const size_t at = written.find("<Country DBCode=\"240\" ISO=\"--\"/>");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(written.find("ISO=\"ZW\""), at);
    EXPECT_EQ(m->CountryByIso("--")->GetDBCode(), 240);
    EXPECT_EQ(m->CountryByCode(240)->GetISO(), "--");

    // Each refusal has one cause: a taken code, a taken ISO, then an empty ISO with a free code.
    EXPECT_FALSE(m->AddCountry(240, "QQ"));
    EXPECT_FALSE(m->AddCountry(700, "--"));
    EXPECT_FALSE(m->AddCountry(701, ""));
    EXPECT_EQ(QNTest::ReadFile(p), written);
    m.reset();
    // The temporary manager lives until the end of the full expression, so the country it owns is
    // still valid when its code is read.
    EXPECT_EQ(Open(p)->CountryByIso("--")->GetDBCode(), 240);
}

TEST_F(Manager, ProcessWideManagerLoadsFromTheWorkingFolderAndRetriesAfterAFailure)
{
    // The working folder is now this test's own, which holds no definitions yet.
    QNTest::ScopedCwd cwd(m_dir.Path());
    // Drops a manager that earlier code may have loaded; Instance would return that one and not
    // try to load.
    XercesDataElementManager::ResetInstance();
    try {
        XercesDataElementManager::Instance();
        // Not fatal, so the retry below is still tested.
        ADD_FAILURE() << "a missing file must fail the load";
    } catch (const QNException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    // The file appears only after the failed attempt. The next Instance call must load afresh, so
    // the failure may not be remembered.
    ShippedCopy();
    XercesDataElementManager& m = XercesDataElementManager::Instance();
    EXPECT_EQ(&m, &XercesDataElementManager::Instance());
    EXPECT_NE(m.CategoryByName("Usage"), m.DefaultCategory());
    // Leaves no manager bound to this test's temporary folder for later tests. The reference m
    // must not be used after this.
    XercesDataElementManager::ResetInstance();
}
