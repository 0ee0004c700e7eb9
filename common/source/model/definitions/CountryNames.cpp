/*
 * Finds the country that a text means, by code or by name in several languages. Find tries the
 * code that IsoCountryCodes::Alpha2 gives for the text, then ByName looks the folded text up in a
 * name table. Table has MakeTable build it on first use and again when the active languages
 * change; threads share the result. The table holds codes, not pointers, so Listed asks
 * DataElementManager at each lookup and passes on only a country with a positive DB code.
 */
#include "model/definitions/CountryNames.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/DataElementManager.h"
#include "model/definitions/IsoCountryCodes.h"
#include "model/definitions/LanguageDefinition.h"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/udata.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace QN {

namespace {

// Official names that files carry and the locale data does not have, by code.
const std::pair<const char*, const char*> kOfficialNames[] = {
    {"US", "United States of America"}, {"US", "USA"}, {"GB", "Great Britain"},
    {"GB", "United Kingdom of Great Britain and Northern Ireland"}, {"RU", "Russian Federation"},
};

std::string Utf8(const icu::UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

// A country's variant name in a language ("Czech Republic", "Türkiye"), or empty.
std::string VariantName(const char* language, const std::string& iso)
{
    // ICU calls return at once when status already holds a failure, so one check covers both
    // opening the bundle and finding the table.
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(U_ICUDATA_NAME U_TREE_SEPARATOR_STRING "region", language, &status);
    UResourceBundle* table = ures_getByKey(bundle, "Countries%variant", nullptr, &status);
    int32_t length = 0;
    const UChar* name = U_SUCCESS(status) ? ures_getStringByKey(table, iso.c_str(), &length, &status) : nullptr;
    // name points into the bundle's data, so the text is copied out before closing.
    std::string text = name && U_SUCCESS(status) ? Utf8(icu::UnicodeString(name, length)) : std::string();
    ures_close(table);
    ures_close(bundle);
    return text;
}

// Table keys and searched texts both pass through here, so they meet in one form: " FRANCE "
// becomes "france".
std::string Folded(const std::string& text)
{
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(text).trim().foldCase();
    return Utf8(folded);
}

// Folded name to the ISO code of the country it names (a name two countries share names
// neither).
using NameTable = std::map<std::string, std::string>;

std::shared_ptr<const NameTable> MakeTable(DataElementManager& elements, const std::vector<std::string>& locales)
{
    auto table = std::make_shared<NameTable>();
    std::map<std::string, bool> shared;
    // The English and French names of FR both fold to "france": the same code again is no clash,
    // only a different one marks the name as shared.
    auto add = [&](const std::string& name, const std::string& iso) {
        if (name.empty())
            return;
        const std::string key = Folded(name);
        const auto it = table->find(key);
        if (it == table->end())
            table->emplace(key, iso);
        else if (it->second != iso)
            shared[key] = true;
    };
    for (const CountryDefinition* country : elements.Countries()) {
        // Countries skipped here can't make a listed country's name ambiguous.
        if (!country || country->GetDBCode() <= 0)
            continue;
        const std::string iso = country->GetISO();
        add(country->GetLabelText(), iso);
        const icu::Locale region("", iso.c_str());
        std::vector<icu::Locale> languages;
        for (const std::string& locale : locales)
            languages.emplace_back(locale.c_str());
        languages.emplace_back("en");
        // The country's own main language ("und_ES" is likely "es_Latn_ES").
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale likely("und", iso.c_str());
        likely.addLikelySubtags(status);
        // For ES this adds "es", so "España" is found even when Spanish is not an active language.
        if (U_SUCCESS(status))
            languages.emplace_back(likely.getLanguage());
        for (const icu::Locale& language : languages) {
            icu::UnicodeString name;
            region.getDisplayCountry(language, name);
            const std::string text = Utf8(name);
            if (text != iso) // ICU answers the code where it knows no name
                add(text, iso);
            // The short form adds names such as "UK" for GB.
            UDisplayContext shortNames[] = {UDISPCTX_LENGTH_SHORT};
            std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(language, shortNames, 1));
            if (names) {
                icu::UnicodeString shortName;
                names->regionDisplayName(iso.c_str(), shortName);
                const std::string text = Utf8(shortName);
                if (text != iso)
                    add(text, iso);
            }
            add(VariantName(language.getName(), iso), iso);
        }
    }
    for (const auto& official : kOfficialNames)
        if (elements.CountryByIso(official.first))
            add(official.second, official.first);
    // Shared names go only after the last add: erased at the second country, a name would be free
    // for a third to claim.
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
    // Held during the build too, so threads that arrive meanwhile wait for one table instead of
    // each making their own.
    std::lock_guard<std::mutex> lock(mutex);
    // With no active languages key is empty and equals the initial madeFor, so the null check is
    // what starts the first build.
    if (!table || key != madeFor) {
        table = MakeTable(elements, locales);
        madeFor = key;
    }
    // A caller still searching an older table keeps it alive through its own pointer when another
    // thread replaces it.
    return table;
}

} // namespace

namespace {

CountryDefinition* Listed(const std::string& iso, DataElementManager& elements)
{
    CountryDefinition* country = iso.empty() ? nullptr : elements.CountryByIso(iso);
    return country && country->GetDBCode() > 0 ? country : nullptr;
}

} // namespace

CountryDefinition* CountryNames::Find(const std::string& text, DataElementManager& elements)
{
    if (CountryDefinition* coded = Listed(IsoCountryCodes::Alpha2(text), elements))
        return coded;
    return ByName(text, elements);
}

CountryDefinition* CountryNames::ByName(const std::string& text, DataElementManager& elements)
{
    const std::shared_ptr<const NameTable> table = Table(elements);
    const auto it = table->find(Folded(text));
    return it == table->end() ? nullptr : Listed(it->second, elements);
}

} // namespace QN
