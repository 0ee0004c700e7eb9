#include "filecomments/IptcXmpWriter.h"

#include "filecomments/CameraExifBlock.h"
#include "filecomments/ExivAccess.h"
#include "filecomments/ExtendedXmp.h"
#include "filecomments/IptcXmpReader.h"
#include "filecomments/JpegSegmentList.h"
#include "filecomments/QNCommentOnlyWriter.h"
#include "model/definitions/IsoCountryCodes.h"
#include "picture/NewFileNaming.h"

#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using LanguageTexts = DescriptiveMetadata::LanguageTexts;

// exiv2's image type of WebP (its header is not part of exiv2.hpp).
constexpr int WebpType = 23;

// The XMP properties this writer owns: the catalogue's data replaces whatever the copy had
// of them (a key equal to one of these, or below it).
const char* const kOwnedXmp[] = {
    "Xmp.dc.creator",         "Xmp.dc.description",        "Xmp.dc.subject",  "Xmp.dc.title",
    "Xmp.dc.rights",          "Xmp.photoshop.AuthorsPosition", "Xmp.photoshop.Credit",
    "Xmp.photoshop.Source",   "Xmp.photoshop.Headline",    "Xmp.photoshop.City",
    "Xmp.photoshop.State",    "Xmp.photoshop.Country",     "Xmp.photoshop.DateCreated",
    "Xmp.iptc.Location",      "Xmp.iptc.CountryCode",      "Xmp.iptc.CreatorContactInfo",
    "Xmp.iptcExt.PersonInImage", "Xmp.iptcExt.Event",      "Xmp.iptcExt.LocationShown",
    "Xmp.iptcExt.LocationCreated", "Xmp.xmpRights.UsageTerms", "Xmp.plus.Licensor",
};

// The IIM datasets this writer owns.
const char* const kOwnedIim[] = {
    "Iptc.Envelope.CharacterSet",    "Iptc.Application2.ObjectName",  "Iptc.Application2.Byline",      "Iptc.Application2.BylineTitle",
    "Iptc.Application2.Credit",      "Iptc.Application2.Source",      "Iptc.Application2.Caption",
    "Iptc.Application2.Headline",    "Iptc.Application2.Keywords",    "Iptc.Application2.Copyright",
    "Iptc.Application2.SubLocation", "Iptc.Application2.City",        "Iptc.Application2.ProvinceState",
    "Iptc.Application2.CountryName", "Iptc.Application2.CountryCode", "Iptc.Application2.DateCreated",
    "Iptc.Application2.TimeCreated",
};

bool Under(const std::string& key, const char* owned)
{
    const std::size_t n = std::strlen(owned);
    return key.compare(0, n, owned) == 0 && (key.size() == n || key[n] == '/' || key[n] == '[');
}

// What a copy of the picture's own file keeps of its own where the catalogue has no field:
// the source (photoshop:Source, 2:115) unless the values name one.
bool KeptFromOwnFile(const std::string& key, const DescriptiveMetadata& m)
{
    return m.source.empty() && Under(key, "Xmp.photoshop.Source");
}

// An array of structures of which the catalogue holds the first entry's fields named here
// (held): a copy of the picture's own file keeps the entries after the first, and the first
// entry's other fields while it still names what the catalogue names (identity, when the
// fields have one); a converted copy has only the catalogue's entry. whole: the catalogue's
// fields stand for the entry, so that the entry goes where the user removed them (a place
// shown, a licensor); else (Location Created, of which the catalogue holds the country
// only) its other fields stay all the same.
struct HeldEntry {
    const char* array;
    const char* prefix; // of the fields' names
    Exiv2::XmpValue::XmpArrayType type;
    std::vector<const char*> held;
    const char* identity;
    bool whole;
};
const HeldEntry kLocationShown = {"Xmp.iptcExt.LocationShown", "iptcExt:", Exiv2::XmpValue::xaBag,
                                  {"Sublocation", "City", "ProvinceState", "CountryName"}, "CountryName", true};
const HeldEntry kLocationCreated = {"Xmp.iptcExt.LocationCreated", "iptcExt:", Exiv2::XmpValue::xaBag,
                                    {"CountryCode"}, nullptr, false};
const HeldEntry kLicensor = {"Xmp.plus.Licensor", "plus:", Exiv2::XmpValue::xaSeq,
                             {"LicensorName", "LicensorStreetAddress", "LicensorCity", "LicensorRegion",
                              "LicensorPostalCode", "LicensorCountry", "LicensorTelephone1", "LicensorEmail",
                              "LicensorURL"},
                             "LicensorName", true};

bool InHeldEntries(const std::string& key)
{
    return Under(key, kLocationShown.array) || Under(key, kLocationCreated.array) || Under(key, kLicensor.array);
}

bool Owned(const std::string& key)
{
    for (const char* owned : kOwnedXmp)
        if (Under(key, owned))
            return true;
    return false;
}

// keep: a copy of the picture's own file (what the catalogue has no field for stays).
void EraseOwned(Exiv2::XmpData& xmp, const DescriptiveMetadata& m, bool keep)
{
    for (auto it = xmp.begin(); it != xmp.end();) {
        const std::string key = it->key();
        if (Owned(key) && !(keep && (KeptFromOwnFile(key, m) || InHeldEntries(key))))
            it = xmp.erase(it);
        else
            ++it;
    }
}

void EraseOwned(Exiv2::IptcData& iptc, const DescriptiveMetadata& m, bool keep)
{
    for (const char* key : kOwnedIim) {
        if (keep && m.source.empty() && std::strcmp(key, "Iptc.Application2.Source") == 0)
            continue;
        const Exiv2::IptcKey owned(key);
        for (auto it = iptc.begin(); it != iptc.end();) {
            if (it->record() == owned.record() && it->tag() == owned.tag())
                it = iptc.erase(it);
            else
                ++it;
        }
    }
}

void SetText(Exiv2::XmpData& xmp, const std::string& key, const std::string& text)
{
    if (text.empty())
        return;
    Exiv2::XmpTextValue value(text);
    xmp.add(Exiv2::XmpKey(key), &value);
}

void SetList(Exiv2::XmpData& xmp, const std::string& key, const std::vector<std::string>& items,
             Exiv2::TypeId type)
{
    if (items.empty())
        return;
    Exiv2::XmpArrayValue value(type);
    for (const std::string& item : items)
        value.read(item);
    xmp.add(Exiv2::XmpKey(key), &value);
}

void SetLanguages(Exiv2::XmpData& xmp, const std::string& key, const LanguageTexts& texts)
{
    if (texts.empty())
        return;
    Exiv2::LangAltValue value;
    for (const auto& entry : texts)
        if (!entry.second.empty())
            value.value_[entry.first] = entry.second;
    if (value.value_.empty())
        return;
    if (value.value_.find("x-default") == value.value_.end())
        value.value_["x-default"] = texts.front().second;
    xmp.add(Exiv2::XmpKey(key), &value);
}

// An empty struct or array of structs, which its fields then fill.
void OpenContainer(Exiv2::XmpData& xmp, const std::string& key, Exiv2::XmpValue::XmpArrayType array)
{
    Exiv2::XmpTextValue value;
    if (array == Exiv2::XmpValue::xaNone)
        value.setXmpStruct();
    else
        value.setXmpArrayType(array);
    xmp.add(Exiv2::XmpKey(key), &value);
}

// The array's entries as the file has them (left in the packet by EraseOwned for a copy of
// the picture's own file) are taken out and put back behind the catalogue's first entry
// (fields: its texts by name, none when the catalogue has no such entry), numbered anew.
void PutHeldEntry(Exiv2::XmpData& xmp, const HeldEntry& a, const std::vector<std::pair<const char*, std::string>>& fields)
{
    using Part = std::pair<std::string, std::unique_ptr<Exiv2::Value>>; // the key after "[n]", its value
    std::map<long, std::vector<Part>> entries;
    const std::string array = a.array;
    for (auto it = xmp.begin(); it != xmp.end();) {
        const std::string key = it->key();
        if (!Under(key, a.array)) {
            ++it;
            continue;
        }
        const std::size_t close = key.find(']', array.size());
        if (key.size() > array.size() && key[array.size()] == '[' && close != std::string::npos) {
            long n = 0;
            std::from_chars(key.data() + array.size() + 1, key.data() + close, n);
            entries[n].emplace_back(key.substr(close + 1), std::unique_ptr<Exiv2::Value>(it->value().clone().release()));
        }
        it = xmp.erase(it);
    }
    bool any = false;
    for (const auto& field : fields)
        any = any || !field.second.empty();
    std::vector<Part> first; // what stays of the file's first entry
    if (!entries.empty()) {
        std::vector<Part> own = std::move(entries.begin()->second);
        entries.erase(entries.begin());
        // A field of the entry itself ("/ns:Name"), whatever prefix the file bound its namespace to.
        auto named = [&](const Part& part, const char* name) {
            const std::string& rest = part.first;
            const std::size_t colon = rest.find(':');
            return !rest.empty() && rest[0] == '/' && colon != std::string::npos &&
                   rest.find_first_of("/[", 1) == std::string::npos && rest.compare(colon + 1, std::string::npos, name) == 0;
        };
        auto held = [&](const Part& part) {
            return std::any_of(a.held.begin(), a.held.end(), [&](const char* name) { return named(part, name); });
        };
        std::string ownIdentity;
        std::string identity;
        if (a.identity) {
            for (const Part& part : own)
                if (named(part, a.identity))
                    ownIdentity = part.second->toString();
            for (const auto& field : fields)
                if (std::strcmp(field.first, a.identity) == 0)
                    identity = field.second;
        }
        // Another place, another licensor: what the file said of the old one goes with it;
        // so does an entry whose fields the user removed from the catalogue.
        const bool same = ownIdentity.empty() || ownIdentity == identity;
        const bool removed = a.whole && !any && std::any_of(own.begin(), own.end(), held);
        if (same && !removed)
            for (Part& part : own)
                if (!held(part))
                    first.push_back(std::move(part));
    }
    const bool firstEntry =
        any || std::any_of(first.begin(), first.end(), [](const Part& part) { return !part.first.empty(); });
    if (!firstEntry && entries.empty())
        return;
    OpenContainer(xmp, array, a.type);
    long n = 0;
    auto put = [&](std::vector<Part>& parts) {
        const std::string item = array + "[" + std::to_string(++n) + "]";
        for (const Part& part : parts)
            xmp.add(Exiv2::XmpKey(item + part.first), part.second.get());
    };
    if (firstEntry) {
        // The entry's own mark (a structure) before its fields: set after them, it would
        // start the entry anew.
        const std::string item = array + "[1]";
        ++n;
        for (const Part& part : first)
            if (part.first.empty())
                xmp.add(Exiv2::XmpKey(item), part.second.get());
        for (const auto& field : fields)
            SetText(xmp, item + "/" + a.prefix + field.first, field.second);
        for (const Part& part : first)
            if (!part.first.empty())
                xmp.add(Exiv2::XmpKey(item + part.first), part.second.get());
    }
    for (auto& entry : entries)
        put(entry.second);
}

// The longest text (in bytes) of each IIM dataset this writer fills.
struct IimLength {
    const char* key;
    std::size_t bytes;
};
const IimLength kIimLengths[] = {
    {"Iptc.Application2.ObjectName", 64},    {"Iptc.Application2.Byline", 32},
    {"Iptc.Application2.BylineTitle", 32},
    {"Iptc.Application2.Credit", 32},        {"Iptc.Application2.Source", 32},
    {"Iptc.Application2.Caption", 2000},     {"Iptc.Application2.Headline", 256},
    {"Iptc.Application2.Keywords", 64},      {"Iptc.Application2.Copyright", 128},
    {"Iptc.Application2.SubLocation", 32},   {"Iptc.Application2.City", 32},
    {"Iptc.Application2.ProvinceState", 32}, {"Iptc.Application2.CountryName", 64},
    {"Iptc.Application2.CountryCode", 3},
};

// A text cut to at most that many bytes, never inside a character.
std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

void SetIim(Exiv2::IptcData& iptc, const char* key, const std::string& text)
{
    if (text.empty())
        return;
    std::string cut = text;
    for (const IimLength& length : kIimLengths)
        if (std::strcmp(length.key, key) == 0)
            cut = CutUtf8(text, length.bytes);
    if (cut.empty())
        return;
    Exiv2::StringValue value(cut);
    iptc.add(Exiv2::IptcKey(key), &value);
}

std::vector<std::string> Creators(const DescriptiveMetadata& m)
{
    std::vector<std::string> creators;
    if (!m.creator.empty())
        creators.push_back(m.creator);
    for (const std::string& more : m.otherCreators)
        if (!more.empty())
            creators.push_back(more);
    return creators;
}

// Several creators in the one Exif Artist text: "; " between them, a name that holds a
// semicolon or a quote in quotes (with its quotes doubled).
std::string ArtistText(const std::vector<std::string>& creators)
{
    std::string text;
    for (const std::string& creator : creators) {
        if (!text.empty())
            text += "; ";
        if (creator.find_first_of(";\"") == std::string::npos) {
            text += creator;
            continue;
        }
        text += '"';
        for (char c : creator)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text;
}

std::string DefaultText(const LanguageTexts& texts)
{
    for (const auto& entry : texts)
        if (entry.first == "x-default")
            return entry.second;
    return texts.empty() ? std::string() : texts.front().second;
}

std::string TwoDigits(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

std::string ZoneText(int minutes)
{
    const int magnitude = minutes < 0 ? -minutes : minutes;
    return (minutes < 0 ? "-" : "+") + TwoDigits(magnitude / 60) + ":" + TwoDigits(magnitude % 60);
}

// An XMP date of the parts known from the year on ("2021", "2021-07", "2021-07-04T10:11:12"),
// a time with its zone when that is known.
std::string XmpDateText(const DateTime& d, std::optional<int> zone)
{
    if (d.GetYear() < 1 || d.GetYear() > 9999)
        return std::string();
    char year[8];
    std::snprintf(year, sizeof year, "%04d", d.GetYear());
    std::string text = year;
    if (d.GetMonth() < 1 || d.GetMonth() > 12)
        return text;
    text += "-" + TwoDigits(d.GetMonth());
    if (d.GetDay() < 1 || d.GetDay() > 31)
        return text;
    text += "-" + TwoDigits(d.GetDay());
    if (d.GetHour() < 0 || d.GetHour() > 23 || d.GetMinute() < 0 || d.GetMinute() > 59)
        return text;
    text += "T" + TwoDigits(d.GetHour()) + ":" + TwoDigits(d.GetMinute());
    if (d.GetSecond() >= 0 && d.GetSecond() <= 59)
        text += ":" + TwoDigits(d.GetSecond());
    return zone ? text + ZoneText(*zone) : text;
}

// "DDD,MM.mmmmmmk" of degrees, negative south (latitude) or east (the catalogue's longitudes).
std::string XmpCoordinateText(double value, bool latitude)
{
    const char hemisphere = latitude ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'E' : 'W');
    const double magnitude = value < 0 ? -value : value;
    const int degrees = static_cast<int>(magnitude);
    // The minutes in the C locale, whatever the program's locale says.
    char minutes[32];
    const auto end = std::to_chars(minutes, minutes + sizeof minutes, (magnitude - degrees) * 60,
                                   std::chars_format::fixed, 6).ptr;
    return std::to_string(degrees) + "," + std::string(minutes, end) + hemisphere;
}

// The texts of a language alternative of the file (x-default first), empty when none.
LanguageTexts LanguagesOf(const Exiv2::XmpData& xmp, const char* key)
{
    LanguageTexts texts;
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end() || it->typeId() != Exiv2::langAlt)
        return texts;
    const auto* value = dynamic_cast<const Exiv2::LangAltValue*>(&it->value());
    if (!value)
        return texts;
    for (const auto& entry : value->value_)
        if (entry.first == "x-default")
            texts.insert(texts.begin(), entry);
        else
            texts.push_back(entry);
    return texts;
}

// A text the catalogue holds in one language only: where it is still the file's default
// text, the file's other languages of it stay (they translate the same text).
LanguageTexts WithOwnTranslations(const LanguageTexts& catalogue, const LanguageTexts& own)
{
    if (catalogue.size() != 1 || own.size() < 2 || own.front().first != "x-default" ||
        own.front().second != catalogue.front().second)
        return catalogue;
    return own;
}

// exifHasGps: the file's Exif holds the position already (XMP then needs no copy of it).
void Fill(Exiv2::XmpData& xmp, const DescriptiveMetadata& m, bool exifHasGps)
{
    SetList(xmp, "Xmp.dc.creator", Creators(m), Exiv2::xmpSeq);
    SetText(xmp, "Xmp.photoshop.AuthorsPosition", m.creatorTitle);
    if (!m.creatorContact.IsEmpty()) {
        const std::string c = "Xmp.iptc.CreatorContactInfo";
        OpenContainer(xmp, c, Exiv2::XmpValue::xaNone);
        SetText(xmp, c + "/Iptc4xmpCore:CiAdrExtadr", m.creatorContact.address);
        SetText(xmp, c + "/Iptc4xmpCore:CiAdrCity", m.creatorContact.city);
        SetText(xmp, c + "/Iptc4xmpCore:CiAdrRegion", m.creatorContact.region);
        SetText(xmp, c + "/Iptc4xmpCore:CiAdrPcode", m.creatorContact.postcode);
        SetText(xmp, c + "/Iptc4xmpCore:CiAdrCtry", m.creatorContact.country);
        SetText(xmp, c + "/Iptc4xmpCore:CiTelWork", m.creatorContact.phone);
        SetText(xmp, c + "/Iptc4xmpCore:CiEmailWork", m.creatorContact.email);
        SetText(xmp, c + "/Iptc4xmpCore:CiUrlWork", m.creatorContact.url);
    }
    SetText(xmp, "Xmp.photoshop.Credit", m.credit);
    SetText(xmp, "Xmp.photoshop.Source", m.source);
    {
        const DescriptiveMetadata::Contact& c = m.licensorContact;
        const bool licensor = !m.licensor.empty();
        PutHeldEntry(xmp, kLicensor,
                     {{"LicensorName", m.licensor},
                      {"LicensorStreetAddress", licensor ? c.address : std::string()},
                      {"LicensorCity", licensor ? c.city : std::string()},
                      {"LicensorRegion", licensor ? c.region : std::string()},
                      {"LicensorPostalCode", licensor ? c.postcode : std::string()},
                      {"LicensorCountry", licensor ? c.country : std::string()},
                      {"LicensorTelephone1", licensor ? c.phone : std::string()},
                      {"LicensorEmail", licensor ? c.email : std::string()},
                      {"LicensorURL", licensor ? c.url : std::string()}});
    }
    SetLanguages(xmp, "Xmp.dc.title", m.title);
    SetLanguages(xmp, "Xmp.dc.description", m.description);
    SetText(xmp, "Xmp.photoshop.Headline", m.headline);
    SetList(xmp, "Xmp.dc.subject", m.keywords, Exiv2::xmpBag);
    SetList(xmp, "Xmp.iptcExt.PersonInImage", m.persons, Exiv2::xmpBag);
    SetLanguages(xmp, "Xmp.iptcExt.Event", m.event);
    SetLanguages(xmp, "Xmp.dc.rights", m.copyright);
    SetLanguages(xmp, "Xmp.xmpRights.UsageTerms", m.usageTerms);
    PutHeldEntry(xmp, kLocationShown,
                 {{"Sublocation", m.location.sublocation},
                  {"City", m.location.city},
                  {"ProvinceState", m.location.region},
                  {"CountryName", m.location.country}});
    if (!m.location.IsEmpty()) {
        // The Core's legacy fields for older readers.
        SetText(xmp, "Xmp.iptc.Location", m.location.sublocation);
        SetText(xmp, "Xmp.photoshop.City", m.location.city);
        SetText(xmp, "Xmp.photoshop.State", m.location.region);
        SetText(xmp, "Xmp.photoshop.Country", m.location.country);
    }
    // Location Created the file kept (its city, say) gets the country code in its first
    // location.
    PutHeldEntry(xmp, kLocationCreated, {{"CountryCode", m.countryCode}});
    SetText(xmp, "Xmp.iptc.CountryCode", m.countryCode);
    if (m.created)
        SetText(xmp, "Xmp.photoshop.DateCreated", XmpDateText(*m.created, m.createdZone));

    // XMP's copies of Exif values the copy's Exif lacks.
    const FileCommentValues& v = m.exifFromXmp;
    if (v.latitude && v.longitude && !exifHasGps && xmp.findKey(Exiv2::XmpKey("Xmp.exif.GPSLatitude")) == xmp.end()) {
        SetText(xmp, "Xmp.exif.GPSLatitude", XmpCoordinateText(*v.latitude, true));
        SetText(xmp, "Xmp.exif.GPSLongitude", XmpCoordinateText(*v.longitude, false));
    }
}

// The texts the block keeps (datasets this writer does not own) in UTF-8, as the character
// set it then names: a block without that name held Windows-1252 (or the Latin-1 it named).
void TextsToUtf8(Exiv2::IptcData& iptc)
{
    const auto set = iptc.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    if (set != iptc.end() && set->toString() == "\x1b%G")
        return;
    const bool latin1 = set != iptc.end() && IptcXmpReader::NamesLatin1(set->toString());
    for (Exiv2::Iptcdatum& datum : iptc)
        if (datum.record() == Exiv2::IptcDataSets::application2 && datum.typeId() == Exiv2::string)
            datum.setValue(IptcXmpReader::SingleByteText(datum.toString(), !latin1));
}

// zone: of the time created, minutes east of UTC; IIM's time needs one, so without it the
// time goes into XMP only.
void Fill(Exiv2::IptcData& iptc, const DescriptiveMetadata& m, std::optional<int> zone)
{
    SetIim(iptc, "Iptc.Envelope.CharacterSet", "\x1b%G");
    for (const std::string& creator : Creators(m))
        SetIim(iptc, "Iptc.Application2.Byline", creator);
    SetIim(iptc, "Iptc.Application2.BylineTitle", m.creatorTitle);
    SetIim(iptc, "Iptc.Application2.Credit", m.credit);
    SetIim(iptc, "Iptc.Application2.Source", m.source);
    SetIim(iptc, "Iptc.Application2.ObjectName", DefaultText(m.title));
    SetIim(iptc, "Iptc.Application2.Caption", DefaultText(m.description));
    SetIim(iptc, "Iptc.Application2.Headline", m.headline);
    for (const std::string& keyword : m.keywords)
        SetIim(iptc, "Iptc.Application2.Keywords", keyword);
    SetIim(iptc, "Iptc.Application2.Copyright", DefaultText(m.copyright));
    SetIim(iptc, "Iptc.Application2.SubLocation", m.location.sublocation);
    SetIim(iptc, "Iptc.Application2.City", m.location.city);
    SetIim(iptc, "Iptc.Application2.ProvinceState", m.location.region);
    SetIim(iptc, "Iptc.Application2.CountryName", m.location.country);
    SetIim(iptc, "Iptc.Application2.CountryCode", IsoCountryCodes::Alpha3(m.countryCode));
    if (m.created && m.created->IsCompleteDate() && m.created->GetYear() >= 1 && m.created->GetYear() <= 9999) {
        Exiv2::DateValue date(m.created->GetYear(), m.created->GetMonth(), m.created->GetDay());
        iptc.add(Exiv2::IptcKey("Iptc.Application2.DateCreated"), &date);
        const DateTime& t = *m.created;
        if (zone && t.GetHour() >= 0 && t.GetHour() <= 23 && t.GetMinute() >= 0 && t.GetMinute() <= 59) {
            Exiv2::TimeValue time(t.GetHour(), t.GetMinute(), t.GetSecond() >= 0 ? t.GetSecond() : 0,
                                  *zone / 60, *zone % 60);
            iptc.add(Exiv2::IptcKey("Iptc.Application2.TimeCreated"), &time);
        }
    }
}

// The Exif texts that say what the XMP says (the MWG reads a non-blank one first): tag
// number, key and text; an empty text leaves the tag blank or without a value.
struct ExifText {
    int tag;
    const char* key;
    std::string text;
};

std::vector<ExifText> ExifTexts(const DescriptiveMetadata& m)
{
    return {{0x010E, "Exif.Image.ImageDescription", DefaultText(m.description)},
            {0x013B, "Exif.Image.Artist", ArtistText(Creators(m))},
            {0x8298, "Exif.Image.Copyright", DefaultText(m.copyright)}};
}

// The Windows texts of title, comment, author, keywords and subject: the catalogue's values
// are elsewhere, so old ones there would contradict them.
struct WindowsText {
    int tag;
    const char* key;
};
const WindowsText kWindowsTexts[] = {
    {0x9C9B, "Exif.Image.XPTitle"},    {0x9C9C, "Exif.Image.XPComment"}, {0x9C9D, "Exif.Image.XPAuthor"},
    {0x9C9E, "Exif.Image.XPKeywords"}, {0x9C9F, "Exif.Image.XPSubject"},
};

void Fill(Exiv2::ExifData& exif, const DescriptiveMetadata& m)
{
    for (const WindowsText& t : kWindowsTexts) {
        auto it = exif.findKey(Exiv2::ExifKey(t.key));
        while (it != exif.end()) {
            exif.erase(it);
            it = exif.findKey(Exiv2::ExifKey(t.key));
        }
    }
    for (const ExifText& t : ExifTexts(m)) {
        auto it = exif.findKey(Exiv2::ExifKey(t.key));
        while (it != exif.end()) {
            exif.erase(it);
            it = exif.findKey(Exiv2::ExifKey(t.key));
        }
        if (!t.text.empty())
            exif[t.key] = t.text;
    }
}

std::string LowerExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Moves a finished temporary file to its name; replace false refuses a name that is taken.
void Rename(const std::string& from, const std::string& to, bool replace)
{
    if (replace) {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (!ec)
            return;
        throw Exiv2::Error(Exiv2::kerFileRenameFailed, from, to, ec.message());
    }
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return;
    }
    throw Exiv2::Error(Exiv2::kerFileRenameFailed, from, to, std::strerror(errno));
}

// What a JPEG's one XMP segment holds of a packet: its 65,533 bytes less the namespace name
// before the packet.
constexpr std::size_t MaxJpegPacketBytes = 65533 - 29;

// The packet's bytes as exiv2 writes it into a JPEG.
std::size_t PacketBytes(const Exiv2::XmpData& xmp)
{
    std::string packet;
    if (ExivAccess::Encode(packet, xmp, Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitAllFormatting) != 0)
        return 0;
    return packet.size();
}

// Whether the file holds maker notes that a write of its metadata would re-encode from the
// camera's own: a TIFF's or a WebP's (a JPEG's block and a PNG's eXIf chunk are kept as they
// are; a PNG's Exif text chunk is exiv2's own encoding already).
bool WouldReencodeMakerNotes(const std::string& path)
{
    return ExivAccess::Guard("Cannot read the metadata of " + path, [&] {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (image->imageType() == Exiv2::ImageType::jpeg || image->imageType() == Exiv2::ImageType::png)
            return false;
        ExivAccess::ReadMetadata(*image);
        return CameraExifBlock::HasMakerNotes(image->exifData());
    });
}

} // namespace

std::string IptcXmpWriter::SidecarPath(const std::string& path)
{
    return path + ".xmp";
}

std::string IptcXmpWriter::NamesakeSidecarPath(const std::string& path)
{
    return fs::path(path).replace_extension(".xmp").string();
}

bool IptcXmpWriter::CanEmbed(const std::string& path)
{
    static const char* const embeddable[] = {".jpg", ".jpeg", ".jpe", ".tif", ".tiff", ".png", ".webp"};
    const std::string extension = LowerExtension(path);
    if (std::none_of(std::begin(embeddable), std::end(embeddable),
                     [&](const char* e) { return extension == e; }))
        return false;
    return ExivAccess::Guard("Cannot read the format of " + path, [&] {
        const int type = Exiv2::ImageFactory::getType(path);
        return type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::tiff ||
               type == Exiv2::ImageType::png || type == WebpType;
    });
}

IptcXmpWriter::Result IptcXmpWriter::Write(const std::string& path, const DescriptiveMetadata& given,
                                           std::string* sidecar, bool keepExifBlock, std::vector<std::string>* notes)
{
    // A character XMP cannot carry is mended in its own value: the rest goes all the same.
    DescriptiveMetadata values = given;
    std::vector<std::string> mended;
    values.MendCharacters(mended);
    if (notes)
        notes->insert(notes->end(), mended.begin(), mended.end());
    // A copy of the picture's own file whose camera's maker notes exiv2 would write anew (a
    // TIFF's, a WebP's: only a JPEG's or a PNG's Exif block can be kept as it is) stays byte
    // for byte: its descriptions go into the sidecar.
    const bool embed = CanEmbed(path) && !(keepExifBlock && WouldReencodeMakerNotes(path));
    // A file with nothing to say gets no sidecar; a copy still loses what it said before.
    if (values.IsEmpty() && !embed)
        return Result::Nothing;
    const std::string target = embed ? path : SidecarPath(path);
    std::error_code ec;
    if (!embed && fs::exists(target, ec))
        QN_THROW_IMAGING(QNImagingException::MetadataFailed,
                         "Cannot write the sidecar " + target + " (a file of that name exists)");

    // The file is made beside its place and takes it when whole.
    QTemporaryFile temp(QString::fromStdString(NewFileNaming::TemporaryTemplate(target)));
    temp.setAutoRemove(true);
    if (!temp.open())
        QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot create a file beside " + target);
    const std::string work = temp.fileName().toStdString();
    if (embed) {
        QFile original(QString::fromStdString(path));
        if (!original.open(QIODevice::ReadOnly))
            QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot read " + path);
        while (!original.atEnd()) {
            const QByteArray chunk = original.read(1 << 20);
            if (chunk.isEmpty() || temp.write(chunk) != chunk.size())
                QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot copy " + path);
        }
    }
    if (!temp.flush())
        QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot write beside " + target);
    temp.close();
    if (embed)
        JpegSegmentList::MendShortLengths(work);

    const std::string failure = "Cannot write the descriptions into " + target;
    auto descriptions = [&](Exiv2::Image& image) {
        Exiv2::XmpData xmp = image.xmpData();
        // A JPEG's extended XMP goes into the one packet written anew (a property of the main
        // packet stays its own).
        std::vector<std::string> extended;
        if (image.imageType() == Exiv2::ImageType::jpeg) {
            const ExtendedXmp::Merged merged = ExtendedXmp::Into(JpegSegmentList::Read(work), xmp);
            extended = merged.added;
            if (!merged.refusal.empty() && notes)
                notes->push_back("its extended XMP was left out of the copy: " + merged.refusal);
        }
        DescriptiveMetadata m = values;
        if (keepExifBlock) {
            m.copyright = WithOwnTranslations(values.copyright, LanguagesOf(xmp, "Xmp.dc.rights"));
            m.usageTerms = WithOwnTranslations(values.usageTerms, LanguagesOf(xmp, "Xmp.xmpRights.UsageTerms"));
        }
        const Exiv2::IptcData ownIptc = image.iptcData();
        // The picture's own zone, or none: never the zone of the machine that exports.
        if (!m.createdZone)
            m.createdZone = IptcXmpReader::CreationZone(image.exifData(), ownIptc, xmp);
        const std::optional<int> zone = m.createdZone;
        EraseOwned(xmp, m, keepExifBlock);
        // The packet is written anew: an extension it named would be stale.
        // (By its text: the library knows the prefix only once a packet has bound it.)
        for (auto it = xmp.begin(); it != xmp.end();)
            it = it->key() == "Xmp.xmpNote.HasExtendedXMP" ? xmp.erase(it) : std::next(it);
        const Exiv2::ExifData& exif = image.exifData();
        Fill(xmp, m, exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")) != exif.end());
        // A sidecar says that the program wrote it, so that its import prefers it to what
        // the picture's file itself says (a HEIF copy keeps its own old texts).
        if (!embed)
            SetText(xmp, ExivAccess::DescribesKey, fs::path(path).filename().string());
        // A packet too large for a JPEG's one XMP segment goes without what the extension
        // added, and says so.
        if (!extended.empty() && PacketBytes(xmp) > MaxJpegPacketBytes) {
            std::string names;
            for (auto it = xmp.begin(); it != xmp.end();) {
                const std::string top = ExtendedXmp::TopProperty(it->key());
                if (std::find(extended.begin(), extended.end(), top) == extended.end()) {
                    ++it;
                    continue;
                }
                if (names.find(top) == std::string::npos)
                    names += (names.empty() ? "" : ", ") + top;
                it = xmp.erase(it);
            }
            if (notes && !names.empty())
                notes->push_back("its extended XMP did not fit into the copy's XMP packet and was left out (" +
                                 names + ")");
        }
        image.setXmpData(xmp);
        if (embed && image.supportsMetadata(Exiv2::mdIptc)) {
            Exiv2::IptcData iptc = image.iptcData();
            TextsToUtf8(iptc);
            EraseOwned(iptc, m, keepExifBlock);
            Fill(iptc, m, zone);
            image.setIptcData(iptc);
        }
    };
    const int type = embed ? ExivAccess::Guard(failure, [&] { return Exiv2::ImageFactory::getType(work); }) : -1;
    const bool jpeg = type == Exiv2::ImageType::jpeg;
    // exiv2 re-encodes the camera's maker notes on any write, and gets several makers' wrong:
    // a file that holds them keeps its Exif block as it is.
    const bool makerNotes = embed && ExivAccess::Guard(failure, [&] {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(work);
        ExivAccess::ReadMetadata(*image);
        return CameraExifBlock::HasMakerNotes(image->exifData());
    });
    const std::string pngBlock = type == Exiv2::ImageType::png && makerNotes ? CameraExifBlock::FromPng(work) : std::string();
    // The block's texts change only where they have room; the Windows texts are blanked.
    auto withTexts = [&](const std::string& segment) {
        std::vector<std::pair<int, std::string>> texts;
        for (const ExifText& t : ExifTexts(values))
            texts.emplace_back(t.tag, t.text);
        std::vector<int> blanks;
        for (const WindowsText& t : kWindowsTexts)
            blanks.push_back(t.tag);
        return JpegSegmentList::WithExifTexts(segment, texts, blanks);
    };
    if (jpeg && (keepExifBlock || makerNotes)) {
        // A copy of the picture's own file, or one with the camera's maker notes: its Exif
        // block stays byte for byte but for its texts.
        QNCommentOnlyWriter::ChangeKeepingExif(work, descriptions, withTexts(JpegSegmentList::ExifSegment(work)));
    } else if (!pngBlock.empty() && !CameraExifBlock::JpegSegment(pngBlock).empty()) {
        const std::string exif = CameraExifBlock::OfJpegSegment(withTexts(CameraExifBlock::JpegSegment(pngBlock)));
        ExivAccess::Guard(failure, [&] {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(work);
            ExivAccess::ReadMetadata(*image);
            descriptions(*image);
            image->setExifData(Exiv2::ExifData());
            ExivAccess::WriteMetadata(*image);
            return 0;
        });
        CameraExifBlock::PutIntoPng(work, exif);
    } else {
        ExivAccess::Guard(failure, [&] {
            Exiv2::Image::AutoPtr image = embed ? Exiv2::ImageFactory::open(work)
                                                : Exiv2::ImageFactory::create(Exiv2::ImageType::xmp, work);
            if (embed)
                ExivAccess::ReadMetadata(*image);
            descriptions(*image);
            // exiv2 0.27 says a WebP file supports no metadata, yet it reads and writes its
            // Exif chunk: left alone, the old Artist and caption would outvote the new XMP.
            if (embed && (image->supportsMetadata(Exiv2::mdExif) || image->imageType() == WebpType)) {
                Exiv2::ExifData exif = image->exifData();
                Fill(exif, values);
                image->setExifData(exif);
            }
            ExivAccess::WriteMetadata(*image);
            return 0;
        });
        if (jpeg)
            JpegSegmentList::PutIptcDigest(work);
    }
    if (jpeg)
        JpegSegmentList::DropExtendedXmp(work);
    // What went in is read back: exiv2 writes an empty packet for what it cannot serialise.
    ExivAccess::Guard(failure, [&] {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(work);
        ExivAccess::ReadMetadata(*image);
        if (image->xmpData().empty() && !values.IsEmpty())
            throw Exiv2::Error(Exiv2::kerErrorMessage, "the XMP packet came out empty");
        return 0;
    });
    // A new sidecar gets the usual mode, a copy keeps its own.
    struct stat st{};
    const mode_t mode = embed && ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777)
                                                                : static_cast<mode_t>(NewFileNaming::NewFileMode());
    ::chmod(work.c_str(), mode);
    ExivAccess::Guard(failure, [&] {
        Rename(work, target, embed);
        return 0;
    });
    temp.setAutoRemove(false); // renamed: nothing is left to remove
    if (!embed && sidecar)
        *sidecar = target;
    return embed ? Result::Embedded : Result::Sidecar;
}
