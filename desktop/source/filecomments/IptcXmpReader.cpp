/*
 * Reads a picture's descriptive metadata out of its Exif, XMP and IPTC-IIM blocks and settles each
 * field where the blocks disagree. The XMP properties are first indexed under uniform keys and the
 * IIM datasets decoded to UTF-8; the pick functions then choose between them, with Exif's text
 * ahead of both where it is passed in. One flag steers those choices: whether the digest recorded
 * in the Photoshop resources still fits the IIM block, since only a changed IIM may overrule the
 * XMP. Read gathers the result into one record, while AdoptChangedIim applies the same choices to
 * the XMP data itself. The index points into the XMP data it was built from, so that data must
 * outlive it and stay unmodified while it is used.
 */
#include "filecomments/IptcXmpReader.h"

#include "model/definitions/IsoCountryCodes.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <memory>

namespace {

using LanguageTexts = DescriptiveMetadata::LanguageTexts;

// Cuts at the first NUL and then strips blanks from both ends, so "Paris \0xyz" gives "Paris". A
// text of blanks alone gives an empty string, which the callers treat as a missing value.
std::string Trimmed(std::string text)
{
    // The NUL cut comes first: blanks standing before the NUL become trailing ones only after it,
    // and would otherwise survive the trimming below.
    const auto zero = text.find('\0');
    if (zero != std::string::npos)
        text.erase(zero);
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// ---- XMP

// The XMP block indexed by keys whose every path step names its namespace by exiv2's own
// prefix: exiv2 gives the top-level property under its prefix but the fields of structures
// under the prefix the file happens to bind ("Iptc4xmpExt:City", "ext:City").
class Xmp {
public:
    using Bindings = std::vector<std::pair<std::string, std::string>>;

    // The bindings must be filled before the index, because Normalised resolves prefixes through
    // them.
    Xmp(const Exiv2::XmpData& data, const Bindings& bindings)
    {
        // A prefix bound twice keeps its first namespace.
        for (const auto& binding : bindings)
            m_bindings.emplace(binding.first, binding.second);
        // The index keeps pointers to the caller's data rather than copies. When two properties
        // normalise to the same key, emplace keeps the first.
        for (const Exiv2::Xmpdatum& datum : data)
            m_index.emplace(Normalised(datum.key()), &datum);
    }
    // Looks the key up as it stands, without normalising it, so callers must spell every step with
    // exiv2's own prefix ("iptcExt:City"). Gives null when there is no such property.
    const Exiv2::Xmpdatum* Find(const std::string& key) const
    {
        const auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }

private:
    // The file's own binding goes before exiv2's registry, since a file may bind a familiar prefix
    // to another namespace. exiv2 throws for a prefix it does not know, which becomes an empty
    // string here.
    std::string NamespaceOf(const std::string& prefix) const
    {
        const auto bound = m_bindings.find(prefix);
        if (bound != m_bindings.end())
            return bound->second;
        try {
            return Exiv2::XmpProperties::ns(prefix);
        } catch (const Exiv2::AnyError&) {
            return std::string();
        }
    }
    // exiv2's prefix of the namespace the file's prefix stands for (the file's own when
    // exiv2 does not know the namespace); each prefix looked up once.
    const std::string& CanonicalPrefix(const std::string& prefix)
    {
        // Failed lookups are remembered too, as the prefix itself. The reference returned stays
        // good while the map grows, because std::map does not move its elements.
        const auto known = m_canonical.find(prefix);
        if (known != m_canonical.end())
            return known->second;
        const std::string ns = NamespaceOf(prefix);
        std::string canonical;
        if (!ns.empty()) {
            canonical = Exiv2::XmpProperties::prefix(ns);
            // Some files write a namespace without its closing slash; such a one is tried once
            // more with the slash added.
            if (canonical.empty() && ns.back() != '/' && ns.back() != '#')
                canonical = Exiv2::XmpProperties::prefix(ns + "/");
        }
        return m_canonical.emplace(prefix, canonical.empty() ? prefix : canonical).first->second;
    }
    // With "Iptc4xmpExt" bound to the namespace that exiv2 calls iptcExt,
    // "Xmp.iptcExt.LocationShown[1]/Iptc4xmpExt:City" becomes
    // "Xmp.iptcExt.LocationShown[1]/iptcExt:City".
    std::string Normalised(const std::string& key)
    {
        // "Xmp.group.Property[1]/prefix:Field[2]/?prefix:Qualifier": the steps after the first.
        std::size_t slash = key.find('/');
        // A top-level property has no further steps and already carries exiv2's prefix, so it is
        // its own normal form.
        if (slash == std::string::npos)
            return key;
        std::string result = key.substr(0, slash);
        while (slash != std::string::npos) {
            const std::size_t next = key.find('/', slash + 1);
            std::string step = key.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
            // A qualifier's leading question mark is not part of the prefix: it is kept aside for
            // the lookup and put back in front of the result.
            const std::size_t skip = !step.empty() && step[0] == '?' ? 1 : 0;
            const std::size_t colon = step.find(':');
            // Only a step with at least one character before its colon has a prefix to replace;
            // any other step is copied unchanged.
            if (colon != std::string::npos && colon > skip)
                step = step.substr(0, skip) + CanonicalPrefix(step.substr(skip, colon - skip)) + step.substr(colon);
            result += "/" + step;
            slash = next;
        }
        return result;
    }

    // File's prefix to namespace, as the packet declares them.
    std::map<std::string, std::string> m_bindings;
    // File's prefix to exiv2's prefix, filled on first use by CanonicalPrefix.
    std::map<std::string, std::string> m_canonical;
    std::map<std::string, const Exiv2::Xmpdatum*> m_index;
};

// Reduces a property of whatever type to one trimmed text; a missing or empty property gives an
// empty string, so callers cannot tell the two apart and need not.
std::string XmpText(const Xmp& xmp, const std::string& key)
{
    const Exiv2::Xmpdatum* it = xmp.Find(key);
    if (!it || it->count() == 0)
        return std::string();
    if (it->typeId() == Exiv2::langAlt) {
        // A text some writers keep as a language alternative: its default.
        const auto& alt = dynamic_cast<const Exiv2::LangAltValue&>(it->value());
        // Without an x-default the first language in the map's order stands in. The count check
        // above guarantees that there is one, so begin() can be dereferenced.
        const auto found = alt.value_.find("x-default");
        return Trimmed(found != alt.value_.end() ? found->second : alt.value_.begin()->second);
    }
    // Of an array only the first item is taken; toString without an index would join all of them
    // into one text.
    if (it->typeId() == Exiv2::xmpSeq || it->typeId() == Exiv2::xmpBag || it->typeId() == Exiv2::xmpAlt)
        return Trimmed(it->toString(0));
    return Trimmed(it->toString());
}

// ---- Time zones

// The zone of a time ("+02:00", "-0530", "Z") at the end of a text, in minutes east of UTC.
std::optional<int> ZoneOfText(const std::string& text)
{
    if (!text.empty() && text.back() == 'Z')
        return 0;
    // The last sign is the zone's, if there is one. In "2024-05-17" it is the hyphen at index 7,
    // which belongs to the date; in "2024-05-17T10:15:00-05:30" it is at index 19 and starts the
    // zone.
    const std::size_t sign = text.find_last_of("+-");
    if (sign == std::string::npos || sign < 8) // not the date's own hyphens
        return std::nullopt;
    std::string digits;
    for (std::size_t i = sign + 1; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits += text[i];
        else if (text[i] != ':')
            return std::nullopt;
    // Hours and minutes must both be given in two digits each: "+02:00" and "+0200" pass, "+02"
    // gives none.
    if (digits.size() != 4)
        return std::nullopt;
    // "-05:30" leaves the digits "0530", so 5 * 60 + 30 = 330 minutes, returned as -330 for the
    // sign. More than 14 hours, 840 minutes, is refused in either direction.
    const int minutes = std::stoi(digits.substr(0, 2)) * 60 + std::stoi(digits.substr(2));
    if (minutes > 14 * 60)
        return std::nullopt;
    return text[sign] == '-' ? -minutes : minutes;
}

// The zone the picture's time of creation was taken in, as its file says: Exif's offset of
// the original time, then XMP's dates, then IIM's time created; none when none says one.
std::optional<int> ZoneOf(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc, const Xmp& xmp)
{
    // Exif stores the bare offset, "+02:00", whose sign at index 0 ZoneOfText would take for a
    // part of the date. The filler date of 19 characters moves it to index 19. An offset that
    // cannot be read lets the search go on to the next key.
    for (const char* key : {"Exif.Photo.OffsetTimeOriginal", "Exif.Photo.OffsetTime"}) {
        const auto offset = exif.findKey(Exiv2::ExifKey(key));
        if (offset != exif.end())
            if (const auto zone = ZoneOfText("0000-00-00T00:00:00" + offset->toString()))
                return zone;
    }
    for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated"})
        if (const auto zone = ZoneOfText(XmpText(xmp, key)))
            return zone;
    const auto time = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.TimeCreated"));
    // The cast guards against a value that exiv2 holds as another type; then the zone stays
    // unknown. A time of "101500+0200" gives 2 * 60 + 0 = 120.
    if (time != iptc.end() && time->size() >= 11)
        if (const auto* value = dynamic_cast<const Exiv2::TimeValue*>(&time->value()))
            return value->getTime().tzHour * 60 + value->getTime().tzMinute;
    return std::nullopt;
}

// Gives the texts by language, blank ones left out, with x-default in front when it has a text.
// DefaultOf and the pick functions build on this form.
LanguageTexts XmpLanguageTexts(const Xmp& xmp, const std::string& key)
{
    LanguageTexts texts;
    const Exiv2::Xmpdatum* it = xmp.Find(key);
    if (!it || it->count() == 0)
        return texts;
    if (it->typeId() == Exiv2::langAlt) {
        const auto& alt = dynamic_cast<const Exiv2::LangAltValue&>(it->value());
        // The default first: it stands for the catalogue's first language. Without one, each
        // text keeps its own language.
        const auto fallback = alt.value_.find("x-default");
        if (fallback != alt.value_.end() && !Trimmed(fallback->second).empty())
            texts.emplace_back("x-default", Trimmed(fallback->second));
        // The map's own order puts x-default somewhere among the languages, so it is skipped here,
        // having been added above.
        for (const auto& entry : alt.value_)
            if (entry.first != "x-default" && !Trimmed(entry.second).empty())
                texts.emplace_back(entry.first, Trimmed(entry.second));
        return texts;
    }
    // A property that is not a language alternative has no language to keep, so its text is filed
    // as the default.
    const std::string text = XmpText(xmp, key);
    if (!text.empty())
        texts.emplace_back("x-default", text);
    return texts;
}

// Keeps the file's order and any duplicates but drops blank items, so the result may be shorter
// than the array, and positions in it are not array indexes.
std::vector<std::string> XmpList(const Xmp& xmp, const std::string& key)
{
    std::vector<std::string> items;
    const Exiv2::Xmpdatum* it = xmp.Find(key);
    if (!it)
        return items;
    for (long i = 0; i < it->count(); ++i) {
        std::string item = Trimmed(it->toString(i));
        if (!item.empty())
            items.push_back(std::move(item));
    }
    return items;
}

// ---- IIM

// One IIM value: its text as UTF-8, the bytes it was stored as, and the dataset's length.
struct IimValue {
    std::string text;
    // Kept beside the text because a dataset's limit counts stored bytes, and a Windows-1252 or
    // Latin-1 text grows when it becomes UTF-8.
    std::string stored;
    // Zero means that the dataset's limit is not in the table, and IsCutCopy then never takes the
    // value for a cut copy.
    std::size_t limit = 0;
    bool utf8 = false;
    bool latin1 = false; // the block names Latin-1 (else a single-byte text is Windows-1252)
};

// The largest number of bytes a dataset holds (IIM 4.2, record 2).
std::size_t IimLimit(const char* key)
{
    // A dataset that takes part in a pick needs its row here. Without one, a value merely
    // shortened by its writer would count as a change and replace the longer XMP text.
    static const std::pair<const char*, std::size_t> limits[] = {
        {"Iptc.Application2.ObjectName", 64},    {"Iptc.Application2.Keywords", 64},
        {"Iptc.Application2.Byline", 32},        {"Iptc.Application2.BylineTitle", 32},
        {"Iptc.Application2.City", 32},          {"Iptc.Application2.SubLocation", 32},
        {"Iptc.Application2.ProvinceState", 32}, {"Iptc.Application2.CountryCode", 3},
        {"Iptc.Application2.CountryName", 64},   {"Iptc.Application2.Headline", 256},
        {"Iptc.Application2.Credit", 32},        {"Iptc.Application2.Source", 32},
        {"Iptc.Application2.Copyright", 128},    {"Iptc.Application2.Caption", 2000},
    };
    for (const auto& limit : limits)
        if (std::strcmp(limit.first, key) == 0)
            return limit.second;
    return 0;
}

// A view of one IIM block with the decoding it needs. It holds a reference, so the block must
// outlive it; notes may be null, and then nothing is reported.
struct Iim {
    const Exiv2::IptcData& data;
    bool utf8 = false;
    bool latin1 = false;
    std::vector<std::string>* notes = nullptr;
    // Lasts as long as the object, so the note is added once however many texts are affected.
    bool reportedInvalid = false;

    std::vector<IimValue> Values(const char* key)
    {
        std::vector<IimValue> values;
        const Exiv2::IptcKey iptcKey(key);
        // Goes through the whole block instead of using findKey, which would stop at the first
        // match: datasets such as Keywords and Byline repeat, once for each item.
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (it->record() != iptcKey.record() || it->tag() != iptcKey.tag())
                continue;
            IimValue value;
            value.stored = it->toString();
            value.limit = IimLimit(key);
            value.utf8 = utf8;
            value.latin1 = latin1;
            bool valid = true;
            // Only IimText can clear the valid flag. In a Latin-1 block every byte is a character,
            // so nothing there is reported.
            value.text = Trimmed(latin1 ? IptcXmpReader::SingleByteText(value.stored, false)
                                        : IptcXmpReader::IimText(value.stored, utf8, &valid));
            if (!valid && !reportedInvalid && notes) {
                notes->push_back("IPTC-IIM texts that are not UTF-8 were read as Windows-1252");
                reportedInvalid = true;
            }
            // Blank values are dropped, which lets One give the first value that has a text rather
            // than the first dataset.
            if (!value.text.empty())
                values.push_back(std::move(value));
        }
        return values;
    }
    std::vector<std::string> All(const char* key)
    {
        std::vector<std::string> texts;
        for (IimValue& value : Values(key))
            texts.push_back(std::move(value.text));
        return texts;
    }
    // Without a value the result has an empty text, which the pick functions pass over in favour
    // of the XMP.
    IimValue One(const char* key)
    {
        std::vector<IimValue> values = Values(key);
        return values.empty() ? IimValue() : values.front();
    }
};

// An IIM value that is the XMP text cut to the dataset's length (as a writer that keeps both
// in step leaves it): no change made to the IIM, only its room ran out. A cut may fall inside
// a UTF-8 character, so the stored bytes are compared, within the last character's bytes of
// the limit.
bool IsCutCopy(const IimValue& iim, const std::string& xmp)
{
    // City holds 32 bytes. A UTF-8 character of up to four bytes that did not fit may have been
    // left out whole, so 29 to 32 stored bytes count as full. A shorter value had room left, and
    // its difference from the XMP is a real edit. The value must also be shorter than the XMP
    // text, or nothing was cut.
    if (iim.limit == 0 || iim.stored.size() + 3 < iim.limit || iim.stored.size() >= xmp.size())
        return false;
    if (iim.utf8)
        return xmp.compare(0, iim.stored.size(), iim.stored) == 0;
    // A single-byte text is cut at a character's end: its characters begin the XMP text.
    const std::string decoded = IptcXmpReader::SingleByteText(iim.stored, !iim.latin1);
    return xmp.compare(0, decoded.size(), decoded) == 0;
}

// ---- The guidelines' choice between Exif, XMP and IIM

std::string Pick(const std::string& xmp, const IimValue& iim, bool iimChanged, const std::string& exif = std::string())
{
    // The order is Exif, then an IIM that was really changed, then XMP, then whatever IIM has.
    // With a changed IIM, XMP "Lyon" and IIM "Paris" give "Paris"; with an unchanged one they give
    // "Lyon".
    if (!exif.empty())
        return exif;
    // A blank IIM value never wipes out the XMP text, even when the IIM was changed: a deletion
    // cannot be told from a field that was never written.
    if (iimChanged && !iim.text.empty() && iim.text != xmp && !IsCutCopy(iim, xmp))
        return iim.text;
    if (!xmp.empty())
        return xmp;
    return iim.text;
}

// The text that stands for the whole set in comparisons: x-default, else the first language, else
// empty.
std::string DefaultOf(const LanguageTexts& texts)
{
    for (const auto& entry : texts)
        if (entry.first == "x-default")
            return entry.second;
    return texts.empty() ? std::string() : texts.front().second;
}

LanguageTexts PickTexts(const LanguageTexts& xmp, const IimValue& iim, bool iimChanged,
                        const std::string& exif = std::string())
{
    // A value equal to the XMP's default keeps the XMP's languages.
    if (!exif.empty())
        return exif == DefaultOf(xmp) ? xmp : LanguageTexts{{"x-default", exif}};
    const std::string xmpDefault = DefaultOf(xmp);
    // An IIM text has no language, so when it wins it replaces the whole set by a single default.
    // AdoptChangedIim takes only the default out of this result and keeps the other languages
    // itself.
    if (iimChanged && !iim.text.empty() && iim.text != xmpDefault && !IsCutCopy(iim, xmpDefault))
        return {{"x-default", iim.text}};
    if (!xmp.empty())
        return xmp;
    if (!iim.text.empty())
        return {{"x-default", iim.text}};
    return {};
}

// Chooses one list as a whole and never merges them. With a changed IIM, XMP {"sea", "boat"} and
// IIM {"sea"} give {"sea"}, so a keyword removed in the IIM is really gone.
std::vector<std::string> PickList(const std::vector<std::string>& xmp, const std::vector<IimValue>& iim,
                                  bool iimChanged)
{
    std::vector<std::string> texts;
    // Texts and iim keep the same indexes, which the item by item comparison below relies on.
    for (const IimValue& value : iim)
        texts.push_back(value.text);
    // Order counts: the same items in another sequence are a change.
    if (iimChanged && !texts.empty() && texts != xmp) {
        // Each item the XMP's own, or its cut copy: nothing was changed in the IIM.
        bool cutCopies = texts.size() == xmp.size();
        // The equal sizes checked above keep xmp[i] in range; with unequal sizes the loop does not
        // run and the IIM list wins.
        for (std::size_t i = 0; cutCopies && i < texts.size(); ++i)
            cutCopies = texts[i] == xmp[i] || IsCutCopy(iim[i], xmp[i]);
        if (!cutCopies)
            return texts;
    }
    return xmp.empty() ? texts : xmp;
}

// ---- Exif

std::string ExifText(const Exiv2::ExifData& exif, const char* key)
{
    // A tag that is missing, has no components or holds only blanks gives an empty string in each
    // case, so Read can fill it from the XMP.
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return std::string();
    return Trimmed(it->toString());
}

// A text of the Exif block as UTF-8 (as the guidelines write it; other bytes as Latin-1).
std::string ExifDescription(const Exiv2::ExifData& exif, const char* key)
{
    // No validity flag is passed, so unlike the IIM texts a text in another encoding leaves no
    // note.
    return IptcXmpReader::IimText(ExifText(exif, key), true);
}

// Exif's ImageDescription, blank where a camera wrote its default text.
std::string ExifImageDescription(const Exiv2::ExifData& exif)
{
    std::string text = ExifDescription(exif, "Exif.Image.ImageDescription");
    return IptcXmpReader::IsCameraBoilerplate(text) ? std::string() : text;
}

// Exif's Artist: the creators separated by semicolons.
std::vector<std::string> ExifCreators(const Exiv2::ExifData& exif)
{
    std::vector<std::string> creators;
    const std::string artist = ExifDescription(exif, "Exif.Image.Artist");
    std::size_t at = 0;
    // "A; B;" gives "A" and "B": the piece after the last semicolon is empty and is dropped. The
    // min turns "no further semicolon" into the end of the text, and at then moves past the size
    // and ends the loop.
    while (at <= artist.size()) {
        const std::size_t end = std::min(artist.find(';', at), artist.size());
        std::string name = Trimmed(artist.substr(at, end - at));
        if (!name.empty())
            creators.push_back(std::move(name));
        at = end + 1;
    }
    return creators;
}

// ---- Dates and numbers

bool Digits(const std::string& s, std::size_t at, std::size_t n)
{
    // The length is checked first, so callers may ask for digits beyond the end of a short text
    // and simply get false.
    if (s.size() < at + n)
        return false;
    for (std::size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Needs a successful Digits call for the same range, as it checks neither the length nor the
// characters.
int Number(const std::string& s, std::size_t at, std::size_t n)
{
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// An XMP date: "YYYY", "YYYY-MM", "YYYY-MM-DD", then optionally "Thh:mm", ":ss", fractions and
// a zone (the local time as written is kept). Also Exif's "YYYY:MM:DD hh:mm:ss". Parts the text
// lacks stay unknown; a text that names no real date gives none.
std::optional<DateTime> XmpDate(const std::string& text)
{
    if (!Digits(text, 0, 4))
        return std::nullopt;
    // All parts start as unknown, and each is set only after its digits and the separator before
    // it were checked. "2024-05" therefore keeps an unknown day instead of a made-up first of the
    // month.
    DateTime value(DateTime::Unknown);
    value.SetYear(Number(text, 0, 4));
    if (text.size() >= 7 && (text[4] == '-' || text[4] == ':') && Digits(text, 5, 2)) {
        value.SetMonth(Number(text, 5, 2));
        // The second separator must match the first, so "2024-05:17" gives only year and month.
        if (text.size() >= 10 && text[7] == text[4] && Digits(text, 8, 2))
            value.SetDay(Number(text, 8, 2));
    }
    // The time is read at fixed positions, which exist only after a full ten-character date.
    // Whatever follows the seconds is ignored: "2024-05-17T10:15:30.5+02:00" gives 10:15:30.
    if (text.size() >= 16 && (text[10] == 'T' || text[10] == ' ') && Digits(text, 11, 2) && text[13] == ':' &&
        Digits(text, 14, 2)) {
        value.SetHour(Number(text, 11, 2));
        value.SetMinute(Number(text, 14, 2));
        if (text.size() >= 19 && text[16] == ':' && Digits(text, 17, 2))
            value.SetSecond(Number(text, 17, 2));
    }
    const int month = value.GetMonth();
    const int day = value.GetDay();
    // One impossible part rejects the whole text: "2024-13" gives no date, not the year 2024. Year
    // 0 is refused as well, which turns the "0000:00:00 00:00:00" of an unset clock into none.
    if (value.GetYear() == 0 || (month != DateTime::Unknown && (month < 1 || month > 12)) ||
        (day != DateTime::Unknown && !DateTime::IsValidCalendarDate(day, month, value.GetYear())) ||
        value.GetHour() > 23 || value.GetMinute() > 59 || value.GetSecond() > 59)
        return std::nullopt;
    return value;
}

// IIM 2:55 ("YYYYMMDD", exiv2 shows "YYYY-MM-DD") with 2:60 ("hh:mm:ss+hh:mm" as exiv2 shows it).
// Their text in XMP's form, empty without 2:55.
std::string IimDateText(const Exiv2::IptcData& iptc)
{
    const auto date = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.DateCreated"));
    if (date == iptc.end())
        return std::string();
    std::string text = date->toString();
    const auto time = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.TimeCreated"));
    // "2024-05-17" and "10:15:30+02:00" join to "2024-05-17T10:15:30+02:00", which puts the time
    // at index 11, where XmpDate looks for it. Without 2:60 the date stands alone.
    if (time != iptc.end())
        text += "T" + time->toString();
    return text;
}

// The zone in the text is dropped by XmpDate; ZoneOf reads it separately.
std::optional<DateTime> IimDate(const Exiv2::IptcData& iptc)
{
    const std::string text = IimDateText(iptc);
    return text.empty() ? std::nullopt : XmpDate(text);
}

// "DDD,MM.mmk" or "DDD,MM,SSk" (k one of N, S, E, W): degrees, negative south and east (the
// catalogue stores east longitudes negative).
std::optional<double> XmpCoordinate(const std::string& text)
{
    // "48,51.5N" gives 48 + 51.5 / 60 = 48.8583, and "2,21,7E" gives 2 + 21 / 60 + 7 / 3600 =
    // 2.3519, returned as -2.3519. The shortest form, "1,2N", has four characters.
    if (text.size() < 4)
        return std::nullopt;
    const char hemisphere = text.back();
    if (hemisphere != 'N' && hemisphere != 'S' && hemisphere != 'E' && hemisphere != 'W')
        return std::nullopt;
    std::vector<double> parts;
    std::string current;
    // Turns the characters collected so far into one part. It fails on an empty part, a second
    // point, a sign or a letter, and so refuses texts like "48,,5N".
    auto flush = [&]() -> bool {
        if (current.empty())
            return false;
        double v = 0;
        // Zero while the digits are whole ones; after the point it is the place value of the last
        // digit. For "51.5", v reaches 51, scale becomes 1 and then 0.1, and 5 * 0.1 makes 51.5.
        double scale = 0;
        for (char c : current) {
            if (c == '.') {
                if (scale != 0)
                    return false;
                scale = 1;
            } else if (c >= '0' && c <= '9') {
                if (scale == 0) {
                    v = v * 10 + (c - '0');
                } else {
                    scale /= 10;
                    v += (c - '0') * scale;
                }
            } else {
                return false;
            }
        }
        parts.push_back(v);
        current.clear();
        return true;
    };
    // Stops before the last character, which is the hemisphere and not part of a number.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == ',') {
            if (!flush())
                return std::nullopt;
        } else {
            current.push_back(text[i]);
        }
    }
    // The last part has no comma after it, so it is closed here. Minutes must be present, seconds
    // may be missing, and both must be below 60.
    if (!flush() || parts.size() < 2 || parts.size() > 3 || parts[1] >= 60 || (parts.size() == 3 && parts[2] >= 60))
        return std::nullopt;
    double value = parts[0] + parts[1] / 60 + (parts.size() == 3 ? parts[2] / 3600 : 0);
    if (value > 180)
        return std::nullopt;
    return (hemisphere == 'S' || hemisphere == 'E') ? -value : value;
}

// A decimal number in the C locale, the whole text.
std::optional<double> Decimal(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The end pointer must be reached, so "12m" is refused instead of read as 12. from_chars also
    // takes no leading blank or plus sign.
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// "n/d" or a decimal number.
std::optional<double> XmpRational(const std::string& text)
{
    // "350/10" gives 35. A second slash stays in the denominator, where Decimal refuses it, and a
    // zero denominator gives none instead of an infinity.
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return Decimal(text);
    const std::optional<double> numerator = Decimal(text.substr(0, slash));
    const std::optional<double> denominator = Decimal(text.substr(slash + 1));
    if (!numerator || !denominator || *denominator == 0)
        return std::nullopt;
    return *numerator / *denominator;
}

std::optional<long> XmpInteger(const std::string& text)
{
    // At most nine digits, 999999999, fit a 32-bit integer, so the sum cannot overflow and Read
    // may cast the result to int. A sign is refused along with other non-digits.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// ---- The Photoshop resource block

std::string Md5(const std::string& bytes)
{
    // Gives the 16 raw bytes of the digest, not hexadecimal text, so whatever it is compared with
    // must be raw too.
    const QByteArray md5 = QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                    QCryptographicHash::Md5);
    return std::string(md5.constData(), static_cast<std::size_t>(md5.size()));
}

// Whether the digest recorded is the one of the IIM block: a TIFF's tag pads the block to
// four bytes, and writers take the digest with or without the padding.
bool DigestMatches(const std::string& recorded, const std::string& iim)
{
    std::string block = iim;
    // Tries the block as it is, then with one, two and three trailing NULs removed. A 10-byte
    // block padded to 12 is hashed at 12, 11 and 10 bytes. The first byte that is not NUL ends the
    // search, as it cannot be padding.
    for (int pad = 0; pad <= 3; ++pad) {
        if (Md5(block) == recorded)
            return true;
        if (block.empty() || block.back() != '\0')
            break;
        block.pop_back();
    }
    return false;
}

// The prefix must end with the slash after the structure's name. Every field is assigned, so one
// that the file lacks is emptied.
void ReadContact(const Xmp& xmp, const std::string& prefix, DescriptiveMetadata::Contact& c)
{
    c.address = XmpText(xmp, prefix + "iptc:CiAdrExtadr");
    c.city = XmpText(xmp, prefix + "iptc:CiAdrCity");
    c.region = XmpText(xmp, prefix + "iptc:CiAdrRegion");
    c.postcode = XmpText(xmp, prefix + "iptc:CiAdrPcode");
    c.country = XmpText(xmp, prefix + "iptc:CiAdrCtry");
    c.phone = XmpText(xmp, prefix + "iptc:CiTelWork");
    c.email = XmpText(xmp, prefix + "iptc:CiEmailWork");
    c.url = XmpText(xmp, prefix + "iptc:CiUrlWork");
}

} // namespace

// Without an IIM block the result is empty, not the digest of zero bytes, so that callers can see
// there is nothing to record.
std::string IptcXmpReader::IimDigest(const std::string& photoshopResources)
{
    const std::string iim = IimOf(photoshopResources);
    return iim.empty() ? std::string() : Md5(iim);
}

// Searches the packet as plain text instead of parsing it. Bindings come in the packet's order and
// may repeat a prefix; the Xmp index uses the first.
std::vector<std::pair<std::string, std::string>> IptcXmpReader::XmpNamespaces(const std::string& packet)
{
    // xmlns:prefix="namespace" (or with single quotes), wherever an element declares it.
    std::vector<std::pair<std::string, std::string>> bindings;
    static const std::string marker = "xmlns:";
    for (std::size_t at = packet.find(marker); at != std::string::npos; at = packet.find(marker, at)) {
        // Moved past the marker before any check, so each continue below resumes the search
        // further on and the loop always ends.
        at += marker.size();
        std::size_t end = at;
        while (end < packet.size() && (std::isalnum(static_cast<unsigned char>(packet[end])) || packet[end] == '_' ||
                                       packet[end] == '-' || packet[end] == '.'))
            ++end;
        std::size_t quote = end;
        while (quote < packet.size() && (packet[quote] == ' ' || packet[quote] == '\t' || packet[quote] == '\n' ||
                                         packet[quote] == '\r' || packet[quote] == '='))
            ++quote;
        // No prefix name, or no quoted value after it, means that this is not a declaration.
        if (end == at || quote >= packet.size() || (packet[quote] != '"' && packet[quote] != '\''))
            continue;
        // The value ends at the same kind of quote that opened it. If none follows, the packet is
        // cut off, and the bindings found so far are returned.
        const std::size_t close = packet.find(packet[quote], quote + 1);
        if (close == std::string::npos)
            break;
        bindings.emplace_back(packet.substr(at, end - at), packet.substr(quote + 1, close - quote - 1));
        at = close + 1;
    }
    return bindings;
}

namespace {

// The IIM texts of a block, decoded by the character set it names.
Iim IimTexts(const Exiv2::IptcData& iptc, std::vector<std::string>* notes)
{
    Iim iim{iptc};
    iim.notes = notes;
    const auto charset = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    if (charset != iptc.end()) {
        const std::string set = charset->toString();
        // ESC % G is the ISO 2022 sequence that announces UTF-8.
        iim.utf8 = set == "\x1b%G";
        // ESC . A and ESC - A name Latin-1 itself; any other set is read as Windows-1252,
        // as a block that names none.
        iim.latin1 = IptcXmpReader::NamesLatin1(set);
        if (!iim.utf8 && !iim.latin1 && !iptc.empty() && notes)
            notes->push_back("IPTC-IIM texts of an unknown character set were read as Windows-1252");
    }
    return iim;
}

// The digest tells whether IIM was changed after the XMP was written.
bool IimChanged(const Exiv2::IptcData& iptc, const IptcXmpReader::Extras& extras)
{
    // True only if a digest was recorded and no longer fits the block. Without a recorded digest
    // nothing shows which side is newer, and the IIM counts as unchanged, so the XMP keeps its
    // precedence.
    if (iptc.empty())
        return false;
    const std::string recorded = IptcXmpReader::RecordedDigest(extras.photoshopResources);
    // The IIM inside the resources goes first; the block handed over separately serves when they
    // hold none.
    std::string block = IptcXmpReader::IimOf(extras.photoshopResources);
    if (block.empty())
        block = extras.iimBlock;
    return !recorded.empty() && !DigestMatches(recorded, block);
}

} // namespace

// Writes the texts of a changed IIM into the XMP data, by the same pick functions that Read uses.
// Returns true only if a property was replaced, so false means either an unchanged IIM or one that
// already agrees.
bool IptcXmpReader::AdoptChangedIim(const Exiv2::IptcData& iptc, Exiv2::XmpData& xmpData, const Extras& extras)
{
    if (!IimChanged(iptc, extras))
        return false;
    Iim iim = IimTexts(iptc, nullptr);
    // What Read takes of the IIM where the XMP says otherwise: found first, set after (the
    // view of the values points into them).
    std::vector<std::pair<std::string, std::unique_ptr<Exiv2::Value>>> changes;
    {
        // The index points into xmpData, so it lives only in this scope; the erasing and adding
        // happen after it is gone.
        const Xmp xmp(xmpData, extras.xmpNamespaces);
        // These pairs must match those in Read, or the XMP written here would differ from what
        // Read reports for the same file.
        static const std::pair<const char*, const char*> texts[] = {
            {"Xmp.photoshop.AuthorsPosition", "Iptc.Application2.BylineTitle"},
            {"Xmp.photoshop.Credit", "Iptc.Application2.Credit"},
            {"Xmp.photoshop.Source", "Iptc.Application2.Source"},
            {"Xmp.photoshop.Headline", "Iptc.Application2.Headline"},
            {"Xmp.iptc.Location", "Iptc.Application2.SubLocation"},
            {"Xmp.photoshop.City", "Iptc.Application2.City"},
            {"Xmp.photoshop.State", "Iptc.Application2.ProvinceState"},
            {"Xmp.photoshop.Country", "Iptc.Application2.CountryName"},
            {"Xmp.iptc.CountryCode", "Iptc.Application2.CountryCode"},
        };
        for (const auto& pair : texts) {
            const std::string own = XmpText(xmp, pair.first);
            // The flag is simply true, since the function has already returned for an unchanged
            // IIM. Pick gives either the XMP's own text or an IIM text that is not blank, so no
            // property is replaced by an empty one.
            const std::string picked = Pick(own, iim.One(pair.second), true);
            if (picked != own) {
                std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(Exiv2::xmpText).release());
                value->read(picked);
                changes.emplace_back(pair.first, std::move(value));
            }
        }
        static const std::pair<const char*, const char*> alternatives[] = {
            {"Xmp.dc.title", "Iptc.Application2.ObjectName"},
            {"Xmp.dc.description", "Iptc.Application2.Caption"},
            {"Xmp.dc.rights", "Iptc.Application2.Copyright"},
        };
        for (const auto& pair : alternatives) {
            const LanguageTexts own = XmpLanguageTexts(xmp, pair.first);
            // Only the defaults are compared, because the IIM has nothing to say about the other
            // languages.
            const std::string picked = DefaultOf(PickTexts(own, iim.One(pair.second), true));
            if (picked == DefaultOf(own))
                continue;
            // The default changes; the other languages stay.
            auto value = std::make_unique<Exiv2::LangAltValue>();
            // Starts from a copy of the existing languages. A property of another type has none to
            // keep, so the new value then holds the default alone.
            if (const Exiv2::Xmpdatum* datum = xmp.Find(pair.first); datum && datum->typeId() == Exiv2::langAlt)
                value->value_ = dynamic_cast<const Exiv2::LangAltValue&>(datum->value()).value_;
            value->value_["x-default"] = picked;
            changes.emplace_back(pair.first, std::move(value));
        }
        // Creators become an ordered array, because the first one is the main creator for Read;
        // keywords have no order and become a bag.
        static const std::tuple<const char*, const char*, Exiv2::TypeId> lists[] = {
            {"Xmp.dc.creator", "Iptc.Application2.Byline", Exiv2::xmpSeq},
            {"Xmp.dc.subject", "Iptc.Application2.Keywords", Exiv2::xmpBag},
        };
        for (const auto& [key, dataset, type] : lists) {
            const std::vector<std::string> own = XmpList(xmp, key);
            const std::vector<std::string> picked = PickList(own, iim.Values(dataset), true);
            if (picked == own)
                continue;
            // Each read call on an XMP array value appends one item, so the loop builds up the
            // list.
            std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(type).release());
            for (const std::string& item : picked)
                value->read(item);
            changes.emplace_back(key, std::move(value));
        }
        const std::optional<DateTime> fromIim = IimDate(iptc);
        const std::optional<DateTime> fromXmp = XmpDate(XmpText(xmp, "Xmp.photoshop.DateCreated"));
        // Compares the parsed dates, not the texts, as both blocks may spell the same time
        // differently. A date that is neither after nor before the other counts as equal, and a
        // difference in the zone alone changes nothing.
        if (fromIim && (!fromXmp || fromXmp->IsAfter(*fromIim) || fromXmp->IsBefore(*fromIim))) {
            std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(Exiv2::xmpText).release());
            value->read(IimDateText(iptc));
            changes.emplace_back("Xmp.photoshop.DateCreated", std::move(value));
        }
    }
    for (auto& change : changes) {
        const Exiv2::XmpKey key(change.first);
        // Searches again after each erase, because erasing invalidates the iterator, and goes on
        // until no property with this key is left to stand beside the new one.
        for (auto it = xmpData.findKey(key); it != xmpData.end(); it = xmpData.findKey(key))
            xmpData.erase(it);
        xmpData.add(key, change.second.get());
    }
    return !changes.empty();
}

// Fills the record field by field and leaves its inputs unchanged. A value that cannot be read
// leaves its field empty, and some such cases also add a note, so a poor file still gives a usable
// result.
DescriptiveMetadata IptcXmpReader::Read(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                        const Exiv2::XmpData& xmpData, const Extras& extras)
{
    DescriptiveMetadata m;
    if (extras.xmpDamaged)
        m.notes.push_back("its XMP packet is not well-formed and was left out");
    const Xmp xmp(xmpData, extras.xmpNamespaces);

    Iim iim = IimTexts(iptc, &m.notes);
    // Worked out once and passed to every pick, so that all fields follow the same verdict.
    const bool iimChanged = IimChanged(iptc, extras);

    // If Exif's Artist names anyone, the XMP and IIM creators are not looked at; the lists are not
    // combined.
    std::vector<std::string> creators = ExifCreators(exif);
    if (creators.empty())
        creators = PickList(XmpList(xmp, "Xmp.dc.creator"), iim.Values("Iptc.Application2.Byline"), iimChanged);
    if (!creators.empty()) {
        m.creator = creators.front();
        m.otherCreators.assign(creators.begin() + 1, creators.end());
    }
    m.creatorTitle = Pick(XmpText(xmp, "Xmp.photoshop.AuthorsPosition"), iim.One("Iptc.Application2.BylineTitle"),
                          iimChanged);
    ReadContact(xmp, "Xmp.iptc.CreatorContactInfo/", m.creatorContact);
    m.credit = Pick(XmpText(xmp, "Xmp.photoshop.Credit"), iim.One("Iptc.Application2.Credit"), iimChanged);
    m.source = Pick(XmpText(xmp, "Xmp.photoshop.Source"), iim.One("Iptc.Application2.Source"), iimChanged);

    // Only the first licensor of the list is read.
    const std::string licensor = "Xmp.plus.Licensor[1]/plus:";
    m.licensor = XmpText(xmp, licensor + "LicensorName");
    DescriptiveMetadata::Contact& lc = m.licensorContact;
    lc.address = XmpText(xmp, licensor + "LicensorStreetAddress");
    lc.city = XmpText(xmp, licensor + "LicensorCity");
    lc.region = XmpText(xmp, licensor + "LicensorRegion");
    lc.postcode = XmpText(xmp, licensor + "LicensorPostalCode");
    lc.country = XmpText(xmp, licensor + "LicensorCountry");
    lc.phone = XmpText(xmp, licensor + "LicensorTelephone1");
    lc.email = XmpText(xmp, licensor + "LicensorEmail");
    lc.url = XmpText(xmp, licensor + "LicensorURL");

    m.title = PickTexts(XmpLanguageTexts(xmp, "Xmp.dc.title"), iim.One("Iptc.Application2.ObjectName"), iimChanged);
    // Exif's description wins over both other blocks, which is why a camera's default text has to
    // be blanked first: it would otherwise hide a real caption.
    m.description = PickTexts(XmpLanguageTexts(xmp, "Xmp.dc.description"), iim.One("Iptc.Application2.Caption"),
                              iimChanged, ExifImageDescription(exif));
    m.headline = Pick(XmpText(xmp, "Xmp.photoshop.Headline"), iim.One("Iptc.Application2.Headline"), iimChanged);
    m.keywords = PickList(XmpList(xmp, "Xmp.dc.subject"), iim.Values("Iptc.Application2.Keywords"), iimChanged);
    m.persons = XmpList(xmp, "Xmp.iptcExt.PersonInImage");
    m.event = XmpLanguageTexts(xmp, "Xmp.iptcExt.Event");
    m.copyright = PickTexts(XmpLanguageTexts(xmp, "Xmp.dc.rights"), iim.One("Iptc.Application2.Copyright"),
                            iimChanged, ExifDescription(exif, "Exif.Image.Copyright"));
    m.usageTerms = XmpLanguageTexts(xmp, "Xmp.xmpRights.UsageTerms");

    // Location shown: the Extension's structure, else the Core's legacy fields.
    const std::string shown = "Xmp.iptcExt.LocationShown[1]/iptcExt:";
    m.location.sublocation = XmpText(xmp, shown + "Sublocation");
    m.location.city = XmpText(xmp, shown + "City");
    m.location.region = XmpText(xmp, shown + "ProvinceState");
    m.location.country = XmpText(xmp, shown + "CountryName");
    // The legacy fields are used only when the structure left the whole location empty. A city
    // from one is thus never joined with a country from the other.
    if (m.location.IsEmpty()) {
        m.location.sublocation = Pick(XmpText(xmp, "Xmp.iptc.Location"), iim.One("Iptc.Application2.SubLocation"),
                                      iimChanged);
        m.location.city = Pick(XmpText(xmp, "Xmp.photoshop.City"), iim.One("Iptc.Application2.City"), iimChanged);
        m.location.region = Pick(XmpText(xmp, "Xmp.photoshop.State"), iim.One("Iptc.Application2.ProvinceState"),
                                 iimChanged);
        m.location.country = Pick(XmpText(xmp, "Xmp.photoshop.Country"), iim.One("Iptc.Application2.CountryName"),
                                  iimChanged);
    }

    // The country where it was made: location created, else the Core's country code.
    std::string code = XmpText(xmp, "Xmp.iptcExt.LocationCreated[1]/iptcExt:CountryCode");
    if (code.empty())
        code = Pick(XmpText(xmp, "Xmp.iptc.CountryCode"), iim.One("Iptc.Application2.CountryCode"), iimChanged);
    if (!code.empty()) {
        // A code that cannot be converted is dropped with a note that quotes it, rather than
        // stored as it was found.
        m.countryCode = IsoCountryCodes::Alpha2(code);
        if (m.countryCode.empty())
            m.notes.push_back("the country code \"" + code + "\" is not one of ISO 3166 and was left out");
    }

    // Dates: XMP's copy of the Exif date, then the date created by the digest rule, then the
    // file's creation.
    std::optional<DateTime> created = XmpDate(XmpText(xmp, "Xmp.exif.DateTimeOriginal"));
    if (!created) {
        const std::optional<DateTime> fromXmp = XmpDate(XmpText(xmp, "Xmp.photoshop.DateCreated"));
        const std::optional<DateTime> fromIim = IimDate(iptc);
        // A changed IIM goes first, but only with a readable date; otherwise the XMP date is used,
        // and an unchanged IIM date serves when the XMP has none.
        created = (iimChanged && fromIim) ? fromIim : fromXmp ? fromXmp : fromIim;
    }
    if (!created)
        created = XmpDate(XmpText(xmp, "Xmp.xmp.CreateDate"));
    m.created = created;
    // ZoneOf searches in an order of its own, so the zone may come from another field than the
    // date above.
    m.createdZone = ZoneOf(exif, iptc, xmp);

    // XMP's copies of the Exif values the Exif block lacks.
    FileCommentValues& v = m.exifFromXmp;
    // A tag holding only blanks counts as lacking, so the XMP copy can fill it.
    auto lacks = [&](const char* key) { return ExifText(exif, key).empty(); };
    // Turns an empty text into an empty optional, so that a field is never set to a blank string.
    auto text = [&](const char* key) -> std::optional<std::string> {
        std::string t = XmpText(xmp, key);
        return t.empty() ? std::nullopt : std::optional<std::string>(std::move(t));
    };
    if (lacks("Exif.Image.Model"))
        v.camera = text("Xmp.tiff.Model");
    if (lacks("Exif.Image.Software")) {
        v.program = text("Xmp.tiff.Software");
        if (!v.program)
            v.program = text("Xmp.xmp.CreatorTool");
    }
    if (lacks("Exif.Photo.LightSource"))
        if (const auto light = XmpInteger(XmpText(xmp, "Xmp.exif.LightSource")))
            v.lightSource = static_cast<int>(*light);
    if (lacks("Exif.Photo.ColorSpace"))
        v.colorSpace = XmpInteger(XmpText(xmp, "Xmp.exif.ColorSpace"));
    if (lacks("Exif.Photo.FileSource"))
        if (const auto source = XmpInteger(XmpText(xmp, "Xmp.exif.FileSource")))
            v.fileSource = static_cast<int>(*source);
    if (lacks("Exif.GPSInfo.GPSLatitude"))
        v.latitude = XmpCoordinate(XmpText(xmp, "Xmp.exif.GPSLatitude"));
    if (lacks("Exif.GPSInfo.GPSLongitude")) {
        v.longitude = XmpCoordinate(XmpText(xmp, "Xmp.exif.GPSLongitude"));
        // XmpCoordinate gives east negative already, as the catalogue keeps longitudes.
    }
    if (lacks("Exif.GPSInfo.GPSAltitude"))
        if (auto altitude = XmpRational(XmpText(xmp, "Xmp.exif.GPSAltitude"))) {
            // The XMP altitude has no sign of its own; a reference of 1 means below sea level.
            // "1200/10" with reference "1" gives -120.
            if (XmpText(xmp, "Xmp.exif.GPSAltitudeRef") == "1")
                *altitude = -*altitude;
            v.altitude = altitude;
        }
    if (lacks("Exif.GPSInfo.GPSImgDirection"))
        v.direction = XmpRational(XmpText(xmp, "Xmp.exif.GPSImgDirection"));
    return m;
}

std::optional<int> IptcXmpReader::CreationZone(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                               const Exiv2::XmpData& xmp)
{
    // An empty packet gives no bindings, and none are needed: ZoneOf asks only for top-level
    // properties, whose keys Normalised leaves alone.
    return ZoneOf(exif, iptc, Xmp(xmp, XmpNamespaces(std::string())));
}

// Compares the whole folded text, so a description that merely mentions a digital camera is kept.
// An empty text is not boilerplate.
bool IptcXmpReader::IsCameraBoilerplate(const std::string& text)
{
    // Upper case, blanks trimmed and runs of them made one.
    std::string folded;
    // "  Olympus  digital camera " becomes "OLYMPUS DIGITAL CAMERA": leading blanks are dropped
    // because nothing has been collected yet, and a NUL counts as a blank.
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') {
            if (!folded.empty() && folded.back() != ' ')
                folded += ' ';
        } else {
            folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    static const std::set<std::string> defaults = {
        "OLYMPUS DIGITAL CAMERA", "KONICA MINOLTA DIGITAL CAMERA", "MINOLTA DIGITAL CAMERA",
        "SAMSUNG DIGITAL CAMERA", "SONY DSC",  "DIGITAL CAMERA", "DIGITAL STILL CAMERA",
        "KODAK DIGITAL STILL CAMERA", "EXIF_JPEG_PICTURE", "JPEG IMAGE", "DEFAULT"};
    if (defaults.count(folded) > 0)
        return true;
    // "SANYO DIGITAL CAMERA", "PENTAX DIGITAL CAMERA": a maker's one word before the words.
    static const std::string digitalCamera = " DIGITAL CAMERA";
    // The first blank must be the one that starts the ending. "SANYO DIGITAL CAMERA" has it at 5,
    // which is 20 - 15, and matches; "MY NEW DIGITAL CAMERA" has it at 2 instead of 21 - 15 = 6,
    // and is kept as a real description.
    if (folded.size() > digitalCamera.size() &&
        folded.compare(folded.size() - digitalCamera.size(), digitalCamera.size(), digitalCamera) == 0 &&
        folded.find(' ') == folded.size() - digitalCamera.size())
        return true;
    // Samsung's Digimax models name themselves in angle brackets:
    // "<Digimax i50 MP3, Samsung #1 MP3>".
    return folded.size() > 2 && folded.front() == '<' && folded.back() == '>' &&
           (folded.compare(1, 7, "DIGIMAX") == 0 || folded.find("SAMSUNG") != std::string::npos);
}
