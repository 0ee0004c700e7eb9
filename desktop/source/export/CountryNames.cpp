/*
 * Resolves free text to a country of the catalogue through a table from folded names to ISO codes.
 * Find folds the text, looks it up in the table that Table hands out and asks the manager for the
 * country with that code; Names compares codes first and falls back on Find. One table is kept for
 * the process, and MakeTable builds another when the active languages differ from those it was
 * made for.
 */
#include "export/CountryNames.h"

#include "imaging/IsoCountryCodes.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/DataElementManager.h"
#include "model/definitions/LanguageDefinition.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace QN;

namespace {

std::string Folded(const std::string& text)
{
    // Keys and looked-up texts must both pass through here, or they would not meet: " SPAIN " and
    // "Spain" both become "spain".
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(text).trim().foldCase();
    std::string out;
    return folded.toUTF8String(out);
}

// Folded name to the ISO code of the country it names (a name two countries share names
// neither).
using NameTable = std::map<std::string, std::string>;

std::shared_ptr<const NameTable> MakeTable(DataElementManager& elements, const std::vector<std::string>& locales)
{
    auto table = std::make_shared<NameTable>();
    // Shared names are only marked here and erased after the loop. Erased at the second country, a
    // name would be free again and a third country could claim it.
    std::map<std::string, bool> shared;
    auto add = [&](const std::string& name, const std::string& iso) {
        if (name.empty())
            return;
        const std::string key = Folded(name);
        const auto it = table->find(key);
        // A name that comes again for the same country, such as a label equal to its display name,
        // is no clash; only a different code marks it.
        if (it == table->end())
            table->emplace(key, iso);
        else if (it->second != iso)
            shared[key] = true;
    };
    for (const CountryDefinition* country : elements.Countries()) {
        if (!country || country->GetDBCode() <= 0)
            continue;
        const std::string iso = country->GetISO();
        add(country->GetLabelText(), iso);
        const icu::Locale region("", iso.c_str());
        std::vector<icu::Locale> languages;
        for (const std::string& locale : locales)
            languages.emplace_back(locale.c_str());
        // The country's own main language ("und_ES" is likely "es_Latn_ES").
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale likely("und", iso.c_str());
        likely.addLikelySubtags(status);
        if (U_SUCCESS(status))
            languages.emplace_back(likely.getLanguage());
        for (const icu::Locale& language : languages) {
            icu::UnicodeString name;
            region.getDisplayCountry(language, name);
            std::string text;
            name.toUTF8String(text);
            if (text != iso) // ICU answers the code where it knows no name
                add(text, iso);
        }
    }
    for (const auto& entry : shared)
        table->erase(entry.first);
    return table;
}

std::shared_ptr<const NameTable> Table(DataElementManager& elements)
{
    static std::mutex mutex;
    static std::string madeFor;
    static std::shared_ptr<const NameTable> table;
    std::vector<std::string> locales;
    std::string key;
    for (const LanguageDefinition* language : elements.ActiveLanguages())
        if (language && language->GetDBCode() > 0) {
            locales.push_back(language->GetLocale());
            key += language->GetLocale() + " ";
        }
    // Held while the table is built, so threads that arrive together wait for one table. The
    // caller's shared pointer keeps its table alive if another thread then replaces it.
    std::lock_guard<std::mutex> lock(mutex);
    if (!table || key != madeFor) {
        table = MakeTable(elements, locales);
        madeFor = key;
    }
    return table;
}

} // namespace

const CountryDefinition* CountryNames::Find(const std::string& text, DataElementManager& elements)
{
    const std::shared_ptr<const NameTable> table = Table(elements);
    const auto it = table->find(Folded(text));
    if (it == table->end())
        return nullptr;
    // The table holds codes, so the country is fetched afresh and may be null.
    const CountryDefinition* country = elements.CountryByIso(it->second);
    return country && country->GetDBCode() > 0 ? country : nullptr;
}

bool CountryNames::Names(const std::string& text, const CountryDefinition& country, DataElementManager& elements)
{
    if (country.GetDBCode() <= 0 || text.empty())
        return false;
    const std::string code = IsoCountryCodes::Alpha2(text);
    if (!code.empty() && code == country.GetISO())
        return true;
    // A name shared by two countries finds null here, so it names neither.
    const CountryDefinition* named = Find(text, elements);
    return named && named->GetISO() == country.GetISO();
}
