#ifndef QN_TESTS_ELEMENTS_ELEMENTSFIXTURE_H
#define QN_TESTS_ELEMENTS_ELEMENTSFIXTURE_H

// The metadata fixture with the catalogue of three pictures connected, the collections file
// loaded afresh from the working folder, and helpers for languages and stored elements.

#include "metadata/MetadataFixture.h"

#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesElementFile.h"
#include "elements/QNAddElementDialog.h"

namespace QNElementsTest {

using namespace QNMetadataTest;

class ElementsFixture : public MetadataFixture {
protected:
    void SetUp() override
    {
        MetadataFixture::SetUp();
        XercesElementFile::ResetInstance();
        FillAndConnect();
    }
    void TearDown() override
    {
        QNAddElementDialog::SetRunner({});
        MetadataFixture::TearDown();
        XercesElementFile::ResetInstance();
    }

    static LanguageDefinition* Language(const char* locale)
    {
        return XercesDataElementManager::Instance().LanguageByLocale(locale);
    }
    static void SetLanguagesActive(std::initializer_list<const char*> locales, bool active)
    {
        for (const char* locale : locales)
            Language(locale)->SetActive(active);
    }

    // Rows of an element table of the catalogue file.
    int StoredRows(const std::string& table, const std::string& where = "1")
    {
        const std::string out = Sql("SELECT COUNT(*) FROM " + table + " WHERE " + where + ";");
        return out.empty() ? -1 : std::stoi(out);
    }
};

} // namespace QNElementsTest

#endif
