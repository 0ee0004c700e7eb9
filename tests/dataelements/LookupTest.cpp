/*
 * Checks lookups by key, code, value and locale on a copy of the shipped definitions. A miss for a
 * single object gives a default object that callers recognise by comparing pointers, while a miss
 * for a list gives null. The last test also switches a language flag and watches the active list
 * follow. Expected labels, extensions and locales come from the shipped files, so edits there can
 * make these tests fail.
 */
#include "DataElementFixture.h"

#include "model/exceptions/QNException.h"

using namespace DataElementsTest;

namespace {

class ShippedLookups : public DataElementTest {
protected:
    void SetUp() override { m = Open(ShippedCopy()); }
    // As a member of the derived class the manager is destroyed before the temporary folder in the
    // base, so a save on destruction still finds its directory.
    std::unique_ptr<XercesDataElementManager> m;
};

} // namespace

TEST_F(ShippedLookups, MissesGiveTheDefaultObjects)
{
    LanguageDefinition* language = m->LanguageByLocale("xx");
    EXPECT_EQ(language, m->DefaultLanguage());
    EXPECT_EQ(language->GetLocale(), "xx");
    EXPECT_EQ(language->GetDBCode(), 0);
    EXPECT_FALSE(language->GetUISupport());
    EXPECT_FALSE(language->IsActive());
    EXPECT_EQ(language->GetUILocale(), "xx");
    EXPECT_EQ(m->LanguageByCode(99999), m->DefaultLanguage());

    EXPECT_EQ(m->CountryByIso("XX"), m->DefaultCountry());
    // The key was a number, so "XX" is the default country's own ISO and not an echo of the
    // request.
    EXPECT_EQ(m->CountryByCode(99999)->GetISO(), "XX");
    EXPECT_EQ(m->CountryByCode(99999)->GetDBCode(), 0);

    EnumerationOption* option = m->OptionByValue("MetadataTechnicalFormat", "image/x-no-such-format");
    EXPECT_EQ(option, m->DefaultOption());
    EXPECT_EQ(option->GetType(), "NotSet");
    EXPECT_EQ(option->GetXMLValue(), "NotSet");
    EXPECT_EQ(option->GetLabel(), "MetadataValueOptionNotSet");
    EXPECT_EQ(option->GetDBCode(), 0);
    EXPECT_FALSE(option->GetCanCompress());
    EXPECT_FALSE(option->GetCanSetQuality());
    EXPECT_EQ(option->GetExtension(), "");
    // A field without options answers like a miss.
    EXPECT_EQ(m->OptionByCode("MetadataTechnicalCamera", 0), m->DefaultOption());
    // There is no default list: callers must test for null before they use the result.
    EXPECT_EQ(m->OptionsOfFieldKey("MetadataTechnicalCamera"), nullptr);

    FieldDefinition* field = m->FieldByKey("Technical", "MetadataNoSuchField");
    EXPECT_EQ(field, m->DefaultField());
    EXPECT_EQ(field->GetCategory(), "NotSet");
    EXPECT_TRUE(field->IsField());
    EXPECT_EQ(field->GetFieldType(), "NotSet");
    // The default field has code -1, whereas the default language, country and option have 0.
    EXPECT_EQ(field->GetDBCode(), -1);
    EXPECT_EQ(field->GetDBColumn(), "");
    EXPECT_FALSE(field->IsActive() || field->IsView() || field->IsSearch() || field->GetExport());
    EXPECT_EQ(m->FieldByKey("NoSuchCategory", "MetadataTechnicalId"), m->DefaultField());
    // A field is found under its own category only.
    EXPECT_EQ(m->FieldByKey("General", "MetadataTechnicalId"), m->DefaultField());

    FieldDefinition* category = m->CategoryByName("NoSuchCategory");
    EXPECT_EQ(category, m->DefaultCategory());
    EXPECT_FALSE(category->IsField());
    EXPECT_EQ(category->GetCategory(), "NotSet");
    EXPECT_EQ(m->FieldsOfCategoryName("NoSuchCategory"), nullptr);
}

TEST_F(ShippedLookups, FindsByKeyCodeValueAndLocale)
{
    FieldDefinition* technical = m->CategoryByName("Technical");
    // A miss would not be null, so the check compares with the default category.
    ASSERT_NE(technical, m->DefaultCategory());
    FieldDefinition* id = m->FieldByKey("Technical", "MetadataTechnicalId");
    EXPECT_EQ(id->GetCategory(), "Technical");
    EXPECT_EQ(id->GetFieldType(), "Integer");
    EXPECT_EQ(id->GetDBColumn(), "imageId");
    EXPECT_EQ(m->FieldOfCategoryByKey(technical, "MetadataTechnicalId"), id);

    EnumerationOption* jpeg = m->OptionByValue("MetadataTechnicalFormat", "image/jpeg");
    EXPECT_EQ(jpeg->GetExtension(), "jpg");
    // The further extensions come back as one string, with the semicolons left in.
    EXPECT_EQ(jpeg->GetExtraData(), "jpeg;jpe;jfif");
    EXPECT_TRUE(jpeg->GetCanSetQuality());
    EXPECT_EQ(m->OptionByCode("MetadataTechnicalFormat", jpeg->GetDBCode()), jpeg);
    EXPECT_EQ(m->OptionOfFieldByCode(m->FieldByKey("Technical", "MetadataTechnicalFormat"),
                                     jpeg->GetDBCode()),
              jpeg);
    // The not-set option of a list is the file's own, not the default object.
    EnumerationOption* notSet = m->OptionByCode("MetadataTechnicalFormat", 0);
    EXPECT_NE(notSet, m->DefaultOption());
    // The file's entry reads "Not set" with a space and the default object "NotSet". Both have
    // code 0, so the code alone cannot reveal a miss.
    EXPECT_EQ(notSet->GetXMLValue(), "Not set");

    LanguageDefinition* english = m->LanguageByLocale("en");
    EXPECT_EQ(english->GetLabelText(), "English");
    EXPECT_TRUE(english->IsActive());
    EXPECT_TRUE(english->GetUISupport());
    EXPECT_EQ(m->LanguageByCode(english->GetDBCode()), english);

    CountryDefinition* germany = m->CountryByIso("DE");
    EXPECT_EQ(germany->GetLabelText(), "Germany");
    EXPECT_EQ(m->CountryByCode(germany->GetDBCode()), germany);

    // The DBCode-0 entries have keys of their own.
    EXPECT_NE(m->LanguageByCode(0), m->DefaultLanguage());
    EXPECT_NE(m->CountryByCode(0), m->DefaultCountry());
}

TEST_F(ShippedLookups, ActiveLanguagesFollowTheFlags)
{
    // Later counts are compared with this one, which keeps the test independent of how many
    // languages ship as active.
    const int before = m->ActiveLanguageCount();
    EXPECT_EQ(static_cast<int>(m->ActiveLanguages().size()), before);
    LanguageDefinition* french = m->LanguageByLocale("fr");
    // French must start inactive, or switching it on would not raise the count by one.
    ASSERT_FALSE(french->IsActive());

    french->SetActive(true);
    // The setter is called on the language alone, yet the manager knows that it has something to
    // save.
    EXPECT_TRUE(m->IsModified());
    EXPECT_EQ(m->ActiveLanguageCount(), before + 1);
    const auto& active = m->ActiveLanguages();
    // This must hold before the order is compared: if French were missing, its position would be
    // the end and any earlier entry would pass.
    EXPECT_NE(std::find(active.begin(), active.end(), french), active.end());
    // File order is kept: English ("en") comes before French ("fr").
    EXPECT_LT(std::find(active.begin(), active.end(), m->LanguageByLocale("en")),
              std::find(active.begin(), active.end(), french));

    french->SetActive(false);
    EXPECT_EQ(m->ActiveLanguageCount(), before);
}
