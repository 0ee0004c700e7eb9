/*
 * Adds what older data files and catalogues lack, testing before each addition. Run applies the
 * data-element steps to the process-wide manager; UpgradeCatalogue works on the connected database
 * and is not reached through Run, so it needs a call of its own.
 */
#include "app/QNDataUpgrade.h"

#include "model/definitions/CountryDefinition.h"
#include "model/exceptions/DebugSink.h"
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesDataElementManager.h"
#include "database/Database.h"
#include "database/ImageHashEntity.h"

#include <memory>

void QNDataUpgrade::Run() { UpgradeDataElements(XercesDataElementManager::Instance()); }

void QNDataUpgrade::UpgradeDataElements(QN::DataElementManager& manager)
{
    FieldDefinition* field = manager.FieldByKey("Technical", "MetadataTechnicalPriorFilename");
    if (field && !field->IsSearch())
        field->SetSearch(true);

    LanguageDefinition* latin = manager.LanguageByLocale("la");
    // Both null and an entry with the locale "xx" count as not found; the country test below
    // treats "XX" the same way.
    if (!latin || latin->GetLocale() == "xx") {
        QN::DebugOutput("Adding language latin\n");
        manager.AddLanguage(142, "la", false);
    }

    CountryDefinition* none = manager.CountryByIso("--");
    if (!none || none->GetISO() == "XX") {
        QN::DebugOutput("Adding country non-national\n");
        manager.AddCountry(240, "--");
    }
}

bool QNDataUpgrade::UpgradeCatalogue()
{
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    if (!hashes->EnsureTable())
        return false;
    QN::DebugOutput("Adding table QNImageHash or its columns\n");
    return true;
}
