#ifndef QN_FILECOMMENTS_DESCRIPTIVEMETADATA_H
#define QN_FILECOMMENTS_DESCRIPTIVEMETADATA_H

#include "filecomments/FileCommentValues.h"
#include "model/values/DateTime.h"
#include "model/values/XmlSafeText.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a picture file says about itself beyond its camera data: the IPTC Photo Metadata
// (IPTC Core and Extension in XMP, the IPTC-IIM datasets) and the XMP copies of Exif values,
// already reconciled into one value per field (IptcXmpReader) or to be written into a file
// (IptcXmpWriter). Texts are UTF-8; an empty text is a missing one.
struct DescriptiveMetadata {
    // A text in several languages: (language, text) in file order; the language is an RFC 3066
    // tag ("de", "en-GB") or "x-default".
    using LanguageTexts = std::vector<std::pair<std::string, std::string>>;

    // A postal and electronic address (the creator's contact info, the licensor's).
    struct Contact {
        std::string address; // street, possibly several lines
        std::string city;
        std::string region;
        std::string postcode;
        std::string country; // a name or an ISO 3166 code, as the file has it
        std::string phone;
        std::string email;
        std::string url;
        bool IsEmpty() const
        {
            return address.empty() && city.empty() && region.empty() && postcode.empty() &&
                   country.empty() && phone.empty() && email.empty() && url.empty();
        }
    };

    struct Location {
        std::string sublocation;
        std::string city;
        std::string region;
        std::string country;
        bool IsEmpty() const { return sublocation.empty() && city.empty() && region.empty() && country.empty(); }
    };

    std::string creator;      // the first creator (the one the contact info is of)
    std::vector<std::string> otherCreators; // the creators after the first, in file order
    std::string creatorTitle; // the creator's job title
    Contact creatorContact;
    std::string credit;       // credit line
    std::string source;
    std::string licensor;     // the first licensor's name
    Contact licensorContact;

    LanguageTexts title;              // a short name of the picture
    LanguageTexts description;
    std::string headline;
    std::vector<std::string> keywords;
    std::vector<std::string> persons; // persons shown
    Location location;                // location shown
    LanguageTexts event;
    LanguageTexts copyright;          // copyright notice
    LanguageTexts usageTerms;         // rights usage terms

    std::optional<DateTime> created;  // date created (parts may be unknown)
    std::optional<int> createdZone;   // its time zone in minutes east of UTC, when known
    std::string countryCode;          // ISO 3166 code of the country where it was made

    // Values the Exif block lacks and XMP holds a copy of (exif:, tiff:, xmp:CreateDate).
    FileCommentValues exifFromXmp;

    // What the reader had to say about the file (a packet it could not read, a character set
    // it did not know); each line is whole English text.
    std::vector<std::string> notes;

    // Anything beyond the date: who made it, who distributes it, what it shows, its rights, the
    // country.
    bool HasDescriptions() const { return !WithoutDate().IsEmpty(); }
    DescriptiveMetadata WithoutDate() const
    {
        DescriptiveMetadata copy(*this);
        copy.created.reset();
        copy.createdZone.reset();
        return copy;
    }

    // Calls visit(text, field) for every text of the values, language tags too; field names it
    // for a report ("keyword", "creator's contact").
    template <class Visit>
    void ForEachText(Visit visit)
    {
        auto one = [&](std::string& text, const char* field) { visit(text, field); };
        auto list = [&](std::vector<std::string>& texts, const char* field) {
            for (std::string& text : texts)
                visit(text, field);
        };
        auto languages = [&](LanguageTexts& texts, const char* field) {
            for (auto& entry : texts) {
                visit(entry.first, field);
                visit(entry.second, field);
            }
        };
        auto contact = [&](Contact& c, const char* field) {
            for (std::string* text : {&c.address, &c.city, &c.region, &c.postcode, &c.country, &c.phone, &c.email, &c.url})
                visit(*text, field);
        };
        one(creator, "creator");
        list(otherCreators, "creator");
        one(creatorTitle, "creator's job title");
        contact(creatorContact, "creator's contact");
        one(credit, "credit line");
        one(source, "source");
        one(licensor, "licensor");
        contact(licensorContact, "licensor's contact");
        languages(title, "title");
        languages(description, "caption");
        one(headline, "headline");
        list(keywords, "keyword");
        list(persons, "person shown");
        for (std::string* text : {&location.sublocation, &location.city, &location.region, &location.country})
            visit(*text, "location shown");
        languages(event, "event");
        languages(copyright, "copyright notice");
        languages(usageTerms, "usage terms");
        one(countryCode, "country code");
    }

    // Mends in every text the characters XMP cannot carry (XmlSafeText), so that one of them
    // never keeps the others from going; notes gets a line for each text mended, naming its
    // field and what became of them.
    void MendCharacters(std::vector<std::string>& notes)
    {
        ForEachText([&](std::string& text, const char* field) {
            QN::XmlSafeText::Mended mended = QN::XmlSafeText::Mend(text);
            if (mended.changes.empty())
                return;
            // Enough of the text to find it by, cut at a character's end.
            std::string shown = mended.text;
            if (shown.size() > 40) {
                std::size_t end = 40;
                while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
                    --end;
                shown = shown.substr(0, end) + "...";
            }
            for (char& c : shown)
                if (c == '\n' || c == '\r' || c == '\t')
                    c = ' ';
            notes.push_back(std::string("the ") + field + " \"" + shown + "\" held characters XMP cannot carry: " +
                            mended.changes);
            text = std::move(mended.text);
        });
    }

    bool IsEmpty() const
    {
        return creator.empty() && otherCreators.empty() && creatorTitle.empty() && creatorContact.IsEmpty() &&
               credit.empty() && source.empty() && licensor.empty() && licensorContact.IsEmpty() && title.empty() &&
               description.empty() && headline.empty() && keywords.empty() && persons.empty() && location.IsEmpty() &&
               event.empty() && copyright.empty() && usageTerms.empty() && !created && countryCode.empty();
    }
};

#endif
