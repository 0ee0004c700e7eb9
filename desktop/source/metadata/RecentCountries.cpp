/*
 * Keeps a short list of countries in numbered configuration keys and offers it in combo boxes.
 * Remembering a country reloads the stored list, puts the new one in front and rewrites the keys;
 * filling a combo loads the same list again. No copy is held between calls, so the configuration
 * is the only state they share.
 */
#include "metadata/RecentCountries.h"

#include "model/definitions/CountryDefinition.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "files/ImageFileHelpers.h"

#include <QComboBox>
#include <QVariant>

#include <string>

namespace {
constexpr int MaxRecentCountries = 5;
std::string Key(int n) { return "RecentCountry" + std::to_string(n); }
} // namespace

std::vector<CountryDefinition*> LoadRecentCountries()
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    std::vector<CountryDefinition*> list;
    for (int n = 1; n <= MaxRecentCountries; ++n) {
        const std::string iso = config.GetString(Key(n));
        if (!iso.empty())
            list.push_back(elements.CountryByIso(iso));
    }
    return list;
}

void RememberRecentCountry(CountryDefinition* country)
{
    if (!country || country->GetDBCode() == 0)
        return;
    std::vector<CountryDefinition*> list{country};
    for (CountryDefinition* c : LoadRecentCountries()) {
        if (list.size() >= static_cast<size_t>(MaxRecentCountries))
            break;
        // Skipping the country itself moves it to the front instead of listing it twice: with A,
        // B, C stored, remembering C stores C, A, B.
        if (c != country && c)
            list.push_back(c);
    }
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    // Keys past the end of the list are written empty, so no older entry stays behind; with two
    // countries, keys 3 to 5 are cleared.
    for (int n = 1; n <= MaxRecentCountries; ++n)
        config.SetString(Key(n), n <= static_cast<int>(list.size()) ? list[n - 1]->GetISO() : "");
}

void InsertRecentCountries(QComboBox* combo, int position, bool noItemData)
{
    if (!combo)
        return;
    const std::vector<CountryDefinition*> list = LoadRecentCountries();
    int index = position;
    for (CountryDefinition* c : list) {
        combo->insertItem(index++, c ? QString::fromStdString(c->GetLabelText()) : QString(),
                          ItemPointerData(c));
    }
    if (list.empty())
        return;
    void* data = noItemData ? nullptr
                            : static_cast<void*>(XercesDataElementManager::Instance().CountryByCode(0));
    // The index has moved past the countries just inserted, so the empty item follows the last of
    // them.
    combo->insertItem(index, QString(), ItemPointerData(data));
}
