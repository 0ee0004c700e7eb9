/*
 * Puts known descriptions into picture files with exiv2 and flattens what the catalogue then holds
 * of a picture into a map of texts, so that two pictures, or a picture and its expected values,
 * can be compared key by key. A test first needs an existing image file, writes XMP or IIM into
 * it, imports it with the inherited Import and passes the resulting picture to Described. The two
 * writers each load the file's metadata and replace their own kind, so both can be used on one
 * file. Emptying the catalogue between imports lets a test start again from nothing, with the same
 * paths.
 */
#ifndef QN_TESTS_IMPORT_IMPORTDESCRIPTIONSFIXTURE_H
#define QN_TESTS_IMPORT_IMPORTDESCRIPTIONSFIXTURE_H

// An import fixture for descriptions: XMP and IIM written into a file by exiv2, every field
// of the README's table in English and German, and what the catalogue holds of a picture in
// comparable texts.

#include "import/EngineImportFixture.h"

#include "database/Database.h"
#include "support/TestSupport.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/records/Author.h"
#include "model/records/Company.h"
#include "model/records/Limit.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QNImportTest {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The writers are static and touch nothing but the file they are given; the catalogue is used by
// SetUp, EmptyCatalogue and Described.
class ImportDescriptions : public EngineImportFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, before the languages are asked for.
        ImportFixture::SetUp();
        XercesDataElementManager& elements = XercesDataElementManager::Instance();
        en = elements.LanguageByLocale("en");
        de = elements.LanguageByLocale("de");
        // The result is used without a check, so the languages of the test catalogue must include
        // German.
        de->SetActive(true);
    }

    // XMP written by exiv2: plain values by their text form ("lang=de ..." for a language
    // alternative); keys in lists become bags or sequences of several items.
    static void SetXmp(const std::string& path, const Pairs& values,
                       const std::map<std::string, std::vector<std::string>>& lists = {})
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        // The existing metadata must be read first, because writeMetadata stores what the image
        // object holds; without this, whatever else the file carried would be lost. The XMP below
        // starts as a copy of the file's own, so values are added to it.
        image->readMetadata();
        Exiv2::XmpData xmp = image->xmpData();
        // exiv2 needs the structure itself before any field with a path through it, such as
        // CreatorContactInfo/Iptc4xmpCore:CiAdrCity. It is added on every call, whether or not the
        // values use it.
        for (const auto& structure : {"Xmp.iptc.CreatorContactInfo"}) {
            Exiv2::XmpTextValue v;
            v.setXmpStruct();
            xmp.add(Exiv2::XmpKey(structure), &v);
        }
        // Likewise the arrays must stand before their items, which are addressed from 1, as in
        // Licensor[1]/plus:LicensorName. A bag is unordered and a sequence is ordered. A new path
        // through another structure or array needs its container added here or above.
        for (const auto& array : {std::make_pair("Xmp.iptcExt.LocationShown", Exiv2::XmpValue::xaBag),
                                  std::make_pair("Xmp.iptcExt.LocationCreated", Exiv2::XmpValue::xaBag),
                                  std::make_pair("Xmp.plus.Licensor", Exiv2::XmpValue::xaSeq)}) {
            Exiv2::XmpTextValue v;
            v.setXmpArrayType(array.second);
            xmp.add(Exiv2::XmpKey(array.first), &v);
        }
        for (const auto& kv : values) {
            // Only a value that begins with "lang=" counts as a language alternative; the same
            // words further on are plain text.
            if (kv.second.rfind("lang=", 0) == 0) {
                // A second language for a key joins the property already there instead of adding
                // another one: x-default and then de for Xmp.dc.description give one property with
                // two texts. A property found here must already be a language alternative.
                Exiv2::XmpData::iterator it = xmp.findKey(Exiv2::XmpKey(kv.first));
                if (it != xmp.end()) {
                    // getValue returns a copy, and release passes its ownership to this code.
                    // setValue copies it again into the property, so the one held here has to be
                    // deleted.
                    auto alt = dynamic_cast<Exiv2::LangAltValue*>(it->getValue().release());
                    alt->read(kv.second);
                    it->setValue(alt);
                    delete alt;
                    continue;
                }
                Exiv2::LangAltValue alt;
                alt.read(kv.second);
                xmp.add(Exiv2::XmpKey(kv.first), &alt);
            } else {
                // Creates the property when it is absent, with the value type exiv2 knows for that
                // key.
                xmp[kv.first] = kv.second;
            }
        }
        for (const auto& list : lists) {
            // Creators form a sequence because their order has a meaning; every other list becomes
            // a bag. Each read appends one item rather than replacing those before it.
            Exiv2::XmpArrayValue v(list.first == "Xmp.dc.creator" ? Exiv2::xmpSeq : Exiv2::xmpBag);
            for (const std::string& item : list.second)
                v.read(item);
            xmp.add(Exiv2::XmpKey(list.first), &v);
        }
        // The changes were made to a copy, so they must be set back on the image, and the file
        // itself changes only with writeMetadata.
        image->setXmpData(xmp);
        image->writeMetadata();
    }

    // IIM datasets written by exiv2; utf8 adds the coded character set that names UTF-8.
    static void SetIim(const std::string& path, const Pairs& datasets, bool utf8)
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        // Unlike the XMP, this starts empty, so a second call replaces the datasets of the first.
        Exiv2::IptcData iptc;
        if (utf8) {
            // The bytes are escape, percent and G; the hexadecimal escape ends at the percent
            // sign, which is no hexadecimal digit. Without this dataset the values are still
            // written byte for byte, and the file does not say how they are encoded.
            Exiv2::StringValue set("\x1b%G");
            iptc.add(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"), &set);
        }
        // Pairs are added one by one, so a repeatable dataset such as keywords is given as several
        // pairs with the same key.
        for (const auto& d : datasets) {
            Exiv2::StringValue value(d.second);
            iptc.add(Exiv2::IptcKey(d.first), &value);
        }
        image->setIptcData(iptc);
        image->writeMetadata();
    }

    // Every field of the README's table, the texts in English and German.
    // A variant above 0 gives texts, names, a date and a position of their own (" 2" after
    // the texts, the date that many days later, the position that many degrees north).
    static void WriteEveryField(const std::string& path, int variant = 0)
    {
        // Empty for variant 0, and " 2" for variant 2.
        const std::string own = variant ? " " + std::to_string(variant) : std::string();
        char date[48];
        // Variant 2 gives 2021-05-10. Variants up to 23 stay within May; a higher one would give a
        // day that does not exist.
        std::snprintf(date, sizeof date, "2021-05-%02dT06:30:15+02:00", 8 + variant);
        // Latitude is in degrees and minutes: 53,32.7N is 53 + 32.7 / 60, or 53.545 degrees, and
        // variant 1 gives 54.545. Some values are the same in every variant, among them the
        // source, the keyword "harbour", the person Mia Berg and the German event name, so
        // pictures of different variants still share these. The x-default text of a key comes
        // before its German one, and SetXmp joins the two.
        SetXmp(path,
               {{"Xmp.photoshop.AuthorsPosition", "Staff photographer"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrExtadr", "1 Harbour Road\nBuilding B"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity", "Hamburg"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrRegion", "HH"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrPcode", "20095"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCtry", "Germany"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiTelWork", "+49 40 1234"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork", "anna@example.org"},
                {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiUrlWork", "https://anna.example.org"},
                {"Xmp.photoshop.Credit", "North Agency" + own},
                {"Xmp.photoshop.Source", "Archive 7"},
                {"Xmp.plus.Licensor[1]/plus:LicensorName", "North Agency Licensing"},
                {"Xmp.plus.Licensor[1]/plus:LicensorEmail", "licence@north.example.org"},
                {"Xmp.plus.Licensor[1]/plus:LicensorTelephone1", "+49 40 999"},
                {"Xmp.plus.Licensor[1]/plus:LicensorURL", "https://north.example.org"},
                {"Xmp.plus.Licensor[1]/plus:LicensorCity", "Bremen"},
                {"Xmp.plus.Licensor[1]/plus:LicensorCountry", "DE"},
                {"Xmp.dc.description", "lang=x-default Ships in the harbour" + own},
                {"Xmp.dc.description", "lang=de Schiffe im Hafen" + own},
                {"Xmp.photoshop.Headline", "Harbour morning" + own},
                {"Xmp.iptcExt.LocationShown[1]/iptcExt:Sublocation", "Landungsbrücken"},
                {"Xmp.iptcExt.LocationShown[1]/iptcExt:City", "Hamburg"},
                {"Xmp.iptcExt.LocationShown[1]/iptcExt:ProvinceState", "Hamburg"},
                {"Xmp.iptcExt.LocationShown[1]/iptcExt:CountryName", "Germany"},
                {"Xmp.iptcExt.Event", "lang=x-default Harbour birthday" + own},
                {"Xmp.iptcExt.Event", "lang=de Hafengeburtstag"},
                {"Xmp.dc.rights", "lang=x-default (c) 2021 Anna Lind" + own},
                {"Xmp.xmpRights.UsageTerms", "lang=x-default Editorial use only"},
                {"Xmp.photoshop.DateCreated", date},
                {"Xmp.iptc.CountryCode", "DE"},
                {"Xmp.exif.GPSLatitude", std::to_string(53 + variant) + ",32.7N"},
                {"Xmp.exif.GPSLongitude", "9,58.2E"},
                {"Xmp.tiff.Model", "XMP camera"}},
               {{"Xmp.dc.creator", {"Anna Lind" + own}},
                {"Xmp.dc.subject", {"ship" + own, "harbour"}},
                {"Xmp.iptcExt.PersonInImage", {"Ole Berg" + own, "Mia Berg"}}});
    }

    // An empty catalogue and repository in place of the current ones.
    void EmptyCatalogue()
    {
        // The connection is closed before its file is removed, and the image manager is reset
        // before the new catalogue is opened. Connect takes no path, so the new catalogue is
        // created in the old one's place.
        Database::Disconnect();
        ImageManager::ResetInstance();
        fs::remove(File("catalogue.db"));
        QNTest::CreateCatalogue(File("catalogue.db"));
        fs::remove_all(File("repository"));
        // The folder itself was removed with its contents, so it has to be made again.
        fs::create_directories(File("repository"));
        // A failure here leaves only this method; the calling test goes on unless it checks for a
        // fatal failure itself.
        ASSERT_TRUE(Database::Connect());
    }

    // What the catalogue holds of one picture, in comparable texts.
    std::map<std::string, std::string> Described(Image* image)
    {
        std::map<std::string, std::string> d;
        // Several values of one kind run together under one key, each closed by a bar, as in
        // "a|b|". A kind the picture has nothing of gets no key at all, so a comparison of whole
        // maps notices it as well.
        auto add = [&](const std::string& key, const std::string& value) { d[key] += value + "|"; };
        // An element's languages in the order of their locales.
        auto sorted = [](std::vector<LanguageDefinition*> languages) {
            // Sorts a copy by locale, so de comes before en however the element lists its
            // languages, and the element's own list stays as it is.
            std::sort(languages.begin(), languages.end(),
                      [](const LanguageDefinition* a, const LanguageDefinition* b) { return a->GetLocale() < b->GetLocale(); });
            return languages;
        };
        // Empty fields keep their semicolons, so a value that landed in the wrong field shows up
        // as a difference. Every author needs a country label, since it is used unchecked.
        for (const Author* a : image->GetAuthors())
            add("author", a->GetName() + ";" + a->GetTitle() + ";" + a->GetStreet1() + ";" + a->GetStreet2() + ";" +
                              a->GetCity() + ";" + a->GetState() + ";" + a->GetPostcode() + ";" +
                              a->GetCountryLabel()->GetISO() + ";" + a->GetPhone() + ";" + a->GetEmail() + ";" +
                              a->GetUrl());
        for (const Company* c : image->GetCompanies())
            add("distributor", c->GetName() + ";" + c->GetContactEmail() + ";" + c->GetContactPhone() + ";" +
                                   c->GetUrl() + ";" + c->GetCity() + ";" + c->GetCountryLabel()->GetISO());
        // One entry for each language of each comment, as in "de:Schiffe im Hafen|en:Ships in the
        // harbour|". Languages are sorted but the comments are not, so their order in the picture
        // counts in a comparison.
        for (const CommentElement* e : image->GetCommentElements())
            for (LanguageDefinition* l : sorted(e->GetLanguages()))
                add("comment", l->GetLocale() + ":" + e->GetCommentText(l));
        for (const OtherElement* e : image->GetOtherElements())
            for (LanguageDefinition* l : sorted(e->GetLanguages()))
                add("other", l->GetLocale() + ":" + e->GetSeen(l));
        for (const PersonElement* e : image->GetPersonElements())
            for (LanguageDefinition* l : sorted(e->GetLanguages()))
                add("person", l->GetLocale() + ":" + e->GetName(l));
        for (const LocationElement* e : image->GetLocationElements())
            for (LanguageDefinition* l : sorted(e->GetLanguages()))
                add("location", l->GetLocale() + ":" + e->GetSeen(l));
        for (const EventElement* e : image->GetEventElements())
            for (LanguageDefinition* l : sorted(e->GetLanguages()))
                add("event", l->GetLocale() + ":" + e->GetSeen(l));
        // The type is given by its database code, which does not depend on the language of a
        // label.
        for (const Limit* limit : image->GetLimits())
            add("limit", std::to_string(limit->GetTypeLabel()->GetDBCode()) + ":" + limit->GetDescription());
        const ImageRecord* r = image->GetRecord();
        const DateTime& c = r->GetCreationDateTime();
        // Numbers are not padded: half past six on 8 May 2021 begins "2021-5-8 6:30". No time zone
        // is included.
        add("created", std::to_string(c.GetYear()) + "-" + std::to_string(c.GetMonth()) + "-" +
                           std::to_string(c.GetDay()) + " " + std::to_string(c.GetHour()) + ":" +
                           std::to_string(c.GetMinute()) + ":" + std::to_string(c.GetSecond()));
        add("country", r->GetCreationCountryLabel()->GetISO());
        // These texts are compared exactly, so even a small rounding difference in a position can
        // make two maps unequal. Created, country and position are added for every picture.
        add("position", std::to_string(r->GetLatitude()) + " " + std::to_string(r->GetLongitude()) + " " +
                            std::to_string(r->GetAltitude()) + " " + std::to_string(r->GetDirection()));
        return d;
    }

    // Set anew by SetUp for each test and never deleted here.
    LanguageDefinition* en = nullptr;
    LanguageDefinition* de = nullptr;
};

} // namespace QNImportTest

#endif
